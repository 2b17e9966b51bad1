/*
 * Turns the messages of the window bus into bytes and back. Each message has a Write and a Read
 * that must name the same fields in the same order and width, because the fields carry no tags and
 * a mismatch would shift what follows. The reads are chained and stop at the first field that
 * fails, so a message whose Read returned false may be half filled and must be dropped. WindowRef
 * and ResultAnswer also serve as parts of larger messages.
 */
#include "BusMessages.h"

namespace KesWin32 {
namespace BusMessages {

namespace {

// Any nonzero byte counts as true, though the writers here send just 0 or 1. A failed read leaves
// *flag as it was.
bool ReadFlag(CBusReader& reader, bool* flag) {
    uint8_t value = 0;
    if (!reader.U8(&value)) {
        return false;
    }
    *flag = value != 0;
    return true;
}

}  // namespace

// The texts are written even when their flag is off, which keeps the layout fixed and lets Read go
// without branches.
void FindRequest::Write(CBusWriter& writer) const {
    writer.U8(hasClass ? 1 : 0);
    writer.Text(className);
    writer.U8(hasTitle ? 1 : 0);
    writer.Text(title);
}

bool FindRequest::Read(CBusReader& reader) {
    return ReadFlag(reader, &hasClass) && reader.Text(&className) && ReadFlag(reader, &hasTitle) &&
           reader.Text(&title);
}

// A window of 0 is a valid answer and means that nothing matched; FindRemote then asks the next
// peer.
void FindAnswer::Write(CBusWriter& writer) const {
    writer.U64(window);
}

bool FindAnswer::Read(CBusReader& reader) {
    return reader.U64(&window);
}

// The request has no fields, so its body is empty and the kind of the frame says it all.
void EnumRequest::Write(CBusWriter&) const {}

bool EnumRequest::Read(CBusReader&) {
    return true;
}

// The number of windows rules the layout: a missing title or class name goes out as empty text, so
// the reader still finds three fields per window.
void EnumAnswer::Write(CBusWriter& writer) const {
    writer.U32(static_cast<uint32_t>(windows.size()));
    for (size_t i = 0; i < windows.size(); ++i) {
        writer.U64(windows[i]);
        writer.Text(i < titles.size() ? titles[i] : std::wstring());
        writer.Text(i < classNames.size() ? classNames[i] : std::wstring());
    }
}

bool EnumAnswer::Read(CBusReader& reader) {
    uint32_t count = 0;
    // The count comes from another process, so it is limited before three vectors are sized by it.
    if (!reader.U32(&count) || count > kMaxEnumCount) {
        return false;
    }
    windows.assign(count, 0);
    titles.assign(count, std::wstring());
    classNames.assign(count, std::wstring());
    for (uint32_t i = 0; i < count; ++i) {
        // One zero handle or one unreadable text rejects the whole answer, not just that entry.
        if (!reader.U64(&windows[i]) || windows[i] == 0 || !reader.Text(&titles[i]) ||
            !reader.Text(&classNames[i])) {
            return false;
        }
    }
    return true;
}

void InfoRequest::Write(CBusWriter& writer) const {
    writer.U64(window);
}

bool InfoRequest::Read(CBusReader& reader) {
    return reader.U64(&window);
}

void WindowRef::Write(CBusWriter& writer) const {
    writer.U32(pid);
    writer.U64(window);
}

bool WindowRef::Read(CBusReader& reader) {
    return reader.U32(&pid) && reader.U64(&window);
}

void InfoAnswer::Write(CBusWriter& writer) const {
    writer.U8(exists ? 1 : 0);
    // For a window that is gone the flag is the entire body. Read has to stop at the same point,
    // or it would fail on fields that were not sent.
    if (!exists) {
        return;
    }
    writer.U32(threadId);
    writer.U32(style);
    writer.U32(exStyle);
    writer.U8(visible ? 1 : 0);
    writer.U8(minimized ? 1 : 0);
    writer.U8(maximized ? 1 : 0);
    writer.U8(enabled ? 1 : 0);
    writer.I32(rect.left);
    writer.I32(rect.top);
    writer.I32(rect.right);
    writer.I32(rect.bottom);
    writer.Text(className);
    writer.Text(title);
    parent.Write(writer);
    owner.Write(writer);
}

bool InfoAnswer::Read(CBusReader& reader) {
    if (!ReadFlag(reader, &exists)) {
        return false;
    }
    if (!exists) {
        return true;
    }
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool ok = reader.U32(&threadId) && reader.U32(&style) && reader.U32(&exStyle) &&
              ReadFlag(reader, &visible) && ReadFlag(reader, &minimized) && ReadFlag(reader, &maximized) &&
              ReadFlag(reader, &enabled) && reader.I32(&left) && reader.I32(&top) && reader.I32(&right) &&
              reader.I32(&bottom) && reader.Text(&className) && reader.Text(&title) && parent.Read(reader) &&
              owner.Read(reader);
    // rect is set even after a failed read, with 0 for the sides not reached; only ok says whether
    // it counts.
    rect = RECT{left, top, right, bottom};
    return ok;
}

// lParam travels signed and wParam unsigned, so an lParam of -1 is still -1 on the other side.
void PostRequest::Write(CBusWriter& writer) const {
    writer.U64(window);
    writer.U32(message);
    writer.U64(wParam);
    writer.I64(lParam);
}

bool PostRequest::Read(CBusReader& reader) {
    return reader.U64(&window) && reader.U32(&message) && reader.U64(&wParam) && reader.I64(&lParam);
}

// The copy fields are written for ordinary messages too, with hasCopy off, so there is a single
// layout for both cases.
void SendRequest::Write(CBusWriter& writer) const {
    writer.U64(window);
    writer.U32(message);
    writer.U64(wParam);
    writer.I64(lParam);
    writer.U32(senderPid);
    writer.U64(senderWindow);
    writer.U8(hasCopy ? 1 : 0);
    writer.U64(dwData);
    writer.Bytes(payload.data(), payload.size());
}

// The payload is read last, and its length is capped at the largest body a frame may have.
bool SendRequest::Read(CBusReader& reader) {
    return reader.U64(&window) && reader.U32(&message) && reader.U64(&wParam) && reader.I64(&lParam) &&
           reader.U32(&senderPid) && reader.U64(&senderWindow) && ReadFlag(reader, &hasCopy) &&
           reader.U64(&dwData) && reader.Bytes(&payload, kBusMaxBody);
}

// Also forms the front part of ControlAnswer, so a field added here changes the layout of that
// answer as well.
void ResultAnswer::Write(CBusWriter& writer) const {
    writer.U8(ok ? 1 : 0);
    writer.I64(value);
    writer.U32(error);
}

bool ResultAnswer::Read(CBusReader& reader) {
    return ReadFlag(reader, &ok) && reader.I64(&value) && reader.U32(&error);
}

void ShowRequest::Write(CBusWriter& writer) const {
    writer.U64(window);
    writer.I32(command);
}

bool ShowRequest::Read(CBusReader& reader) {
    return reader.U64(&window) && reader.I32(&command);
}

void ShowAnswer::Write(CBusWriter& writer) const {
    writer.U8(previous ? 1 : 0);
}

bool ShowAnswer::Read(CBusReader& reader) {
    return ReadFlag(reader, &previous);
}

void ControlRequest::Write(CBusWriter& writer) const {
    writer.U64(window);
    writer.U32(op);
    writer.I32(index);
    writer.I64(value);
    writer.I32(x);
    writer.I32(y);
    writer.I32(cx);
    writer.I32(cy);
    writer.U32(flags);
    ref.Write(writer);
}

bool ControlRequest::Read(CBusReader& reader) {
    return reader.U64(&window) && reader.U32(&op) && reader.I32(&index) && reader.I64(&value) &&
           reader.I32(&x) && reader.I32(&y) && reader.I32(&cx) && reader.I32(&cy) && reader.U32(&flags) &&
           ref.Read(reader);
}

// The qualified call runs the base part; without the class name the method would call itself
// without end. Read takes the two parts in the same order.
void ControlAnswer::Write(CBusWriter& writer) const {
    ResultAnswer::Write(writer);
    ref.Write(writer);
}

bool ControlAnswer::Read(CBusReader& reader) {
    return ResultAnswer::Read(reader) && ref.Read(reader);
}

}  // namespace BusMessages
}  // namespace KesWin32
