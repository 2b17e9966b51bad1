/*
 * Turns context, call and wake records into byte payloads and back, and moves the payloads over a
 * socket as length-prefixed frames. An Encode function starts a Writer with the frame type and
 * appends its fields; the matching Decode function checks that type, reads the fields in the same
 * order through a bounds-checked Reader and refuses leftover bytes. Nothing in a payload names its
 * fields, so a change of order or width must be made on both sides. WriteFrame and ReadFrame treat
 * the payload as opaque bytes.
 */
#include "RelayWire.h"

#include <errno.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace KesCefRelay {

// Shifting instead of copying memory puts the low byte first on any host: 0x01020304 goes out as
// 04 03 02 01.
void Writer::U32(uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        m_data.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
    }
}

void Writer::U64(uint64_t v) {
    for (int k = 0; k < 8; ++k) {
        m_data.push_back(static_cast<char>((v >> (8 * k)) & 0xff));
    }
}

// The length counts bytes, so text may hold zero bytes; an empty string is just four zero bytes.
void Writer::Str(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    m_data.append(s);
}

// Only the data of the value's own kind follows the kind byte: a bool takes 2 bytes in all, an int
// 5, a double 9. Kinds that reach default are the kind byte alone.
void Writer::Val(const Value& v) {
    U8(v.kind);
    switch (v.kind) {
        case Value::kBool:
            U8(v.b ? 1 : 0);
            break;
        case Value::kInt:
            U32(static_cast<uint32_t>(v.i));
            break;
        case Value::kDouble: {
            uint64_t bits = 0;
            // Copying the bit pattern carries a double over exactly, NaN and negative zero
            // included; U64 then fixes the byte order.
            std::memcpy(&bits, &v.d, sizeof(bits));
            U64(bits);
            break;
        }
        case Value::kString:
            Str(v.s);
            break;
        default:
            break;
    }
}

void Writer::Msg(const Message& m) {
    Str(m.name);
    U32(static_cast<uint32_t>(m.args.size()));
    for (const Value& v : m.args) {
        Val(v);
    }
}

bool Reader::U8(uint8_t& v) {
    // m_pos never passes the end, so this subtraction cannot wrap. The other reads rely on the
    // same rule and check before they advance.
    if (m_data.size() - m_pos < 1)
        return false;
    v = static_cast<uint8_t>(m_data[m_pos++]);
    return true;
}

bool Reader::U32(uint32_t& v) {
    if (m_data.size() - m_pos < 4)
        return false;
    v = 0;
    for (int k = 0; k < 4; ++k) {
        // The inner cast matters where char is signed: a byte 0x80 would otherwise widen to
        // 0xffffff80 and set the higher bits too.
        v |= static_cast<uint32_t>(static_cast<uint8_t>(m_data[m_pos++])) << (8 * k);
    }
    return true;
}

bool Reader::U64(uint64_t& v) {
    if (m_data.size() - m_pos < 8)
        return false;
    v = 0;
    for (int k = 0; k < 8; ++k) {
        v |= static_cast<uint64_t>(static_cast<uint8_t>(m_data[m_pos++])) << (8 * k);
    }
    return true;
}

bool Reader::Str(std::string& s) {
    uint32_t n = 0;
    // The length is compared with what is left, before any allocation. On failure the position may
    // already be past the length, so a Reader is of no further use after false.
    if (!U32(n) || m_data.size() - m_pos < n)
        return false;
    s.assign(m_data, m_pos, n);
    m_pos += n;
    return true;
}

bool Reader::Val(Value& v) {
    uint8_t kind = 0;
    // kObject is the highest kind accepted; a kind added after it is refused until this test
    // changes.
    if (!U8(kind) || kind > Value::kObject)
        return false;
    // Clears what an earlier value left in the other members.
    v = Value();
    v.kind = static_cast<Value::Kind>(kind);
    switch (v.kind) {
        case Value::kBool: {
            uint8_t b = 0;
            if (!U8(b))
                return false;
            v.b = b != 0;
            return true;
        }
        case Value::kInt: {
            uint32_t i = 0;
            if (!U32(i))
                return false;
            v.i = static_cast<int32_t>(i);
            return true;
        }
        case Value::kDouble: {
            uint64_t bits = 0;
            if (!U64(bits))
                return false;
            std::memcpy(&v.d, &bits, sizeof(bits));
            return true;
        }
        case Value::kString:
            return Str(v.s);
        default:
            return true;
    }
}

