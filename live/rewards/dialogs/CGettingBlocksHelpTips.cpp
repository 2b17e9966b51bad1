#include "CGettingBlocksHelpTips.h"

#ifndef SWP_NOREDRAW
#define SWP_NOREDRAW 0x0008
#endif

using namespace SOUI;

CGettingBlocksHelpTips::CGettingBlocksHelpTips() : SHostWnd(L"LAYOUT:XML_GETTINGBLOCKSTIP") {}
CGettingBlocksHelpTips::~CGettingBlocksHelpTips() {
    if (IsWindow()) {
        DestroyWindow();
    }
}

void CGettingBlocksHelpTips::ShowAt(int left, int, int right, int bottom) {
    RECT rc = {};
    GetWindowRect(&rc);
    int width = rc.right - rc.left;
    int x = (left + right) / 2 - width / 2;
    int y = bottom + 4 * GetScale() / 100;
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    ShowWindow(SW_SHOW);
}

void CGettingBlocksHelpTips::Hide() {
    ShowWindow(SW_HIDE);
}
