/*
 * Shows a message box built from a shared XML template, or, while an answerer is set, returns that
 * function's result instead. SMessageBox runs a SMessageBoxImpl modally; its OnCreateHost fills in
 * the texts and maps the buttons of the requested type onto three named slots. A press arrives as
 * a control event or as WM_COMMAND and ends the dialog with the slot's id. g_lock is released
 * before the answerer or the modal dialog runs.
 */
#include "SMessageBox.h"
#include "SMessageBoxAnswerer.h"

#include <mutex>

#include "Loglane.h"
#include "SApplication.h"

namespace SOUI {

namespace {

// Guards the template, its flag and the answerer. It is not recursive, so code that holds it must
// not call HasMsgTemplate or the setters.
std::mutex g_lock;
pugi::xml_document g_template;
bool g_hasTemplate = false;
MessageBoxAnswerer g_answerer;

// Unused slots hold 0 and nullptr; the 0 is what hides a button and keeps its slot from matching.
struct ButtonSet {
    int ids[3];
    const wchar_t* texts[3];
};

// The mask drops icon and default-button flags: MB_YESNO | MB_ICONQUESTION is 0x24, which leaves
// 0x04, MB_YESNO. MB_OK and types not listed get a single OK button.
ButtonSet ButtonsFor(UINT uType) {
    switch (uType & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {{IDOK, IDCANCEL, 0}, {L"OK", L"Cancel", nullptr}};
        case MB_ABORTRETRYIGNORE:
            return {{IDABORT, IDRETRY, IDIGNORE}, {L"Abort", L"Retry", L"Ignore"}};
        case MB_YESNOCANCEL:
            return {{IDYES, IDNO, IDCANCEL}, {L"Yes", L"No", L"Cancel"}};
        case MB_YESNO:
            return {{IDYES, IDNO, 0}, {L"Yes", L"No", nullptr}};
        case MB_RETRYCANCEL:
            return {{IDRETRY, IDCANCEL, 0}, {L"Retry", L"Cancel", nullptr}};
        default:
            return {{IDOK, 0, 0}, {L"OK", nullptr, nullptr}};
    }
}

// Index i here is the same slot as index i in ButtonSet and m_ids, so the order must match.
const wchar_t* const kButtonNames[3] = {L"button1st", L"button2nd", L"button3rd"};

}  // namespace

BOOL SetMsgTemplate(pugi::xml_node uiRoot) {
    if (!uiRoot) {
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(g_lock);
    // Emptied first, because MessageBox takes the first element of the document. append_copy is
    // deep, so the caller's document may go away afterwards.
    g_template.reset();
    g_template.append_copy(uiRoot);
    g_hasTemplate = true;
    return TRUE;
}

BOOL HasMsgTemplate() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_hasTemplate;
}

// An empty function turns the hook off, since SMessageBox tests it before the call.
void SetMessageBoxAnswerer(MessageBoxAnswerer script) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_answerer = std::move(script);
}

int SMessageBox(HWND hOwner, const wchar_t* lpText, const wchar_t* lpCaption, UINT uType, int /*nReserved*/) {
    MessageBoxAnswerer script;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        // A copy is called outside the lock, so the answerer may itself replace the answerer or
        // open another box.
        script = g_answerer;
    }
    if (script) {
        return script(hOwner, SStringW(lpText), SStringW(lpCaption), uType);
    }
    if (!HasMsgTemplate()) {
        Loglane::ErrorLog("SMessageBox: no message-box template; \"%s\" not shown",
                          S_CW2A(lpText ? lpText : L"").c_str());
        return 0;
    }
    SMessageBoxImpl box;
    INT_PTR ret = box.MessageBox(hOwner, lpText, lpCaption, uType);
    // A negative dialog result becomes 0, the same answer as for a missing template.
    return ret < 0 ? 0 : static_cast<int>(ret);
}

SMessageBoxImpl::SMessageBoxImpl() : SHostDialog(nullptr) {}

