// The cover over the camera picture of the student's device check: a
// background before a camera is chosen, the face search while the preview
// runs, and the failure when no face was found in time.
#pragma once

#include "SHostWnd.h"

class CCameraCoverWnd : public SOUI::SHostWnd {
public:
    CCameraCoverWnd();
    ~CCameraCoverWnd() override;

    // Shows or hides a named child when it exists.
    void SetChildVisible(const wchar_t* name, bool visible);
    void ShowBackground();
    void ShowSearching();
    void ShowFailed();

    BEGIN_MSG_MAP_EX(CCameraCoverWnd)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()
};
