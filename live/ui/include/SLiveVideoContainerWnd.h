// The video grid: five tiles in a column at the right edge (tile 0 the
// teacher's big tile, 1 to 4 the students') and a main area to its left in
// which one to four tiles are shown enlarged. It exists twice, render side
// in the live window and control side in the class control window over it,
// paired through the binder; both lay out their tiles identically, so that
// control tile i always covers render tile i.
#pragma once

#include <map>
#include <vector>

#include "CAgoraUser.h"
#include "IBinderObj.h"
#include "SWindow.h"

namespace KESTRIN {

class SVideoWrapWnd;

class SLiveVideoContainerWnd : public SOUI::SWindow, public virtual IBinderObj {
    SOUI_CLASS_NAME(SLiveVideoContainerWnd, SOUI::SWindow, L"videoContainer")
public:
    // The grid's binder events.
    enum {
        EVT_RELAYOUT = 1,      // arg: const RECT* of the parent; answers the column width
        EVT_VOLUME = 2,        // arg: const VideoVolumeReport*
        EVT_NETWORK = 3,       // arg: const VideoNetworkReport*
        EVT_ASSIGN_USERS = 4,  // arg: const std::vector<CAgoraUser*>*
        EVT_POP_OUT = 5,       // arg: const std::vector<CAgoraUser*>*
        EVT_ENLARGE = 6,       // arg: const std::vector<CAgoraUser*>*
        EVT_RESTORE = 7,
        EVT_UPDATE_CONTROLS = 8,   // arg: uid or 0
        EVT_REFRESH = 9,           // arg: uid or 0
        EVT_PLAY_ORNAMENT = 10,    // arg: uid; data: UsAnimationInfo*
        EVT_PLAY_MEDAL = 11,       // arg: uid; data: UsAnimationInfo*
        EVT_UPDATE_MEDAL = 12,     // arg: uid
        EVT_UPDATE_ORNAMENT = 13,  // arg: uid
        EVT_PLAY_BLOCKS = 14,      // arg: uid; data: UsBlocksInfo*
        EVT_REFRESH_BAR = 15,      // arg: uid
    };
    enum { QUERY_TILE_POINT = 1 };
    static const int kTileCount = 5;
    static const int kMaxEnlarged = 4;

    SLiveVideoContainerWnd() = default;
    ~SLiveVideoContainerWnd() override = default;

    int OnBinderEvent(int type, intptr_t arg, void* data) override;
    int QueryBinder(int type, void* in, void* out) override;
    bool Bind(IBinderObj* other) override;

    SVideoWrapWnd* AddTile(int index, int videoType);
    SVideoWrapWnd* FindTile(int uid) const;
    SVideoWrapWnd* GetTileByIndex(int index);
    // These set positions without laying the tree out; the binder events
    // lay it out once when they are done.
    int Relayout(const RECT& rect);
    void SetEnlargedMode(int mode);
    void AssignUsers(const std::vector<CAgoraUser*>& users);
    void UpdateLogoPos(int count);
    void EnlargeUsers(const std::vector<CAgoraUser*>& users);
    void RestoreEnlarged(bool leave);
    void PopOutTiles(const std::vector<CAgoraUser*>& users);

    // Read back by tests and the live window's layout.
    int GetEnlargedMode() const { return m_nEnlargedMode; }
    int GetColumnWidth() const { return m_nColumnWidth; }
    int GetTileHeight() const { return m_nTileHeight; }
    SOUI::CSize GetQuadrantSize() const { return SOUI::CSize(m_nQuadrantWidth, m_nQuadrantHeight); }
    SOUI::CSize GetMainSize() const { return SOUI::CSize(m_nMainWidth, m_nMainHeight); }
    SOUI::SWindow* GetMainContainer() const { return m_pMainContainer; }
    SOUI::SWindow* GetColumnContainer() const { return m_pColumnContainer; }
    const std::vector<SVideoWrapWnd*>& GetTiles() const { return m_tiles; }
    const std::vector<SVideoWrapWnd*>& GetEnlargedTiles() const { return m_enlarged; }
    // The position texts of the current enlarge (shared by both grids).
    static const SOUI::SStringW& GetEnlargePosition(int i);

    BOOL SetAttribute(const SOUI::SStringW& name, const SOUI::SStringW& value,
                      BOOL bLoading = FALSE) override;

protected:
    int OnCreate(LPVOID) override;

private:
    int _OnGridEvent(int type, intptr_t arg, void* data);
    int _Px(int dp) const;
    SOUI::SStringW _DpText(int dp) const;
    static SOUI::SStringW _MakeColumnPos(int index);
    void _MakeEnlargePositions(int count);
    void _MoveTileToMain(SVideoWrapWnd* tile, const SOUI::SStringW& pos, int mode);
    void _MoveTileToColumn(SVideoWrapWnd* tile);
    void _ForEachTile(int uid, void (SVideoWrapWnd::*fn)());

    int m_nEnlargedMode = 0;
    float m_fTileShare = 20.0f;
    int m_nColumnWidth = 0;
    int m_nTileHeight = 0;
    int m_nQuadrantWidth = 0;
    int m_nQuadrantHeight = 0;
    int m_nMainWidth = 0;
    int m_nMainHeight = 0;
    SOUI::SWindow* m_pMainContainer = nullptr;
    SOUI::SWindow* m_pColumnContainer = nullptr;
    std::map<int, SVideoWrapWnd*> m_uidMap;
    std::vector<SVideoWrapWnd*> m_enlarged;
    std::vector<SVideoWrapWnd*> m_tiles;
};

}  // namespace KESTRIN