// The texts and the type must be in place before DoModal, because OnCreateHost reads them while
// the window is being created.
INT_PTR SMessageBoxImpl::MessageBox(HWND hOwner, const wchar_t* lpText, const wchar_t* lpCaption,
                                    UINT uType) {
    // Callers may name their texts as string resources: the box shows them.
    m_text = SApplication::ResolveText(lpText ? lpText : L"");
    m_caption = SApplication::ResolveText(lpCaption ? lpCaption : L"");
    m_uType = uType;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        m_xmlLayout.reset();
        // The box works on its own copy, so SetMsgTemplate may replace the template while the box
        // is open.
        m_xmlLayout.append_copy(g_template.document_element());
        m_layoutLoaded = g_hasTemplate;
    }
    INT_PTR result = DoModal(hOwner);
    // Uses the handle saved in OnCreateHost, so the removal does not depend on m_hWnd after the
    // dialog has closed.
    if (m_answerWnd != nullptr) {
        KesRemoveInterruptAnswer(m_answerWnd);
        m_answerWnd = nullptr;
    }
    return result;
}

// The controls are looked up after the base handler has run. A template may leave some of them
// out; those are skipped.
int SMessageBoxImpl::OnCreateHost(LPCREATESTRUCTW lpCreateStruct) {
    int ret = SHostDialog::OnCreateHost(lpCreateStruct);
    if (SWindow* text = FindChildByName(L"msgtext")) {
        text->SetWindowText(m_text.c_str());
    }
    if (SWindow* title = FindChildByName(L"msgtitle")) {
        title->SetWindowText(m_caption.c_str());
    }
    ButtonSet set = ButtonsFor(m_uType);
    for (int i = 0; i < 3; ++i) {
        m_ids[i] = set.ids[i];
        if (SWindow* btn = FindChildByName(kButtonNames[i])) {
            // For MB_YESNO the third id is 0, so button3rd is hidden.
            btn->SetVisible(set.ids[i] != 0);
            if (set.texts[i]) {
                btn->SetWindowText(set.texts[i]);
            }
        }
    }
    // A terminal's interrupt confirms an open question (the first button).
    if (m_hWnd != nullptr && m_ids[0] != 0) {
        m_answerWnd = m_hWnd;
        // The registered message has the form ProcessWindowMessage accepts: for MB_YESNO it is
        // WM_COMMAND with IDYES in the low word and lParam 0.
        KesAddInterruptAnswer(m_answerWnd, WM_COMMAND, MAKEWPARAM(m_ids[0], 0), 0);
    }
    Loglane::InfoLog("SMessageBox: \"%s\"", S_CW2A(m_text.c_str()).c_str());
    return ret;
}

// lParam 0 excludes notifications from child controls, which carry a window handle there. An id
// that the box does not offer, such as IDCANCEL under MB_YESNO, goes on to the base class.
BOOL SMessageBoxImpl::ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                           LRESULT& lResult, DWORD dwMsgMapID) {
    if (uMsg == WM_COMMAND && lParam == 0) {
        int id = LOWORD(wParam);
        for (int candidate : m_ids) {
            if (candidate != 0 && candidate == id) {
                EndDialog(id);
                lResult = 0;
                return TRUE;
            }
        }
    }
    return SHostDialog::ProcessWindowMessage(hWnd, uMsg, wParam, lParam, lResult, dwMsgMapID);
}

// Turns a button's name into its id: under MB_YESNO, button2nd ends the dialog with IDNO.
BOOL SMessageBoxImpl::_HandleEvent(EventArgs* pEvt) {
    if (pEvt->GetID() == EVT_CMD && pEvt->nameFrom) {
        for (int i = 0; i < 3; ++i) {
            if (m_ids[i] && wcscmp(pEvt->nameFrom, kButtonNames[i]) == 0) {
                EndDialog(m_ids[i]);
                return TRUE;
            }
        }
    }
    return SHostDialog::_HandleEvent(pEvt);
}

}  // namespace SOUI
