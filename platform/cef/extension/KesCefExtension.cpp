// The engine web process's end of the render relay. The engine loads this
// module into each of its web processes; it starts the program's render
// sub-process on an inherited socket pair and hands it, synchronously, every
// new frame context and every call of a page function that the sub-process
// asked for. All pages of the program share one web process, so a
// sub-process that failed is replaced for the frames that come after it. It holds no program code and is
// built without the sanitizers: the web process that loads it has no sanitizer runtime.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <string>

#include "RelayWire.h"

using namespace KesCefRelay;

namespace {

WebKitWebExtension* g_extension = nullptr;
int g_channel = -1;
int g_timeoutMs = 5000;
std::string g_program;
// Which sub-process served a frame's functions: those of one that failed
// answer undefined, as the pages that saw it fail do.
unsigned g_generation = 0;
// The first answer also waits for the sub-process to start, which for a
// program built with the sanitizers on a busy machine takes seconds: were
// it timed like the others, the page's first script would find no page
// functions.
constexpr int kStartTimeoutMs = 30000;
bool g_answered = false;
// A wake frame sent that no request has followed yet: at most one is ever
// in the channel, so a sub-process that stopped reading cannot fill it.
bool g_wakeSent = false;
std::set<uint64_t> g_pagesOff;

struct FunctionData {
    uint64_t pageId;
    uint64_t frameId;
    std::string name;
    unsigned generation;
};

void OnChildExit(GPid pid, gint, gpointer) {
    g_spawn_close_pid(pid);
}

// Starts the program's render sub-process; false when it could not.
bool StartSubProcess() {
    if (g_program.empty())
        return false;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        return false;
    }
    std::string channelArg = "--kes-cef-channel=" + std::to_string(pair[1]);
    std::string path = g_program;
    char* argv[] = {&path[0], const_cast<char*>("--type=renderer"), &channelArg[0], nullptr};
    pid_t pid = fork();
    if (pid == 0) {
        // Only the sub-process's end crosses exec.
        fcntl(pair[1], F_SETFD, 0);
        execv(argv[0], argv);
        _exit(127);
    }
    close(pair[1]);
    if (pid < 0) {
        close(pair[0]);
        return false;
    }
    g_channel = pair[0];
    ++g_generation;
    g_answered = false;
    g_wakeSent = false;
    g_child_watch_add(pid, OnChildExit, nullptr);
    return true;
}

void SendToView(WebKitWebPage* page, const std::string& name, GVariant* parameters) {
    if (page == nullptr) {
        if (parameters != nullptr)
            g_variant_unref(g_variant_ref_sink(parameters));
        return;
    }
    WebKitUserMessage* message = webkit_user_message_new(name.c_str(), parameters);
    webkit_web_page_send_message_to_view(page, message, nullptr, nullptr, nullptr);
}

// The browser process logs what the relay reports (this module has no log).
void Log(WebKitWebPage* page, const std::string& text) {
    SendToView(page, "kes-cef-log", g_variant_new_string(text.c_str()));
}

GVariant* ToVariant(const Value& v) {
    switch (v.kind) {
        case Value::kBool:
            return g_variant_new_boolean(v.b);
        case Value::kInt:
            return g_variant_new_int32(v.i);
        case Value::kDouble:
            return g_variant_new_double(v.d);
        case Value::kString:
            return g_variant_new_string(v.s.c_str());
        default:
            return g_variant_new_maybe(G_VARIANT_TYPE_STRING, nullptr);
    }
}

void SendMessages(WebKitWebPage* page, const std::vector<Message>& messages) {
    for (const Message& m : messages) {
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("av"));
        for (const Value& v : m.args) {
            g_variant_builder_add(&builder, "v", ToVariant(v));
        }
        SendToView(page, m.name, g_variant_builder_end(&builder));
    }
}

// A relay that failed once is out of step with the sub-process: it is closed
// and the page's functions answer undefined from then on.
void TurnOff(WebKitWebPage* page, uint64_t pageId, const char* what) {
    if (g_pagesOff.insert(pageId).second) {
        Log(page, std::string("render relay: ") + what + "; page functions of this page are off");
    }
    if (g_channel >= 0) {
        close(g_channel);
        g_channel = -1;
    }
}

