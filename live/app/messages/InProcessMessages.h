// The window messages whose parameters are addresses in the process that
// handles them: a text or record read by address during a sent call, a heap
// record that the receiver frees, a window object. Another process of the
// user can find our windows and post to them; an address from there would be
// read or freed here. So every one of them is registered in-process (the
// window bus delivers none of them from another process) in both programs,
// from this one list: Kestrin and KestrinLive at start-up, and the page
// window, the main window and the live window when they are made (a test
// process that makes only a window is covered too).
//
// A message that carries a heap record from one class to another has its
// record type written here once (MessageRecord), and poster and receiver both
// go through PostRecord and TakeRecord, and a record that never reached its
// window is freed through RecordMessageList::Discard: the receiver cannot
// read it as something the poster did not make. A closed pop-up window (1065)
// goes through PostClosedWindow and ClosedWindow.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace SOUI {
class SHostWnd;
}  // namespace SOUI

// The live window's own records, defined by the lesson's rewards.
struct UsAnimationInfo;
struct UsBlocksInfo;

namespace KESTRIN {

struct InProcessMessageRange {
    UINT first;
    UINT last;
    // Who posts or sends it to whom, and what the address is.
    const char* what;
};

// The media engine's events (1536 + event id, AgoraEventMessages.h).
constexpr UINT kMediaEventMessageFirst = 1537;
constexpr UINT kMediaEventMessageLast = 1570;

constexpr InProcessMessageRange kInProcessMessages[] = {
    {1030, 1030, "login logic -> login window: the error text by address, sent"},
    {1032, 1033, "device logic, session -> live window: the class settings text, MessageRecord<1032/1033>"},
    {1062, 1062, "UI logic -> main or live window: message box text and caption by address, sent"},
    {1064, 1064, "pop-up and coding windows -> owner: the page's error text, MessageRecord<1064>"},
    {1065, 1065, "pop-up, coding and reset windows -> owner: the closed window, which the owner deletes"},
    {1071, 1071, "slides page -> live window: the page record, heap"},
    {1076, 1077, "main window -> itself: the page's lesson text by address, sent"},
    {1080, 1081, "page window -> notify window: the page's address, MessageRecord<1080/1081>"},
    {1084, 1085, "main window -> itself: step pair and plug-in codes, heap"},
    {1092, 1092, "main window -> itself: the step's result record, heap"},
    {1127, 1127, "browser -> page window: the page title by address, sent"},
    {1206, 1206, "pop-up window -> owner: the page's award text, MessageRecord<1206>"},
    {1210, 1216, "role logic -> live window: the rewards notices' records, MessageRecord<1210..1213>"},
    {1219, 1219, "media engine (ZEGO) -> live window: the event's record, heap"},
    {1222, 1222, "main window -> itself: the page's homework text by address, sent"},
    {1247, 1247, "page window -> notify window: the page's homework answer, MessageRecord<1247>"},
    {kMediaEventMessageFirst, kMediaEventMessageLast, "media engine -> its window: the event's record, heap"},
};

// Registers every message of the list as in-process; repeating it changes
// nothing.
inline void RegisterInProcessMessages() {
    for (const InProcessMessageRange& range : kInProcessMessages) {
        KesRegisterInProcessMessages(range.first, range.last);
    }
}

constexpr bool IsListedInProcessMessage(UINT message) {
    for (const InProcessMessageRange& range : kInProcessMessages) {
        if (message >= range.first && message <= range.last) {
            return true;
        }
    }
    return false;
}

// Which parameter carries a record.
enum class RecordSlot { WParam, LParam };

template <UINT Message>
struct MessageRecord;  // only the messages below carry a typed record

// The page window's "CallNativeBrowser" and "OpenBrowser": the address with
// its NUL, in lParam; the receiver frees it with delete[].
template <>
struct MessageRecord<1080> {
    using Type = wchar_t[];
    static constexpr RecordSlot kSlot = RecordSlot::LParam;
};
template <>
struct MessageRecord<1081> : MessageRecord<1080> {};
// The page window's "saveHomeworkResponse": the text with its NUL, in wParam.
template <>
struct MessageRecord<1247> {
    using Type = wchar_t[];
    static constexpr RecordSlot kSlot = RecordSlot::WParam;
};
// A pop-up page's "NotifyError" and "NotifyExcitation": the JSON text as a
// heap std::wstring in wParam.
template <>
struct MessageRecord<1064> {
    using Type = std::wstring;
    static constexpr RecordSlot kSlot = RecordSlot::WParam;
};
template <>
struct MessageRecord<1206> : MessageRecord<1064> {};
// The lesson's class settings (1032) and its refusal (1033) to the live
// window: the text with its NUL in lParam, the result code in wParam.
template <>
struct MessageRecord<1032> {
    using Type = wchar_t[];
    static constexpr RecordSlot kSlot = RecordSlot::LParam;
};
template <>
struct MessageRecord<1033> : MessageRecord<1032> {};
// The rewards notices to the live window: an animation (1210 to 1212) or the
// blocks (1213) in lParam; wParam is the notice's own value.
template <>
struct MessageRecord<1210> {
    using Type = UsAnimationInfo;
    static constexpr RecordSlot kSlot = RecordSlot::LParam;
};
template <>
struct MessageRecord<1211> : MessageRecord<1210> {};
template <>
struct MessageRecord<1212> : MessageRecord<1210> {};
template <>
struct MessageRecord<1213> {
    using Type = UsBlocksInfo;
    static constexpr RecordSlot kSlot = RecordSlot::LParam;
};

template <UINT Message>
using RecordPtr = std::unique_ptr<typename MessageRecord<Message>::Type>;

// A heap copy of a text with its NUL, whole at any length.
inline std::unique_ptr<wchar_t[]> CopyText(const std::wstring& text) {
    std::unique_ptr<wchar_t[]> copy(new wchar_t[text.size() + 1]);
    std::copy(text.begin(), text.end(), copy.get());
    copy[text.size()] = L'\0';
    return copy;
}

// Posts the record with its message; the other parameter is `other` (0 when
// the message has no other value). The record is freed here when nothing
// takes it (no window, a failed post).
template <UINT Message>
BOOL PostRecord(HWND window, RecordPtr<Message> record, uintptr_t other = 0) {
    if (window == nullptr || record == nullptr) {
        return FALSE;
    }
    auto address = reinterpret_cast<uintptr_t>(record.get());
    bool inWParam = MessageRecord<Message>::kSlot == RecordSlot::WParam;
    if (!PostMessageW(window, Message, inWParam ? address : other,
                      static_cast<LPARAM>(inWParam ? other : address))) {
        return FALSE;
    }
    record.release();  // the receiver's now
    return TRUE;
}

// The record that came with the message (null when none): the receiver
// owns it from here on.
template <UINT Message>
RecordPtr<Message> TakeRecord(WPARAM wParam, LPARAM lParam) {
    uintptr_t address = MessageRecord<Message>::kSlot == RecordSlot::WParam ? static_cast<uintptr_t>(wParam)
                                                                            : static_cast<uintptr_t>(lParam);
    return RecordPtr<Message>(reinterpret_cast<typename RecordPtr<Message>::pointer>(address));
}

// The messages that carry a typed record (a MessageRecord above).
template <UINT... Messages>
struct RecordMessageList {
    static constexpr UINT kMessages[] = {Messages...};
    // Frees the record of `message` when it is one of the list's.
    static bool Discard(UINT message, WPARAM wParam, LPARAM lParam) {
        return ((message == Messages && (TakeRecord<Messages>(wParam, lParam), true)) || ...);
    }
};
// The page windows' records, which both programs' windows receive.
using RecordMessages = RecordMessageList<1064, 1080, 1081, 1206, 1247>;
// The live window's: the page windows' and its own (its file alone needs
// their whole types).
using LiveWindowRecordMessages =
    RecordMessageList<1032, 1033, 1064, 1080, 1081, 1206, 1210, 1211, 1212, 1213, 1247>;

// A pop-up page window (the page, coding and password-reset windows, all
// host windows) that closed tells its owner with 1065 which one it was; the
// owner destroys and deletes it.
template <typename Window>
BOOL PostClosedWindow(HWND owner, Window* window) {
    SOUI::SHostWnd* closed = window;  // only a host window goes as 1065's
    return owner != nullptr && closed != nullptr &&
           PostMessageW(owner, 1065, reinterpret_cast<uintptr_t>(closed), 0) != FALSE;
}

// The window that closed with 1065 (null when none), as PostClosedWindow
// sent it. An owner that holds its pop-ups finds it among them before it
// follows the address.
inline SOUI::SHostWnd* ClosedWindow(WPARAM wParam) {
    return reinterpret_cast<SOUI::SHostWnd*>(static_cast<uintptr_t>(wParam));
}

// For KesSetDiscardProc: frees the typed record of a message that never
// reached its window (the window went first); other messages are left alone.
inline void DiscardTypedRecord(HWND /*window*/, UINT message, WPARAM wParam, LPARAM lParam) {
    RecordMessages::Discard(message, wParam, lParam);
}

}  // namespace KESTRIN
