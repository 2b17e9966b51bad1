#include "ClientAppEx.h"

#include <algorithm>
#include <cstdio>

#include "IBrowserProcessHost.h"
#include "Loglane.h"

namespace {
// 1366 x 768: screens up to this size get a forced scale factor.
constexpr int64_t kSmallScreenPixels = 1049088;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return text;
}
}  // namespace

ClientAppEx::ClientAppEx() : m_handler(new CCEFV8HandlerEx()) {}

ClientAppEx::~ClientAppEx() = default;

void ClientAppEx::OnBeforeCommandLineProcessing(const CefString& process_type,
                                                CefRefPtr<CefCommandLine> command_line) {
    if (!process_type.empty() || command_line == nullptr) {
        return;
    }
    command_line->AppendSwitchWithValue("enable-webgl", "1");
    command_line->AppendSwitchWithValue("ignore-gpu-blacklist", "1");
    command_line->AppendSwitchWithValue("enable-media-stream", "1");
    command_line->AppendSwitchWithValue("enable-speech-input", "1");
    KESTRIN::IBrowserProcessHost* host = KESTRIN::GetBrowserProcessHost();
    if (host != nullptr && !host->IsLogicalScreenLargerThan(kSmallScreenPixels)) {
        double factor = host->GetFitScaleFactor(kSmallScreenPixels);
        if (factor < 1.0) {
            factor = 1.0;
        }
        char text[64];
        snprintf(text, sizeof(text), "%f", factor);
        command_line->AppendSwitchWithValue("--force-device-scale-factor", text);
        Loglane::InfoLog("******** --force-device-scale-factor value:%s ********", text);
    }
    if (host != nullptr && host->IsWebglCompatible()) {
        command_line->AppendSwitchWithValue("--use-gl", "swiftshader");
    }
}

std::string ClientAppEx::OriginOf(const std::string& url) {
    size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0) {
        return std::string();
    }
    std::string scheme = Lower(url.substr(0, colon));
    size_t start = colon + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        authority.erase(0, at + 1);
    }
    authority = Lower(authority);
    // The scheme's own port is the same origin as no port.
    if ((scheme == "http" && authority.size() > 3 &&
         authority.compare(authority.size() - 3, 3, ":80") == 0) ||
        (scheme == "https" && authority.size() > 4 &&
         authority.compare(authority.size() - 4, 4, ":443") == 0)) {
        authority.erase(authority.rfind(':'));
    }
    if (authority.empty()) {
        return std::string();
    }
    return scheme + "://" + authority;
}

void ClientAppEx::OnContextCreated(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                   CefRefPtr<CefV8Context> context) {
    if (frame == nullptr || context == nullptr) {
        return;
    }
    // Only the page's own frames may end the lesson or post URLs: the main
    // frame and sub-frames of the main frame's origin. A third-party frame
    // gets no function.
    if (!frame->IsMain()) {
        std::string mainOrigin = browser != nullptr && browser->GetMainFrame() != nullptr
                                     ? OriginOf(browser->GetMainFrame()->GetURL())
                                     : "";
        if (mainOrigin.empty() || OriginOf(frame->GetURL()) != mainOrigin) {
            return;
        }
    }
    CefRefPtr<CefV8Value> object = context->GetGlobal();
    for (const CCEFV8HandlerEx::Function& f : m_handler->GetFunctions()) {
        if (f.pageFunction) {
            object->SetValue(f.name, CefV8Value::CreateFunction(f.name, m_handler.get()),
                             V8_PROPERTY_ATTRIBUTE_NONE);
        }
    }
}
