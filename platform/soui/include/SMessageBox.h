// The library's message box: a modal dialog on the message-box template
// (SetMsgTemplate) with the text, the caption and up to three buttons
// ("button1st" ... "button3rd").
#pragma once

#include <pugixml.hpp>

#include "SHostDialog.h"

#ifndef MB_OK
#define MB_OK 0x0u
#define MB_OKCANCEL 0x1u
#define MB_ABORTRETRYIGNORE 0x2u
#define MB_YESNOCANCEL 0x3u
#define MB_YESNO 0x4u
#define MB_RETRYCANCEL 0x5u
#define MB_TYPEMASK 0xFu
#define MB_ICONHAND 0x10u
#define MB_ICONQUESTION 0x20u
#define MB_ICONEXCLAMATION 0x30u
#define MB_ICONINFORMATION 0x40u
#define MB_ICONMASK 0xF0u
#endif

namespace SOUI {

// Keeps a copy of the template (the layout's "SOUI" element). FALSE for an
// empty node.
BOOL SetMsgTemplate(pugi::xml_node uiRoot);
BOOL HasMsgTemplate();

// The answer (IDOK, IDCANCEL, IDYES, IDNO ...), 0 when no box could be shown.
// nReserved is accepted for the callers that pass it and has no effect.
int SMessageBox(HWND hOwner, const wchar_t* lpText, const wchar_t* lpCaption, UINT uType, int nReserved = 0);

class SMessageBoxImpl : public SHostDialog {
    SOUI_CLASS_NAME(SMessageBoxImpl, SHostDialog, L"messagebox")
public:
    SMessageBoxImpl();
    INT_PTR MessageBox(HWND hOwner, const wchar_t* lpText, const wchar_t* lpCaption, UINT uType);
    BOOL _HandleEvent(EventArgs* pEvt) override;
    // WM_COMMAND with one of its buttons' ids (lParam 0) presses that
    // button, as a dialog's keyboard does: an interrupt signal answers the
    // box so, with its first (affirmative) button.
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                              DWORD dwMsgMapID = 0) override;

protected:
    int OnCreateHost(LPCREATESTRUCTW lpCreateStruct) override;

    SStringW m_text;
    SStringW m_caption;
    UINT m_uType = MB_OK;
    int m_ids[3] = {0, 0, 0};
    HWND m_answerWnd = nullptr;
};

}  // namespace SOUI