const char* Describe(IoResult rc) {
    switch (rc) {
        case IoResult::kClosed:
            return "the render sub-process has gone";
        case IoResult::kTimeout:
            return "the render sub-process did not answer in time";
        case IoResult::kTooLarge:
            return "the render sub-process sent an oversized frame";
        default:
            return "the render channel failed";
    }
}

// The sub-process answers within tens of microseconds: this thread waits
// for it awake that long, which spares the wake-up of a sleeping thread (on
// a busy machine longer than the answer), then sleeps in the read's poll.
void AwaitAnswerAwake(int fd) {
    KesCefRelay::AwaitReadableAwake(fd, 150);
}

// Script that the browser process runs often calls a page function at once
// (a command to the page that the page answers): the sleeping sub-process
// is woken now, so that its wake-up overlaps the script's start rather than
// adding to the call. The frame names this thread's processor: the
// sub-process woken onto it goes back to sleep at once, and the script runs
// on. A failure here shows at the call.
void WakeSubProcess() {
    if (g_channel < 0 || !g_answered || g_wakeSent) {
        return;
    }
    g_wakeSent = WriteFrame(g_channel, EncodeWake(sched_getcpu())) == IoResult::kOk;
}

// One request and its answer; false after turning the page's bridge off.
bool Exchange(WebKitWebPage* page, uint64_t pageId, const std::string& request, std::string& answer) {
    if (g_channel < 0) {
        TurnOff(page, pageId, "no render sub-process");
        return false;
    }
    g_wakeSent = false;
    IoResult rc = WriteFrame(g_channel, request);
    if (rc == IoResult::kOk && g_answered) {
        AwaitAnswerAwake(g_channel);
    }
    if (rc == IoResult::kOk) {
        rc = ReadFrame(g_channel, answer, g_answered ? g_timeoutMs : std::max(g_timeoutMs, kStartTimeoutMs));
    }
    if (rc != IoResult::kOk) {
        TurnOff(page, pageId, Describe(rc));
        return false;
    }
    g_answered = true;
    return true;
}

Value FromJs(JSCValue* v) {
    Value out;
    if (jsc_value_is_undefined(v)) {
        out.kind = Value::kUndefined;
    } else if (jsc_value_is_null(v)) {
        out.kind = Value::kNull;
    } else if (jsc_value_is_boolean(v)) {
        out.kind = Value::kBool;
        out.b = jsc_value_to_boolean(v);
    } else if (jsc_value_is_number(v)) {
        double d = jsc_value_to_double(v);
        if (std::floor(d) == d && d >= -2147483648.0 && d <= 2147483647.0 && !(d == 0 && std::signbit(d))) {
            out.kind = Value::kInt;
            out.i = static_cast<int32_t>(d);
        } else {
            out.kind = Value::kDouble;
            out.d = d;
        }
    } else if (jsc_value_is_string(v)) {
        out.kind = Value::kString;
        char* s = jsc_value_to_string(v);
        out.s = s != nullptr ? s : "";
        g_free(s);
    } else {
        out.kind = Value::kObject;
    }
    return out;
}

JSCValue* ToJs(JSCContext* context, const Value& v) {
    switch (v.kind) {
        case Value::kNull:
            return jsc_value_new_null(context);
        case Value::kBool:
            return jsc_value_new_boolean(context, v.b);
        case Value::kInt:
            return jsc_value_new_number(context, v.i);
        case Value::kDouble:
            return jsc_value_new_number(context, v.d);
        case Value::kString:
            return jsc_value_new_string(context, v.s.c_str());
        default:
            return jsc_value_new_undefined(context);
    }
}

JSCValue* OnCall(GPtrArray* args, gpointer userData) {
    FunctionData* data = static_cast<FunctionData*>(userData);
    JSCContext* context = jsc_context_get_current();
    WebKitWebPage* page = webkit_web_extension_get_page(g_extension, data->pageId);
    if (g_pagesOff.count(data->pageId) != 0) {
        return jsc_value_new_undefined(context);
    }
    if (data->generation != g_generation) {
        TurnOff(page, data->pageId, "the render sub-process that served this page has gone");
        return jsc_value_new_undefined(context);
    }
    CallFrame call;
    call.pageId = data->pageId;
    call.frameId = data->frameId;
    call.name = data->name;
    for (guint k = 0; args != nullptr && k < args->len; ++k) {
        call.args.push_back(FromJs(static_cast<JSCValue*>(g_ptr_array_index(args, k))));
    }
    std::string answer;
    if (!Exchange(page, data->pageId, EncodeCall(call), answer)) {
        return jsc_value_new_undefined(context);
    }
    CallReply reply;
    if (!DecodeCallReply(answer, reply)) {
        TurnOff(page, data->pageId, "the render sub-process sent a malformed answer");
        return jsc_value_new_undefined(context);
    }
    SendMessages(page, reply.messages);
    if (reply.hasException) {
        jsc_context_throw(context, reply.exception.c_str());
        return jsc_value_new_undefined(context);
    }
    return ToJs(context, reply.retval);
}

