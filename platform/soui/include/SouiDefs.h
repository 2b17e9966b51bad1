// Common definitions of the UI library: object kinds, the class-name macros
// that every window and skin class uses, and the message-map macros.
#pragma once

#include <cwchar>

#include <windows.h>

namespace SOUI {

// What the object factory makes of a class name: the same name can exist once
// as a window and once as a skin.
enum SObjectType {
    Undef = 0,
    Window = 1,
    Skin = 2,
    Layout = 3,
    Interpolator = 4,
};

}  // namespace SOUI

// Declares a class's name for layouts, its base, and the class test. A class
// that omits it reports its base's name and kind.
#define SOUI_CLASS_NAME(theclass, baseclass, classname)                            \
public:                                                                            \
    typedef baseclass __baseCls;                                                   \
    static const wchar_t* GetClassName() {                                         \
        return classname;                                                          \
    }                                                                              \
    static const wchar_t* BaseClassName() {                                        \
        return __baseCls::GetClassName();                                          \
    }                                                                              \
    const wchar_t* GetObjectClass() const override {                               \
        return classname;                                                          \
    }                                                                              \
    int GetObjectType() const override {                                           \
        return theclass::GetClassType();                                           \
    }                                                                              \
    BOOL IsClass(const wchar_t* name) const override {                             \
        return (name && wcscmp(name, classname) == 0) || __baseCls::IsClass(name); \
    }

// Overrides the object kind that a class inherits (skins, layouts).
#define SOUI_CLASS_TYPE(type)   \
public:                         \
    static int GetClassType() { \
        return type;            \
    }

// Message maps of windows: handlers run in order; a handler that calls
// SetMsgHandled(FALSE) lets the next one (and finally the base class) run.
#define SOUI_MSG_MAP_BEGIN()                                                                      \
public:                                                                                           \
    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override { \
        BOOL bOldHandled = IsMsgHandled();                                                        \
        BOOL bRet = _ProcessSwndMessageMap(uMsg, wParam, lParam, lResult);                        \
        SetMsgHandled(bOldHandled);                                                               \
        return bRet;                                                                              \
    }                                                                                             \
    BOOL _ProcessSwndMessageMap(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {      \
        (void)uMsg;                                                                               \
        (void)wParam;                                                                             \
        (void)lParam;                                                                             \
        (void)lResult;

// The common step of the handler macros below: for message `msg`, marks it
// handled and runs `call` (which sets lResult); the map ends with TRUE unless
// the handler called SetMsgHandled(FALSE).
#define KES_MSG_HANDLER(msg, call) \
    if (uMsg == (msg)) {           \
        SetMsgHandled(TRUE);       \
        call;                      \
        if (IsMsgHandled()) {      \
            return TRUE;           \
        }                          \
    }

// func(UINT msg, WPARAM, LPARAM) -> LRESULT
#define MESSAGE_HANDLER_EX(msg, func) KES_MSG_HANDLER(msg, lResult = func(uMsg, wParam, lParam))

#define SOUI_MSG_MAP_END()                                               \
    return __baseCls::ProcessSwndMessage(uMsg, wParam, lParam, lResult); \
    }

// Event maps of windows and hosts, by the name of the control that fired.
#define EVENT_MAP_BEGIN()                               \
public:                                                 \
    BOOL _HandleEvent(SOUI::EventArgs* pEvt) override { \
        UINT uCode = static_cast<UINT>(pEvt->GetID());  \
        (void)uCode;

#define EVENT_NAME_COMMAND(name, func)                                                     \
    if (uCode == SOUI::EVT_CMD && pEvt->nameFrom && wcscmp(pEvt->nameFrom, (name)) == 0) { \
        pEvt->bubbleUp = false;                                                            \
        func();                                                                            \
        return TRUE;                                                                       \
    }

#define EVENT_NAME_HANDLER(name, code, func)                                                         \
    if (uCode == static_cast<UINT>(code) && pEvt->nameFrom && wcscmp(pEvt->nameFrom, (name)) == 0) { \
        pEvt->bubbleUp = false;                                                                      \
        func(pEvt);                                                                                  \
        return TRUE;                                                                                 \
    }

// Unhandled events end here; chain explicitly with CHAIN_EVENT_MAP.
#define EVENT_MAP_END() \
    return FALSE;       \
    }

#define EVENT_MAP_BREAK() \
    return FALSE;         \
    }
