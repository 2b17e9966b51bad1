// The program: its one application object and its resources (the dialog
// template 102 and the icon 128).
#include "AfxResources.h"
#include "CMultiRtcApp.h"
#include "Resource.h"

namespace {

const AFX_DLGITEMTEMPLATE kMainItems[] = {
    {L"Static", L"声网多推流需要使用多进程", IDC_STATIC_NOTE, SS_LEFT | WS_VISIBLE, 7, 7, 306, 8},
};

const AFX_DLGTEMPLATE kDialogs[] = {
    {IDD_MULTIRTC_DIALOG, DS_SHELLFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU,
     WS_EX_APPWINDOW, 0, 0, 320, 200, L"MultiRtc", L"MS Shell Dlg", 9, kMainItems, 1},
};

const UINT kIcons[] = {IDR_MAINFRAME};

const AfxResourceRegistrar g_resources(kDialogs, 1, kIcons, 1);

}  // namespace

CMultiRtcApp theApp;