void FreeFunctionData(gpointer data) {
    delete static_cast<FunctionData*>(data);
}

void OnWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
    uint64_t pageId = webkit_web_page_get_id(page);
    if (webkit_frame_is_main_frame(frame)) {
        // A new document of the page: the relay that failed the one before
        // it does not keep this one's functions off (a page loaded again
        // after a late or failed sub-process gets them from a new one).
        g_pagesOff.erase(pageId);
    }
    if (g_pagesOff.count(pageId) != 0) {
        return;
    }
    if (g_channel < 0) {
        // The sub-process failed for an earlier page: this frame gets a new one.
        StartSubProcess();
    }
    ContextFrame context;
    context.pageId = pageId;
    context.frameId = webkit_frame_get_id(frame);
    context.isMain = webkit_frame_is_main_frame(frame);
    const char* frameUrl = webkit_frame_get_uri(frame);
    const char* pageUrl = webkit_web_page_get_uri(page);
    context.frameUrl = frameUrl != nullptr ? frameUrl : "";
    context.pageUrl = pageUrl != nullptr ? pageUrl : "";
    std::string answer;
    if (!Exchange(page, pageId, EncodeContext(context), answer)) {
        return;
    }
    ContextReply reply;
    if (!DecodeContextReply(answer, reply)) {
        TurnOff(page, pageId, "the render sub-process sent a malformed answer");
        return;
    }
    SendMessages(page, reply.messages);
    JSCContext* js = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* global = jsc_context_get_global_object(js);
    for (const std::string& name : reply.functions) {
        FunctionData* data = new FunctionData{pageId, context.frameId, name, g_generation};
        JSCValue* function = jsc_value_new_function_variadic(js, name.c_str(), G_CALLBACK(OnCall), data,
                                                             FreeFunctionData, JSC_TYPE_VALUE);
        jsc_value_object_set_property(global, name.c_str(), function);
        g_object_unref(function);
    }
    g_object_unref(global);
    g_object_unref(js);
}

// Script that the browser process runs in the page's main frame. It runs
// here, in the page's own process, so the browser process holds no script
// engine objects.
gboolean OnPageMessage(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (g_strcmp0(webkit_user_message_get_name(message), "kes-cef-execute") != 0) {
        return FALSE;
    }
    GVariant* parameters = webkit_user_message_get_parameters(message);
    if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssi)"))) {
        return TRUE;
    }
    const char* code = nullptr;
    const char* url = nullptr;
    gint32 line = 0;
    g_variant_get(parameters, "(&s&si)", &code, &url, &line);
    WakeSubProcess();
    // Still the way to reach a page's main frame from a web extension.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitFrame* frame = webkit_web_page_get_main_frame(page);
    G_GNUC_END_IGNORE_DEPRECATIONS
    JSCContext* js = webkit_frame_get_js_context(frame);
    JSCValue* result = jsc_context_evaluate_with_source_uri(js, code, -1, *url != '\0' ? url : nullptr,
                                                            static_cast<guint>(line > 0 ? line : 1));
    if (result != nullptr)
        g_object_unref(result);
    jsc_context_clear_exception(js);
    g_object_unref(js);
    return TRUE;
}

void OnPageCreated(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(OnPageMessage), nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               GVariant* userData) {
    g_extension = extension;
    const char* program = nullptr;
    gint32 timeoutMs = 5000;
    if (userData != nullptr && g_variant_is_of_type(userData, G_VARIANT_TYPE("(si)"))) {
        g_variant_get(userData, "(&si)", &program, &timeoutMs);
    }
    if (timeoutMs > 0) {
        g_timeoutMs = timeoutMs;
    }
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(OnWindowObjectCleared), nullptr);
    g_signal_connect(extension, "page-created", G_CALLBACK(OnPageCreated), nullptr);
    g_program = program != nullptr ? program : "";
    StartSubProcess();
}
