// Every request and answer of the window bus, declared once and used by both
// ends: the asking process writes a struct and the answering one reads the
// same struct, so the two cannot disagree on a layout. Read() takes the
// whole body or fails (nothing missing, nothing left over).
#pragma once

#include <windows.h>

#include "CBusWire.h"

#include <cstdint>
#include <string>
#include <vector>

namespace KesWin32 {
namespace BusMessages {

// More windows than any process has; a longer list is malformed.
const uint32_t kMaxEnumCount = 100000;

// Class and title -> the first matching top-level window.
struct FindRequest {
    static const EBusKind kKind = EBusKind::Find;
    bool hasClass = false;
    std::wstring className;
    bool hasTitle = false;
    std::wstring title;

    void Write(CBusWriter& writer) const;
    bool Read(CBusReader& reader);
};

struct FindAnswer {
    static const EBusKind kKind = EBusKind::Find;
    uint64_t window = 0;  // 0 when none

    void Write(CBusWriter& writer) const;
    bool Read(CBusReader& reader);
};

// -> the answering process's top-level windows that others may see.
struct EnumRequest {
    static const EBusKind kKind = EBusKind::Enum;

    void Write(CBusWriter& writer) const;
    bool Read(CBusReader& reader);
};

struct EnumAnswer {
    static const EBusKind kKind = EBusKind::Enum;
    std::vector<uint64_t> windows;  // none of them 0
    // Each window's title and class as it was listed: what a lister reads
    // next, so that listing asks each process once.
    std::vector<std::wstring> titles;
    std::vector<std::wstring> classNames;

    void Write(CBusWriter& writer) const;
    bool Read(CBusReader& reader);
};

// A window -> what can be read of it.
struct InfoRequest {
    static const EBusKind kKind = EBusKind::Info;
    uint64_t window = 0;

    void Write(CBusWriter& writer) const;
    bool Read(CBusReader& reader);
};

// A window as seen from every process: its process id and its handle there
// (0 and 0 for none or the desktop).
struct WindowRef {
    DWORD pid = 0;
    uint64_t window = 0;

    void Write(CBusWriter& writer) const;
    bool Read(CBusReader& reader);
};

struct InfoAnswer {
    static const EBusKind kKind = EBusKind::Info;
    bool exists = false;  // nothing else follows when false
    DWORD threadId = 0;
    DWORD style = 0;
    DWORD exStyle = 0;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool enabled = true;
    RECT rect = {0, 0, 0, 0};
    std::wstring className;
    std::wstring title;
    WindowRef parent;  // what GetParent answers
    WindowRef owner;   // what GWLP_HWNDPARENT reads

    void Write(CBusWriter& writer) const;
    bool Read(CBusReader& reader);
};

// A message with integer parameters, posted.
struct PostRequest {
    static const EBusKind kKind = EBusKind::Post;
    uint64_t window = 0;
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;

    void Write(CBusWriter& writer) const;
    bool Read(CBusReader& reader);
};

// A message sent: integer parameters, or for WM_COPYDATA the claimed sender
// window and the copied payload.
struct SendRequest {
    static const EBusKind kKind = EBusKind::Send;
    uint64_t window = 0;
    uint32_t message = 0;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    DWORD senderPid = 0;
    uint64_t senderWindow = 0;
    bool hasCopy = false;
    uint64_t dwData = 0;
    std::vector<uint8_t> payload;

    void Write(CBusWriter& writer) const;
    bool Read(CBusReader& reader);
};

// The answer to a post or a send: success and the result, or the error.
struct ResultAnswer {
    bool ok = false;
    int64_t value = 0;
    DWORD error = 0;

    void Write(CBusWriter& writer) const;
    bool Read(CBusReader& reader);
};

struct PostAnswer : ResultAnswer {
    static const EBusKind kKind = EBusKind::Post;
};

struct SendAnswer : ResultAnswer {
    static const EBusKind kKind = EBusKind::Send;
};

// A window and a show command -> its previous visibility.
struct ShowRequest {
    static const EBusKind kKind = EBusKind::Show;
    uint64_t window = 0;
    int32_t command = 0;

    void Write(CBusWriter& writer) const;
    bool Read(CBusReader& reader);
};

struct ShowAnswer {
    static const EBusKind kKind = EBusKind::Show;
    bool previous = false;

    void Write(CBusWriter& writer) const;
    bool Read(CBusReader& reader);
};

// An operation on a window of the answering process.
enum class EControlOp : uint32_t {
    SetParent = 1,   // ref: the new parent -> ref: the previous one (0 for the desktop)
    SetLong = 2,     // index, value (ref for GWLP_HWNDPARENT) -> the previous value (or ref)
    SetPos = 3,      // x, y, cx, cy, flags -> success
    Enable = 4,      // x: enable -> whether it was disabled
    Focus = 5,       // -> ref: the focus it had before
    Foreground = 6,  // -> success: that process makes the window its foreground window
};

struct ControlRequest {
    static const EBusKind kKind = EBusKind::Control;
    uint64_t window = 0;
    uint32_t op = 0;
    int32_t index = 0;
    int64_t value = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t cx = 0;
    int32_t cy = 0;
    uint32_t flags = 0;
    WindowRef ref;

    void Write(CBusWriter& writer) const;
    bool Read(CBusReader& reader);
};

struct ControlAnswer : ResultAnswer {
    static const EBusKind kKind = EBusKind::Control;
    WindowRef ref;

    void Write(CBusWriter& writer) const;
    bool Read(CBusReader& reader);
};

// The whole frame of a message.
template <typename TMessage>
std::string Frame(const TMessage& message) {
    CBusWriter writer;
    message.Write(writer);
    return writer.Frame(TMessage::kKind);
}

// A message from a frame's kind and body: false when the kind is another or
// the body is not exactly this message.
template <typename TMessage>
bool Parse(EBusKind kind, const std::vector<uint8_t>& body, TMessage* message) {
    CBusReader reader(body.data(), body.size());
    return kind == TMessage::kKind && message->Read(reader) && reader.AtEnd();
}

}  // namespace BusMessages
}  // namespace KesWin32
