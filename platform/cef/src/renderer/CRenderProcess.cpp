// The render sub-process: "<program> --type=renderer --kes-cef-channel=<fd>",
// started by the extension module in an engine web process. It runs the
// application's render-process handler for each frame context and page call
// that the extension relays, until the channel closes.
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <map>

#include "../common/CefCommandLineAccess.h"
#include "Loglane.h"
#include "RelayWire.h"
#include "cef_app.h"

using namespace KesCefRelay;

namespace {

// Messages that SendProcessMessage queues during one relayed request; they go
// back with its answer.
std::vector<Message>* g_outbox = nullptr;

// Only null, booleans, numbers and strings cross with their value. A null reference, or another
// kind such as a function, goes back as a default Value.
Value ToWire(const CefRefPtr<CefV8Value>& v) {
    Value out;
    if (v == nullptr)
        return out;
    switch (v->GetKind()) {
        case CefV8Value::kNull:
            out.kind = Value::kNull;
            break;
        case CefV8Value::kBool:
            out.kind = Value::kBool;
            out.b = v->GetBoolValue();
            break;
        case CefV8Value::kInt:
            out.kind = Value::kInt;
            out.i = v->GetIntValue();
            break;
        case CefV8Value::kDouble:
            out.kind = Value::kDouble;
            out.d = v->GetDoubleValue();
            break;
        case CefV8Value::kString:
            out.kind = Value::kString;
            out.s = v->GetStringValue().ToString();
            break;
        default:
            break;
    }
    return out;
}

CefRefPtr<CefV8Value> FromWire(const Value& v) {
    switch (v.kind) {
        case Value::kNull:
            return CefV8Value::CreateNull();
        case Value::kBool:
            return CefV8Value::CreateBool(v.b);
        case Value::kInt:
            return CefV8Value::CreateInt(v.i);
        case Value::kDouble:
            return CefV8Value::CreateDouble(v.d);
        case Value::kString:
            return CefV8Value::CreateString(v.s);
        // Only the fact that it is an object arrives here: the handler gets a fresh empty object
        // with none of the page object's properties.
        case Value::kObject:
            return CefV8Value::CreateObject();
        default:
            return CefV8Value::CreateUndefined();
    }
}

class CRendererBrowser;

// A short-lived view of one page frame, made anew for each context and for each GetMainFrame call.
// Two objects can therefore stand for the same frame, so compare GetIdentifier and not pointers.
class CRendererFrame : public CefFrame {
public:
    CRendererFrame(CRendererBrowser* browser, int64_t id, bool isMain, const std::string& url)
        : m_browser(browser), m_id(id), m_isMain(isMain), m_url(url) {}
    bool IsValid() override { return true; }
    bool IsMain() override { return m_isMain; }
    int64_t GetIdentifier() override { return m_id; }
    CefString GetURL() override { return m_url; }
    CefRefPtr<CefBrowser> GetBrowser() override;
    // Page script runs only from the browser process in this layer.
    void ExecuteJavaScript(const CefString&, const CefString&, int) override {}
    void LoadURL(const CefString&) override {}

private:
    CRendererBrowser* m_browser;  // the browser outlives its frames' use
    int64_t m_id;
    bool m_isMain;
    std::string m_url;
    IMPLEMENT_REFCOUNTING(CRendererFrame);
};

// Stands in for one page of the web process, keyed by its page id. It answers only what a render
// handler needs here: GetHost is null, and loading calls do nothing.
class CRendererBrowser : public CefBrowser {
public:
    explicit CRendererBrowser(uint64_t pageId) : m_pageId(pageId) {}
    CefRefPtr<CefBrowserHost> GetHost() override { return nullptr; }
    int GetIdentifier() override { return static_cast<int>(m_pageId); }
    bool IsLoading() override { return false; }
    void Reload() override {}
    void StopLoad() override {}
    CefRefPtr<CefFrame> GetMainFrame() override {
        return new CRendererFrame(this, static_cast<int64_t>(m_mainFrameId), true, m_pageUrl);
    }
    // Queues the message in the reply being built instead of sending it, so true means queued and
    // not delivered. It works only while OnContext or OnCall has set g_outbox; from
    // OnWebKitInitialized, for instance, it returns false.
    bool SendProcessMessage(CefProcessId target, CefRefPtr<CefProcessMessage> message) override {
        if (target != PID_BROWSER || message == nullptr || g_outbox == nullptr) {
            return false;
        }
        Message m;
        m.name = message->GetName().ToString();
        CefRefPtr<CefListValue> args = message->GetArgumentList();
        for (size_t k = 0; k < args->GetSize(); ++k) {
            Value v;
            switch (args->GetType(k)) {
                case VTYPE_BOOL:
                    v.kind = Value::kBool;
                    v.b = args->GetBool(k);
                    break;
                case VTYPE_INT:
                    v.kind = Value::kInt;
                    v.i = args->GetInt(k);
                    break;
                case VTYPE_DOUBLE:
                    v.kind = Value::kDouble;
                    v.d = args->GetDouble(k);
                    break;
                case VTYPE_STRING:
                    v.kind = Value::kString;
                    v.s = args->GetString(k).ToString();
                    break;
                default:
                    // A list or another type without a wire form becomes null instead of being
                    // skipped, which keeps later arguments at their index: (true, list, 7) arrives
                    // as (true, null, 7).
                    v.kind = Value::kNull;
                    break;
            }
            m.args.push_back(std::move(v));
        }
        g_outbox->push_back(std::move(m));
        return true;
    }
    void SetPage(const std::string& url, uint64_t mainFrameId) {
        m_pageUrl = url;
        // A context of a sub-frame passes 0 and leaves the known main frame id alone. Until a main
        // frame's context has been relayed, GetMainFrame reports id 0.
        if (mainFrameId != 0)
            m_mainFrameId = mainFrameId;
    }

private:
    uint64_t m_pageId;
    uint64_t m_mainFrameId = 0;
    std::string m_pageUrl;
    IMPLEMENT_REFCOUNTING(CRendererBrowser);
};

CefRefPtr<CefBrowser> CRendererFrame::GetBrowser() {
    return m_browser;
}

// State kept between requests for as long as the channel is served. The browsers map holds the
// references behind the plain browser pointers in the frames, so an entry must not be dropped
// while such a frame is in use.
struct Served {
    std::map<uint64_t, CefRefPtr<CRendererBrowser>> browsers;
    // The live context of each frame (a navigation replaces it).
    std::map<std::pair<uint64_t, uint64_t>, CefRefPtr<CefV8Context>> contexts;
};

// Builds the context for a frame, lets the application fill its global object, and answers with
// the functions found there and the messages queued meanwhile. A later OnCall finds the context
// under the same pair of page id and frame id.
std::string OnContext(Served& served, CefRefPtr<CefRenderProcessHandler> handler, const ContextFrame& f) {
    CefRefPtr<CRendererBrowser>& browser = served.browsers[f.pageId];
    if (browser == nullptr)
        browser = new CRendererBrowser(f.pageId);
    // Done before the handler runs, so that GetMainFrame called inside its callbacks already gives
    // the new address and id.
    browser->SetPage(f.pageUrl, f.isMain ? f.frameId : 0);
    CefRefPtr<CefFrame> frame =
        new CRendererFrame(browser.get(), static_cast<int64_t>(f.frameId), f.isMain, f.frameUrl);
    CefRefPtr<CefV8Context> context = new CefV8Context(browser.get(), frame);
    auto key = std::make_pair(f.pageId, f.frameId);
    auto old = served.contexts.find(key);
    ContextReply reply;
    g_outbox = &reply.messages;
    if (handler != nullptr) {
        // The replaced context is released before the new one is announced, so the application can
        // drop what it kept for the old page first. Messages from both callbacks travel in this
        // one reply.
        if (old != served.contexts.end()) {
            old->second->Enter();
            handler->OnContextReleased(browser.get(), frame, old->second);
            old->second->Exit();
        }
        context->Enter();
        handler->OnContextCreated(browser.get(), frame, context);
        context->Exit();
    }
    // The outbox points into the local reply, so it must be cleared before this function returns;
    // a later SendProcessMessage would otherwise write to a dead object.
    g_outbox = nullptr;
    served.contexts[key] = context;
    // Collected after OnContextCreated, so functions the handler has just added are included.
    // Globals that are not functions are left out of the list.
    std::vector<CefString> keys;
    context->GetGlobal()->GetKeys(keys);
    for (const CefString& name : keys) {
        if (context->GetGlobal()->GetValue(name)->IsFunction()) {
            reply.functions.push_back(name.ToString());
        }
    }
    return EncodeContextReply(reply);
}

// Runs one page function in the frame's stored context. An unknown frame, a missing name or a
// function without a handler gets the default reply rather than none, because the channel expects
// an answer to each call.
std::string OnCall(Served& served, const CallFrame& f) {
    CallReply reply;
    auto it = served.contexts.find(std::make_pair(f.pageId, f.frameId));
    if (it == served.contexts.end()) {
        return EncodeCallReply(reply);
    }
    CefRefPtr<CefV8Context> context = it->second;
    CefRefPtr<CefV8Value> function = context->GetGlobal()->GetValue(f.name);
    if (function == nullptr || !function->IsFunction() || function->GetFunctionHandler() == nullptr) {
        return EncodeCallReply(reply);
    }
    CefV8ValueList args;
    for (const Value& v : f.args)
        args.push_back(FromWire(v));
    CefRefPtr<CefV8Value> retval;
    CefString exception;
    g_outbox = &reply.messages;
    context->Enter();
    reply.handled = function->GetFunctionHandler()->Execute(function->GetFunctionName(), context->GetGlobal(),
                                                            args, retval, exception);
    context->Exit();
    g_outbox = nullptr;
    // The result and the exception text are copied only when the handler took the call. Messages
    // it queued stay in the reply either way.
    if (reply.handled) {
        reply.retval = ToWire(retval);
        reply.hasException = !exception.empty();
        reply.exception = exception.ToString();
    }
    return EncodeCallReply(reply);
}

// After a wake frame (the page runs script that the browser process sent,
// which often calls a page function at once) this process stays awake a
// little for the call, so that the call does not wait for it to wake again.
// Only on another processor than the web process's thread: woken onto that
// thread's own processor, waiting awake takes it from the script (yielding
// does not reliably hand it back), while sleeping there costs the call only
// a switch on the spot.
void AwaitRequestAwake(int fd, int senderCpu) {
    if (senderCpu >= 0 && sched_getcpu() == senderCpu)
        return;
    KesCefRelay::AwaitReadableAwake(fd, 300);
}

// Serves one request at a time on this thread, so a handler that blocks holds up every page that
// shares the channel. A closed channel, a malformed or unknown frame, or a failed write ends the
// loop, and the process then exits through CefExecuteProcess with 0.
int ServeChannel(int fd, CefRefPtr<CefApp> app) {
    CefRefPtr<CefRenderProcessHandler> handler = app != nullptr ? app->GetRenderProcessHandler() : nullptr;
    if (handler != nullptr)
        handler->OnWebKitInitialized();
    Served served;
    for (;;) {
        std::string request;
        IoResult rc = ReadFrame(fd, request, -1);
        if (rc == IoResult::kClosed)
            break;
        if (rc != IoResult::kOk) {
            Loglane::ErrorLog("CefExecuteProcess: render channel read failed");
            break;
        }
        // A wake frame is a hint without an answer. Writing one would put the replies out of step
        // with the context and call frames that wait for them.
        if (PayloadType(request) == kWake) {
            int senderCpu = -1;
            if (!DecodeWake(request, senderCpu)) {
                Loglane::ErrorLog("CefExecuteProcess: malformed wake frame");
                break;
            }
            AwaitRequestAwake(fd, senderCpu);
            continue;
        }
        std::string answer;
        if (PayloadType(request) == kContext) {
            ContextFrame f;
            if (!DecodeContext(request, f)) {
                Loglane::ErrorLog("CefExecuteProcess: malformed context frame");
                break;
            }
            answer = OnContext(served, handler, f);
        } else if (PayloadType(request) == kCall) {
            CallFrame f;
            if (!DecodeCall(request, f)) {
                Loglane::ErrorLog("CefExecuteProcess: malformed call frame");
                break;
            }
            answer = OnCall(served, f);
        } else {
            Loglane::ErrorLog("CefExecuteProcess: unknown frame type %u", PayloadType(request));
            break;
        }
        if (WriteFrame(fd, answer) != IoResult::kOk)
            break;
    }
    close(fd);
    return 0;
}

}  // namespace

