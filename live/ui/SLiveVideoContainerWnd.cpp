#include "SLiveVideoContainerWnd.h"
#include "LiveAccess.h"

#include <algorithm>
#include <string>

#include "CUILogic.h"
#include "LiveLayoutSize.h"
#include "SHostWnd.h"
#include "SLayoutSize.h"
#include "SVideoOccupyWnd.h"
#include "SVideoWrapWnd.h"
#include "VideoGridReports.h"
#include "VideoUiAccess.h"

namespace KESTRIN {

namespace {

const int kTopReserveDp = 50;
const int kMainTopDp = 40;
const int kBorderDp = 4;

// Shared by both grids: each enlarge rewrites it and uses it at once.
SOUI::SStringW g_enlargePositions[SLiveVideoContainerWnd::kMaxEnlarged] = {L"0,0,%50,%50", L"%50,0,-0,%50",
                                                                           L"0,%50,%50,-0", L"%50,%50,-0,-0"};

const std::vector<CAgoraUser*>* UserList(intptr_t arg) {
    return reinterpret_cast<const std::vector<CAgoraUser*>*>(arg);
}

}  // namespace

int VolumeLevel(unsigned int volume) {
    return static_cast<int>(volume / 63);
}

int SignalLevel(int txQuality, int rxQuality) {
    int q = (txQuality == 0 || rxQuality == 0) ? 0 : std::min(txQuality, rxQuality);
    return (q >= 1 && q <= 5) ? 6 - q : 0;
}

const SOUI::SStringW& SLiveVideoContainerWnd::GetEnlargePosition(int i) {
    return g_enlargePositions[std::max(0, std::min(i, kMaxEnlarged - 1))];
}

BOOL SLiveVideoContainerWnd::SetAttribute(const SOUI::SStringW& name, const SOUI::SStringW& value,
                                          BOOL bLoading) {
    if (name == L"render") {
        SetRenderSide(ParseRenderSide(value));
    }
    return SWindow::SetAttribute(name, value, bLoading);
}

int SLiveVideoContainerWnd::_Px(int dp) const {
    return SOUI::SLayoutSize(static_cast<float>(dp), SOUI::SLayoutSize::dp).toPixelSize(GetScale());
}

SOUI::SStringW SLiveVideoContainerWnd::_DpText(int dp) const {
    // What SLayoutSize writes for a whole number of dp, without a format run.
    return SOUI::SStringW(std::to_wstring(dp) + L"dp");
}

SOUI::SStringW SLiveVideoContainerWnd::_MakeColumnPos(int index) {
    return SOUI::SStringW::Fmt(L"1dp, %%%f, -0dp, %%%f", index * 20.0, (index + 1) * 20.0);
}

int SLiveVideoContainerWnd::OnCreate(LPVOID) {
    m_pMainContainer = CreateChildren(
        SOUI::SStringW::Fmt(
            L"<window name=\"container\" pos=\"0dp, 0dp, -%ddp, -0dp\" msgTransparen=\"1\" />", 0)
            .c_str());
    m_pColumnContainer = CreateChildren(
        SOUI::SStringW::Fmt(
            L"<window name=\"container\" pos=\"-%ddp, 0dp, -0dp, -0dp\" msgTransparen=\"1\" />", 0)
            .c_str());
    for (int i = 0; i < kTileCount; ++i) {
        AddTile(i, i == 0 ? 1 : 2);
    }
    if (IsRenderSide() && m_pColumnContainer != nullptr) {
        m_pColumnContainer->CreateChildren(
            L"<window name=\"videoLogo\" pos=\"0,%20,-0,-0\"><img pos=\"|-88dp,|-31dp,@176dp,@62dp\" "
            L"skin=\"skin_video_logo\" /></window>");
        m_pColumnContainer->CreateChildren(L"<window pos=\"0dp,0dp,1dp,-0dp\" colorBkgnd=\"#c0c0c0ff\"/>");
    }
    SetEnlargedMode(0);
    return 0;
}

SVideoWrapWnd* SLiveVideoContainerWnd::AddTile(int index, int videoType) {
    if (static_cast<int>(m_tiles.size()) >= kTileCount || m_pColumnContainer == nullptr) {
        return nullptr;
    }
    SOUI::SStringW name = SOUI::SStringW::Fmt(L"livevideownd_%d", index);
    SOUI::SStringW pos = _MakeColumnPos(index);
    SOUI::SStringW xml =
        IsRenderSide()
            ? SOUI::SStringW::Fmt(
                  L"<liveVideo index=\"%d\" name=\"%s\" pos=\"%s\" render=\"1\" videoType=\"%d\"/>", index,
                  name.c_str(), pos.c_str(), videoType)
            : SOUI::SStringW::Fmt(
                  L"<liveVideo index=\"%d\" name=\"%s\" pos=\"%s\" videoType=\"%d\" trackMouseEvent=\"1\"/>",
                  index, name.c_str(), pos.c_str(), videoType);
    auto* tile = SOUI::sobj_cast<SVideoWrapWnd>(m_pColumnContainer->CreateChildren(xml.c_str()));
    if (tile == nullptr) {
        return nullptr;
    }
    if (IsRenderSide()) {
        SOUI::SStringW occupyName = SOUI::SStringW::Fmt(L"videoOccupyWnd_%d", index);
        auto* occupy = SOUI::sobj_cast<SVideoOccupyWnd>(m_pColumnContainer->CreateChildren(
            SOUI::SStringW::Fmt(L"<videoOccupyWnd index=\"%d\" name=\"%s\" pos=\"%s\" videoType=\"%d\" />",
                                index, occupyName.c_str(), pos.c_str(), videoType)
                .c_str()));
        if (occupy != nullptr) {
            occupy->SetWrapWnd(tile);
            tile->SetPlaceholder(occupy);
        }
    }
    tile->Refresh();
    m_tiles.push_back(tile);
    return tile;
}

SVideoWrapWnd* SLiveVideoContainerWnd::FindTile(int uid) const {
    auto it = m_uidMap.find(uid);
    return it != m_uidMap.end() ? it->second : nullptr;
}

SVideoWrapWnd* SLiveVideoContainerWnd::GetTileByIndex(int index) {
    return FindChildByName2<SVideoWrapWnd>(SOUI::SStringW::Fmt(L"livevideownd_%d", index).c_str());
}

int SLiveVideoContainerWnd::Relayout(const RECT& rect) {
    // Whatever rectangle comes, no length below is negative: a window
    // shorter than the reserves has empty tiles, not a column that reaches
    // out of the window.
    const SIZE size = LayoutSizeOf(rect);
    int width = size.cx;
    int height = size.cy;
    int border = _Px(kBorderDp);
    int reserved = std::max(0, height - _Px(kTopReserveDp));
    m_nTileHeight = reserved / kTileCount;
    m_nColumnWidth = std::max(0, (m_nTileHeight - border) * 16 / 9 + border);
    int mainWidth = std::max(0, width - m_nColumnWidth);
    int available = std::max(0, reserved - _Px(kMainTopDp));
    // The column's width in pixels, as SLayoutSize writes a whole number of px.
    const std::wstring columnText = std::to_wstring(m_nColumnWidth) + L"px";
    if (m_pMainContainer != nullptr) {
        SetAttributeIfChanged(m_pMainContainer, L"pos",
                              SOUI::SStringW(L"0dp, " + _DpText(kMainTopDp) + L", -" + columnText + L", -0"),
                              TRUE);
    }
    if (m_pColumnContainer != nullptr) {
        SetAttributeIfChanged(m_pColumnContainer, L"pos", SOUI::SStringW(L"-" + columnText + L", 0, -0, -0"),
                              TRUE);
    }
    m_nQuadrantWidth = mainWidth / 2;
    m_nQuadrantHeight = std::max(0, (m_nQuadrantWidth - border) * 9 / 16 + border);
    if (m_nQuadrantHeight > available / 2) {
        m_nQuadrantHeight = available / 2;
        m_nQuadrantWidth = std::max(0, (m_nQuadrantHeight - border) * 16 / 9 + border);
    }
    m_nMainWidth = mainWidth;
    m_nMainHeight = available;
    SetEnlargedMode(m_nEnlargedMode);
    return m_nColumnWidth;
}

void SLiveVideoContainerWnd::SetEnlargedMode(int mode) {
    if (mode != 0) {
        SetAttributeIfChanged(this, L"pos", SOUI::SStringW(L"0dp," + _DpText(kTopReserveDp) + L",-0dp,-0dp"),
                              TRUE);
        if (m_pMainContainer != nullptr)
            m_pMainContainer->SetVisible(TRUE, TRUE);
    } else {
        if (m_pMainContainer != nullptr)
            m_pMainContainer->SetVisible(FALSE, TRUE);
        SetAttributeIfChanged(this, L"pos",
                              SOUI::SStringW(L"-" + std::to_wstring(m_nColumnWidth) + L"," +
                                             _DpText(kTopReserveDp) + L",-0,-0"),
                              TRUE);
    }
    m_nEnlargedMode = mode;
}

void SLiveVideoContainerWnd::AssignUsers(const std::vector<CAgoraUser*>& users) {
    m_uidMap.clear();
    size_t i = 0;
    for (int j = 0; j < kTileCount && j < static_cast<int>(m_tiles.size()); ++j) {
        SVideoWrapWnd* tile = m_tiles[j];
        CAgoraUser* candidate = i < users.size() ? users[i] : nullptr;
        // The big tile is the teacher's alone.
        if (j == 0 && candidate != nullptr && candidate->GetRole() != 1) {
            candidate = nullptr;
        }
        if (candidate != nullptr) {
            tile->SetUser(candidate);
            tile->SetupVideo();
            m_uidMap[candidate->GetUid()] = tile;
            ++i;
        } else {
            tile->SetUser(nullptr);
        }
    }
    for (SVideoWrapWnd* tile : m_tiles) {
        tile->Refresh();
    }
    if (IsRenderSide()) {
        CUILogic* logic = LiveRoleLogic();
        UpdateLogoPos(logic != nullptr ? logic->GetStudentCount() : 0);
    }
}

void SLiveVideoContainerWnd::UpdateLogoPos(int count) {
    SOUI::SWindow* logo = FindChildByName(L"videoLogo");
    if (logo == nullptr || count < 0) {
        return;
    }
    SetAttributeIfChanged(logo, L"pos", SOUI::SStringW::Fmt(L"0,%%%f,-0,-0", (count + 1) * 20.0), TRUE);
    logo->SetVisible(count <= 3 ? TRUE : FALSE, TRUE);
}

void SLiveVideoContainerWnd::_MakeEnlargePositions(int n) {
    int W = m_nMainWidth;
    int H = m_nMainHeight;
    int w = m_nQuadrantWidth;
    int h = m_nQuadrantHeight;
    if (n == 1) {
        g_enlargePositions[0] = SOUI::SStringW::Fmt(L"|-%d, |-%d, @%d, @%d", W / 2, H / 2, W, H);
    } else if (n == 2) {
        g_enlargePositions[0] = SOUI::SStringW::Fmt(L"0, |-%d, @%d, @%d", h / 2, w, h);
        g_enlargePositions[1] = SOUI::SStringW::Fmt(L"-%d, {0, @%d, @%d", w, w, h);
    } else if (n == 3 || n == 4) {
        g_enlargePositions[0] = SOUI::SStringW::Fmt(L"|-%d, |-%d, @%d, @%d", w, h, w, h);
        g_enlargePositions[1] = SOUI::SStringW::Fmt(L"[0, {0, @%d, @%d", w, h);
        g_enlargePositions[2] = SOUI::SStringW::Fmt(L"|-%d, [0, @%d, @%d", w, w, h);
        g_enlargePositions[3] = SOUI::SStringW::Fmt(L"[0, {0, @%d, @%d", w, h);
    }
}

void SLiveVideoContainerWnd::EnlargeUsers(const std::vector<CAgoraUser*>& users) {
    RestoreEnlarged(false);
    // The position table holds four places: a longer list enlarges its
    // first four users.
    int n = static_cast<int>(std::min<size_t>(users.size(), kMaxEnlarged));
    if (n == 0) {
        return;
    }
    _MakeEnlargePositions(n);
    for (int i = 0; i < n; ++i) {
        SVideoWrapWnd* tile = users[i] != nullptr ? FindTile(users[i]->GetUid()) : nullptr;
        if (tile != nullptr) {
            _MoveTileToMain(tile, g_enlargePositions[i], n == 1 ? 2 : 1);
            m_enlarged.push_back(tile);
        }
    }
    SetEnlargedMode(1);
}

void SLiveVideoContainerWnd::_MoveTileToMain(SVideoWrapWnd* tile, const SOUI::SStringW& pos, int mode) {
    if (mode == 2) {
        if (CUILogic* logic = LiveRoleLogic()) {
            logic->SetEnlargedUid(tile->GetUid());
        }
    }
    if (m_pMainContainer == nullptr || tile->GetParent() == nullptr) {
        return;
    }
    tile->GetParent()->RemoveChild(tile);
    m_pMainContainer->InsertChild(tile);
    tile->SetAttribute(L"pos", pos, TRUE);
    tile->SetMode(mode);
}

void SLiveVideoContainerWnd::_MoveTileToColumn(SVideoWrapWnd* tile) {
    if (m_pColumnContainer == nullptr || tile->GetParent() == nullptr) {
        return;
    }
    tile->GetParent()->RemoveChild(tile);
    m_pColumnContainer->InsertChild(tile);
    tile->SetAttribute(L"pos", _MakeColumnPos(tile->GetIndex()), TRUE);
    tile->SetMode(0);
}

void SLiveVideoContainerWnd::RestoreEnlarged(bool leave) {
    if (CUILogic* logic = LiveRoleLogic()) {
        logic->SetEnlargedUid(0);
    }
    for (SVideoWrapWnd* tile : m_enlarged) {
        _MoveTileToColumn(tile);
    }
    m_enlarged.clear();
    if (leave) {
        SetEnlargedMode(0);
    }
}

void SLiveVideoContainerWnd::PopOutTiles(const std::vector<CAgoraUser*>& users) {
    for (CAgoraUser* user : users) {
        SVideoWrapWnd* tile = user != nullptr ? FindTile(user->GetUid()) : nullptr;
        if (tile == nullptr) {
            continue;
        }
        if (IsRenderSide()) {
            tile->PopOut(user->IsInPopupWnd());
        }
        tile->Refresh();
    }
}

void SLiveVideoContainerWnd::_ForEachTile(int uid, void (SVideoWrapWnd::*fn)()) {
    if (uid == 0) {
        for (auto& entry : m_uidMap) {
            (entry.second->*fn)();
        }
    } else if (SVideoWrapWnd* tile = FindTile(uid)) {
        (tile->*fn)();
    }
}

int SLiveVideoContainerWnd::OnBinderEvent(int type, intptr_t arg, void* data) {
    int result = _OnGridEvent(type, arg, data);
    // Positions are set without laying out; the tree is laid out once here,
    // which also moves the native render windows to their new places.
    GetWindowRect();
    return result;
}

int SLiveVideoContainerWnd::_OnGridEvent(int type, intptr_t arg, void* data) {
    switch (type) {
        case EVT_RELAYOUT:
            if (const RECT* rect = reinterpret_cast<const RECT*>(arg)) {
                return Relayout(*rect);
            }
            return 0;
        case EVT_VOLUME:
            if (const auto* report = reinterpret_cast<const VideoVolumeReport*>(arg)) {
                for (const VideoVolumeEntry& entry : *report) {
                    int uid = entry.uid == 0 ? VideoOwnUid() : entry.uid;
                    if (SVideoWrapWnd* tile = FindTile(uid)) {
                        tile->SendBinderEvent(0, VolumeLevel(entry.volume), nullptr);
                    }
                }
            }
            return 0;
        case EVT_NETWORK:
            if (const auto* report = reinterpret_cast<const VideoNetworkReport*>(arg)) {
                int uid = report->uid == 0 ? VideoOwnUid() : report->uid;
                if (SVideoWrapWnd* tile = FindTile(uid)) {
                    tile->SendBinderEvent(1, SignalLevel(report->txQuality, report->rxQuality), nullptr);
                }
            }
            return 0;
        case EVT_ASSIGN_USERS:
            if (const auto* users = UserList(arg))
                AssignUsers(*users);
            return 0;
        case EVT_POP_OUT:
            if (const auto* users = UserList(arg))
                PopOutTiles(*users);
            return 0;
        case EVT_ENLARGE:
            if (const auto* users = UserList(arg))
                EnlargeUsers(*users);
            return 0;
        case EVT_RESTORE:
            RestoreEnlarged(true);
            return 0;
        case EVT_UPDATE_CONTROLS:
            if (!IsRenderSide())
                _ForEachTile(static_cast<int>(arg), &SVideoWrapWnd::UpdateAllButtons);
            return 0;
        case EVT_REFRESH:
            _ForEachTile(static_cast<int>(arg), &SVideoWrapWnd::Refresh);
            return 0;
        default:
            break;
    }
    if (type < EVT_PLAY_ORNAMENT || type > EVT_REFRESH_BAR) {
        return 0;
    }
    SVideoWrapWnd* tile = FindTile(static_cast<int>(arg));
    if (tile == nullptr) {
        return 0;
    }
    switch (type) {
        case EVT_PLAY_ORNAMENT:
            tile->PlayOrnamentAnimation(static_cast<UsAnimationInfo*>(data));
            break;
        case EVT_PLAY_MEDAL:
            tile->PlayMedalAnimation(static_cast<UsAnimationInfo*>(data));
            break;
        case EVT_UPDATE_MEDAL:
            tile->UpdateMedal();
            break;
        case EVT_UPDATE_ORNAMENT:
            tile->UpdateOrnament();
            break;
        case EVT_PLAY_BLOCKS:
            tile->PlayBlocksAnimation(static_cast<UsBlocksInfo*>(data));
            break;
        case EVT_REFRESH_BAR:
            tile->RefreshControlBar();
            break;
        default:
            break;
    }
    return 0;
}

int SLiveVideoContainerWnd::QueryBinder(int type, void* in, void* out) {
    if (type != QUERY_TILE_POINT || in == nullptr || out == nullptr) {
        return 0;
    }
    int uid = *static_cast<const int*>(in);
    SVideoWrapWnd* tile = uid != 0 ? FindTile(uid) : nullptr;
    if (tile == nullptr) {
        return 0;
    }
    SOUI::CRect rc = tile->GetWindowRect();
    POINT pt = {rc.left, (rc.top + rc.bottom) / 2};
    ::ClientToScreen(GetHostHwnd(), &pt);
    *static_cast<POINT*>(out) = pt;
    return 0;
}

bool SLiveVideoContainerWnd::Bind(IBinderObj* other) {
    if (other == nullptr) {
        return false;
    }
    if (GetBinderPartner() != nullptr) {
        return true;
    }
    IBinderObj::Bind(other);
    auto* partner = dynamic_cast<SLiveVideoContainerWnd*>(other);
    if (IsRenderSide() || partner == nullptr) {
        return false;
    }
    for (int i = 0; i < kTileCount; ++i) {
        SVideoWrapWnd* mine = i < static_cast<int>(m_tiles.size()) ? m_tiles[i] : nullptr;
        SVideoWrapWnd* theirs = i < static_cast<int>(partner->m_tiles.size()) ? partner->m_tiles[i] : nullptr;
        if (mine != nullptr && theirs != nullptr) {
            mine->Bind(theirs);
        }
    }
    return false;
}

}  // namespace KESTRIN