bool Reader::Msg(Message& m) {
    uint32_t n = 0;
    if (!Str(m.name) || !U32(n))
        return false;
    m.args.clear();
    // Nothing is reserved from n. Each value takes at least one byte, so a count larger than the
    // data ends in a failed read.
    for (uint32_t k = 0; k < n; ++k) {
        Value v;
        if (!Val(v))
            return false;
        m.args.push_back(std::move(v));
    }
    return true;
}

namespace {
// Reads the message list that closes both reply frames, appending to out without clearing it.
bool Messages(Reader& r, std::vector<Message>& out) {
    uint32_t n = 0;
    if (!r.U32(n))
        return false;
    for (uint32_t k = 0; k < n; ++k) {
        Message m;
        if (!r.Msg(m))
            return false;
        out.push_back(std::move(m));
    }
    return true;
}

bool Type(Reader& r, FrameType expected) {
    uint8_t t = 0;
    return r.U8(t) && t == expected;
}

// The monotonic clock keeps deadlines right when the wall clock is set.
int64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}
}  // namespace

std::string EncodeContext(const ContextFrame& f) {
    Writer w(kContext);
    w.U64(f.pageId);
    w.U64(f.frameId);
    w.U8(f.isMain ? 1 : 0);
    w.Str(f.frameUrl);
    w.Str(f.pageUrl);
    return w.Data();
}

std::string EncodeContextReply(const ContextReply& r) {
    Writer w(kContextReply);
    w.U32(static_cast<uint32_t>(r.functions.size()));
    for (const std::string& name : r.functions)
        w.Str(name);
    w.U32(static_cast<uint32_t>(r.messages.size()));
    for (const Message& m : r.messages)
        w.Msg(m);
    return w.Data();
}

std::string EncodeCall(const CallFrame& f) {
    Writer w(kCall);
    w.U64(f.pageId);
    w.U64(f.frameId);
    w.Str(f.name);
    w.U32(static_cast<uint32_t>(f.args.size()));
    for (const Value& v : f.args)
        w.Val(v);
    return w.Data();
}

std::string EncodeCallReply(const CallReply& r) {
    Writer w(kCallReply);
    w.U8(r.handled ? 1 : 0);
    w.Val(r.retval);
    w.U8(r.hasException ? 1 : 0);
    w.Str(r.exception);
    w.U32(static_cast<uint32_t>(r.messages.size()));
    for (const Message& m : r.messages)
        w.Msg(m);
    return w.Data();
}

std::string EncodeWake(int cpu) {
    Writer w(kWake);
    // A negative cpu is left out, giving a one-byte payload that DecodeWake reads back as -1; cpu
    // 3 gives five bytes.
    if (cpu >= 0)
        w.U32(static_cast<uint32_t>(cpu));
    return w.Data();
}

bool DecodeContext(const std::string& payload, ContextFrame& f) {
    Reader r(payload);
    uint8_t isMain = 0;
    // The && chain keeps the reads in wire order and stops at the first failure. The comma
    // expression yields true, so a frame that is not the main one does not end the chain.
    return Type(r, kContext) && r.U64(f.pageId) && r.U64(f.frameId) && r.U8(isMain) &&
           (f.isMain = isMain != 0, true) && r.Str(f.frameUrl) && r.Str(f.pageUrl) && r.AtEnd();
}

// Appends to the lists in out, so pass a fresh one; after false it may be partly filled.
bool DecodeContextReply(const std::string& payload, ContextReply& out) {
    Reader r(payload);
    uint32_t n = 0;
    if (!Type(r, kContextReply) || !r.U32(n))
        return false;
    for (uint32_t k = 0; k < n; ++k) {
        std::string name;
        if (!r.Str(name))
            return false;
        out.functions.push_back(std::move(name));
    }
    return Messages(r, out.messages) && r.AtEnd();
}

bool DecodeCall(const std::string& payload, CallFrame& f) {
    Reader r(payload);
    uint32_t n = 0;
    if (!Type(r, kCall) || !r.U64(f.pageId) || !r.U64(f.frameId) || !r.Str(f.name) || !r.U32(n))
        return false;
    for (uint32_t k = 0; k < n; ++k) {
        Value v;
        if (!r.Val(v))
            return false;
        f.args.push_back(std::move(v));
    }
    return r.AtEnd();
}

