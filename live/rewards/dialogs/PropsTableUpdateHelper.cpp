/*
 * Posts UM_PROPS_UPDATE_UI to the window in m_hWnd without waiting, or does nothing when the
 * handle is null.
 */
#include "PropsTableUpdateHelper.h"

void PropsTableUpdateHelper::NotifyUpdateUI() {
    HWND hWnd = m_hWnd;
    if (hWnd != nullptr) {
        ::PostMessageW(hWnd, UM_PROPS_UPDATE_UI, 0, 0);
    }
}
