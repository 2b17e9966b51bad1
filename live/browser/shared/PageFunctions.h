// The page functions: the native functions every page of the client may call
// (window.<name>(...)). One table says, per function, what the render side
// passes on to the browser process, which window takes the call there and
// how. The render side registers and forwards from it, the browser process
// routes from it, and the live window switches on its ids; adding a function
// is one row.
#pragma once

#include <string>

namespace KESTRIN {

enum class PageFunctionId {
    JsCallNativeFun,
    JsCallNativeFunPPT,
    JsCallNativeFunPPTStart,
    CallNativeBrowser,
    OpenBrowser,
    PlayEnd,
    EndInstruction,
    OnTokenFailed,
    ClientOpenCamera,
    ClientGoToLogin,
    ClientCloseCamera,
    OpenLesson,
    NotifyError,
    NotifyExcitation,
    CallLiveClient,
    StartHomeWork,
    ReStartClass,
    UserExit,
    RefreshMainWnd,
    SaveHomeworkResponse,
};

// What the render side passes on: the first argument's text, nothing (and
// only for exactly one argument), or nothing whatever it was given. A call
// with a wrong argument count sends nothing.
enum class PageArgRule { OneText, OneValueNoElement, AnyNoElement };

// Which window takes the call in the browser process: the window that made
// the browser, or (Either) the off-screen host window when the page is drawn
// off screen.
enum class PageOwner { Either, Windowed };

// How the browser process hands the call on: as a page notice (the owner's
// OnJsMessage) or to one of the owner's own handlers.
enum class PageRoute {
    JsMessage,
    OpenBrowser,
    CallNativeBrowser,
    PlayEnd,
    EndInstruction,
    TokenFailed,
    SaveHomework
};

struct PageFunction {
    PageFunctionId id;
    const char* name;
    PageArgRule rule;
    PageOwner owner;
    PageRoute route;
};

// Every page function, in registration order; `count` receives their number.
const PageFunction* PageFunctions(size_t* count);
// The function of that name (names are case-sensitive), or null.
const PageFunction* FindPageFunction(const std::string& name);
const PageFunction* FindPageFunction(const std::wstring& name);

}  // namespace KESTRIN