bool DecodeCallReply(const std::string& payload, CallReply& out) {
    Reader r(payload);
    uint8_t handled = 0, hasException = 0;
    if (!Type(r, kCallReply) || !r.U8(handled) || !r.Val(out.retval) || !r.U8(hasException) ||
        !r.Str(out.exception)) {
        return false;
    }
    out.handled = handled != 0;
    out.hasException = hasException != 0;
    return Messages(r, out.messages) && r.AtEnd();
}

bool DecodeWake(const std::string& payload, int& cpu) {
    Reader r(payload);
    cpu = -1;
    if (!Type(r, kWake))
        return false;
    if (r.AtEnd())
        return true;
    uint32_t n = 0;
    // A number above the int range would turn negative and be confused with the -1 that means no
    // cpu was given.
    if (!r.U32(n) || !r.AtEnd() || n > 0x7fffffffu)
        return false;
    cpu = static_cast<int>(n);
    return true;
}

uint8_t PayloadType(const std::string& payload) {
    return payload.empty() ? 0 : static_cast<uint8_t>(payload[0]);
}

IoResult WriteFrame(int fd, const std::string& payload) {
    // Refused before a byte is sent, so the stream stays in step.
    if (payload.size() > kMaxFrame)
        return IoResult::kTooLarge;
    std::string frame;
    frame.reserve(payload.size() + 4);
    uint32_t n = static_cast<uint32_t>(payload.size());
    for (int k = 0; k < 4; ++k)
        frame.push_back(static_cast<char>((n >> (8 * k)) & 0xff));
    frame.append(payload);
    size_t done = 0;
    while (done < frame.size()) {
        // MSG_NOSIGNAL makes a closed peer an EPIPE error instead of a SIGPIPE that could end the
        // process. send may take only part of the frame, hence the loop.
        ssize_t w = send(fd, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno == EPIPE || errno == ECONNRESET ? IoResult::kClosed : IoResult::kError;
        }
        done += static_cast<size_t>(w);
    }
    return IoResult::kOk;
}

namespace {
// deadline is a NowMs() time, not a duration, so partial reads and interrupted polls do not extend
// the wait; a negative one waits without limit.
IoResult ReadExact(int fd, char* buffer, size_t size, int64_t deadline) {
    size_t done = 0;
    while (done < size) {
        if (deadline >= 0) {
            int64_t left = deadline - NowMs();
            // Must come before poll, which takes a negative timeout as endless.
            if (left <= 0)
                return IoResult::kTimeout;
            pollfd p{fd, POLLIN, 0};
            int rc = poll(&p, 1, static_cast<int>(left));
            if (rc < 0) {
                if (errno == EINTR)
                    continue;
                return IoResult::kError;
            }
            if (rc == 0)
                return IoResult::kTimeout;
        }
        ssize_t r = recv(fd, buffer + done, size - done, 0);
        // The peer has closed its sending side, possibly in the middle of a frame.
        if (r == 0)
            return IoResult::kClosed;
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return errno == ECONNRESET ? IoResult::kClosed : IoResult::kError;
        }
        done += static_cast<size_t>(r);
    }
    return IoResult::kOk;
}
}  // namespace

IoResult ReadFrame(int fd, std::string& payload, int timeoutMs) {
    // One deadline covers head and payload: with 100 ms, a head that takes 30 leaves 70 for the
    // rest.
    int64_t deadline = timeoutMs < 0 ? -1 : NowMs() + timeoutMs;
    unsigned char head[4];
    IoResult rc = ReadExact(fd, reinterpret_cast<char*>(head), 4, deadline);
    if (rc != IoResult::kOk)
        return rc;
    // Bytes 05 01 00 00 give 261. The top byte is cast first because shifting it by 24 as an int
    // could reach the sign bit.
    uint32_t n = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<uint32_t>(head[3]) << 24);
    // Checked before allocating. The payload stays unread in the socket, so another ReadFrame on
    // it would take payload bytes for a length.
    if (n > kMaxFrame)
        return IoResult::kTooLarge;
    payload.assign(n, '\0');
    return n == 0 ? IoResult::kOk : ReadExact(fd, &payload[0], n, deadline);
}

// Polls without sleeping, so the thread can react without a wake-up delay, at the cost of
// processor time for up to awakeUs. It reads nothing and does not report whether data came; a poll
// error also ends the wait.
void AwaitReadableAwake(int fd, int awakeUs) {
    auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(awakeUs);
    pollfd ready{fd, POLLIN, 0};
    while (poll(&ready, 1, 0) == 0 && std::chrono::steady_clock::now() < until) {
        sched_yield();
    }
}

}  // namespace KesCefRelay
