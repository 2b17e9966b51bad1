// The relay between the engine's web process (the extension module) and the
// render sub-process: length-prefixed frames over a socket pair. Built twice:
// into the extension (no sanitizers, no program code) and into the browser
// layer, so it depends on nothing but the C++ library and the system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace KesCefRelay {

// A frame never exceeds this; texts of several megabytes pass whole.
constexpr uint32_t kMaxFrame = 64u * 1024u * 1024u;

enum FrameType : uint8_t {
    kContext = 1,       // web process -> renderer: a new frame context
    kContextReply = 2,  // renderer -> web process: the functions to add
    kCall = 3,          // web process -> renderer: a page's call
    kCallReply = 4,     // renderer -> web process: result, exception, messages
    kWake = 5,          // web process -> renderer: a call may follow soon; no answer
};

struct Value {
    enum Kind : uint8_t { kUndefined = 0, kNull, kBool, kInt, kDouble, kString, kObject };
    Kind kind = kUndefined;
    bool b = false;
    int32_t i = 0;
    double d = 0;
    std::string s;
};

struct Message {
    std::string name;
    std::vector<Value> args;
};

struct ContextFrame {
    uint64_t pageId = 0;
    uint64_t frameId = 0;
    bool isMain = false;
    std::string frameUrl;
    std::string pageUrl;
};

struct ContextReply {
    std::vector<std::string> functions;
    std::vector<Message> messages;
};

struct CallFrame {
    uint64_t pageId = 0;
    uint64_t frameId = 0;
    std::string name;
    std::vector<Value> args;
};

struct CallReply {
    bool handled = false;
    Value retval;
    bool hasException = false;
    std::string exception;
    std::vector<Message> messages;
};

// Builds and reads payloads (the part after the length).
class Writer {
public:
    explicit Writer(FrameType type) { U8(type); }
    void U8(uint8_t v) { m_data.push_back(static_cast<char>(v)); }
    void U32(uint32_t v);
    void U64(uint64_t v);
    void Str(const std::string& s);
    void Val(const Value& v);
    void Msg(const Message& m);
    const std::string& Data() const { return m_data; }

private:
    std::string m_data;
};

class Reader {
public:
    explicit Reader(const std::string& data) : m_data(data) {}
    bool U8(uint8_t& v);
    bool U32(uint32_t& v);
    bool U64(uint64_t& v);
    bool Str(std::string& s);
    bool Val(Value& v);
    bool Msg(Message& m);
    bool AtEnd() const { return m_pos == m_data.size(); }

private:
    const std::string& m_data;
    size_t m_pos = 0;
};

std::string EncodeContext(const ContextFrame& f);
std::string EncodeContextReply(const ContextReply& r);
std::string EncodeCall(const CallFrame& f);
std::string EncodeCallReply(const CallReply& r);
// A wake frame names the processor that the web process's thread sent it
// from (-1: unknown). The sub-process waits awake for the call only on
// another processor: on the same one, waiting awake would hold that thread
// off the very script that is to make the call.
std::string EncodeWake(int cpu);
// Each checks the type byte, every length, and that nothing is left over.
bool DecodeContext(const std::string& payload, ContextFrame& f);
bool DecodeContextReply(const std::string& payload, ContextReply& r);
bool DecodeCall(const std::string& payload, CallFrame& f);
bool DecodeCallReply(const std::string& payload, CallReply& r);
// A wake frame without a processor (the type byte alone) gives -1.
bool DecodeWake(const std::string& payload, int& cpu);
uint8_t PayloadType(const std::string& payload);

enum class IoResult { kOk, kClosed, kTimeout, kTooLarge, kError };

// Writes one frame whole (retries short writes; no SIGPIPE).
IoResult WriteFrame(int fd, const std::string& payload);
// Reads one frame; timeoutMs < 0 waits without bound, otherwise the whole
// frame must arrive within it.
IoResult ReadFrame(int fd, std::string& payload, int timeoutMs);
// Waits awake, yielding the processor, until `fd` is readable or `awakeUs`
// have gone by: a frame expected within tens of microseconds is read
// without the wake-up of a sleeping thread, which on a busy machine takes
// longer. The waiting side yields, since the other side may need this
// processor to get to its frame.
void AwaitReadableAwake(int fd, int awakeUs);

}  // namespace KesCefRelay
