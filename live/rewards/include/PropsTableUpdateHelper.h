// The props shop's observer of the rewards model: a change of the gift list,
// the ornament list or the balance posts the shop's refresh message (1209)
// to the shop's window. It keeps only the window handle, so a notice that
// arrives after the shop closed posts to a dead window and is dropped.
#pragma once

#include <windows.h>

#include <atomic>

#include "ExcitationDataObsever.h"

#define UM_PROPS_IMAGE_READY (WM_USER + 184)
#define UM_PROPS_UPDATE_UI (WM_USER + 185)

class PropsTableUpdateHelper : public ExcitationDataObsever {
public:
    void SetHwnd(HWND hWnd) { m_hWnd = hWnd; }

    void NotifyUpdateGiftList() override { NotifyUpdateUI(); }
    void NotifyUpdateOrnamentList() override { NotifyUpdateUI(); }
    void NotifyUpdateRemainCount() override { NotifyUpdateUI(); }
    virtual void NotifyUpdateUI();

private:
    std::atomic<HWND> m_hWnd{nullptr};
};
