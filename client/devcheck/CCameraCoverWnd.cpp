#include "CCameraCoverWnd.h"

CCameraCoverWnd::CCameraCoverWnd() : SOUI::SHostWnd(L"LAYOUT:XML_CAMERA_COVER") {}

CCameraCoverWnd::~CCameraCoverWnd() = default;

void CCameraCoverWnd::SetChildVisible(const wchar_t* name, bool visible) {
    if (SOUI::SWindow* child = FindChildByName(name)) {
        child->SetVisible(visible ? TRUE : FALSE, TRUE);
    }
}

void CCameraCoverWnd::ShowBackground() {
    SetChildVisible(L"device_carmea_bk", true);
    SetChildVisible(L"device_face_search", false);
    SetChildVisible(L"face_check_fail", false);
}

void CCameraCoverWnd::ShowSearching() {
    SetChildVisible(L"device_carmea_bk", false);
    SetChildVisible(L"face_check_fail", false);
    SetChildVisible(L"device_face_search", true);
    SetChildVisible(L"face_check_head", true);
}

void CCameraCoverWnd::ShowFailed() {
    SetChildVisible(L"device_carmea_bk", false);
    SetChildVisible(L"device_face_search", false);
    SetChildVisible(L"face_check_head", false);
    SetChildVisible(L"face_check_fail", true);
}