// Decides from the arguments which role this process has. Without a --type argument it returns -1,
// which tells the program to go on as the browser process; with one it returns 0 or more, and the
// program should exit.
int CefExecuteProcess(const CefMainArgs& args, CefRefPtr<CefApp> application, void*) {
    std::string type;
    bool hasType = false;
    int channel = -1;
    for (const std::string& a : args.argv) {
        if (a.compare(0, 7, "--type=") == 0) {
            hasType = true;
            type = a.substr(7);
        } else if (a.compare(0, 18, "--kes-cef-channel=") == 0) {
            char* end = nullptr;
            long fd = strtol(a.c_str() + 18, &end, 10);
            // The whole text must be a number above the standard streams 0 to 2. "7" gives channel
            // 7, while "7x", "2" and an empty text leave it at -1.
            if (end != nullptr && *end == '\0' && fd > 2 && fd < 65536)
                channel = static_cast<int>(fd);
        }
    }
    if (!hasType) {
        return -1;
    }
    // Other sub-process types have no work here, so they end at once, before the application's
    // command line hook is called.
    if (type != "renderer") {
        return 0;
    }
    CefRefPtr<CefCommandLine> commandLine = CefCommandLineAccess::ForArgs(args);
    if (application != nullptr) {
        application->OnBeforeCommandLineProcessing("renderer", commandLine);
    }
    if (channel < 0) {
        Loglane::ErrorLog("CefExecuteProcess: render sub-process without a channel");
        return 0;
    }
    return ServeChannel(channel, application);
}
