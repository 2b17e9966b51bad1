// The page functions over the real engine: the argument rules of every
// function, the frames that get them, and the client's call of the page's
// ListenClientCmd answered through the bridge. Messages arrive on the UI
// thread, in the live loop's idle step.
#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "CCEFV8HandlerEx.h"
#include "CefProcess.h"

using namespace browsertest;

namespace {

// One message that must reach the client: the function's name and the texts it carries. The order
// of these entries matters, because the test compares them with the received messages index by
// index.
struct Expected {
    std::string name;
    std::vector<std::string> texts;
};

// The rules of every page function applied to f(), f("a"), f("a","b") and
// f(5): the script that makes the calls and the messages that must arrive.
void ArgumentCases(std::string& script, std::vector<Expected>& expected) {
    // The cases come from the handler's own function table, so a page function added there is
    // tested without a change here, against the rule its entry states.
    CefRefPtr<CCEFV8HandlerEx> handler = new CCEFV8HandlerEx();
    const char* calls[] = {"()", "(\"a\")", "(\"a\", \"b\")", "(5)"};
    for (const CCEFV8HandlerEx::Function& f : handler->GetFunctions()) {
        if (!f.pageFunction)
            continue;
        std::string name = f.name.ToString();
        // Each call goes into the script, but only a call its rule accepts adds an expectation.
        // Under kOneValueNoElement the four calls give two messages, for f("a") and f(5), both
        // without texts; f() and f("a", "b") must send nothing.
        for (int k = 0; k < 4; ++k) {
            script += "results.push(" + name + calls[k] + ");\n";
            bool one = k == 1 || k == 3;
            // This rule is tested before the argument count matters, so all four calls are
            // expected to arrive, each without texts.
            if (f.rule == CCEFV8HandlerEx::kAnyNoElement) {
                expected.push_back({name, {}});
            } else if (one && f.rule == CCEFV8HandlerEx::kOneValueNoElement) {
                expected.push_back({name, {}});
            } else if (one) {
                // The remaining rules forward their single argument as text. The string "a"
                // arrives as it is, while the number 5 still sends a message but with an empty
                // text.
                expected.push_back({name, {k == 1 ? "a" : ""}});
            }
        }
    }
    // Two calls written out by hand, so their expected result does not depend on the table: one
    // value and three values both arrive without texts.
    script += "results.push(EndInstruction(\"x\"));\n";
    expected.push_back({"EndInstruction", {}});
    script += "results.push(ClientOpenCamera(1, 2, 3));\n";
    expected.push_back({"ClientOpenCamera", {}});
}

}  // namespace

TEST(Bridge, ArgumentRulesSendExactlyTheirMessagesIntoTheLiveLoop) {
    std::string calls;
    std::vector<Expected> expected;
    ArgumentCases(calls, expected);
    CPageServer server;
    // The name with a small j does not exist. Called bare it raises a ReferenceError, but as a
    // property of window it reads as undefined, and calling that raises a TypeError; thrown
    // therefore ends as "ReferenceError/TypeError".
    server.Page("/rules", "<html><body><script>\nvar results = [];\n" + calls + R"(
        var thrown = "none";
        try { jsCallNativeFun("a"); } catch (e) { thrown = e.name; }
        try { window.jsCallNativeFun("a"); } catch (e) { thrown += "/" + e.name; }
        var allUndefined = results.every(function (r) { return r === undefined; });
        ClientGoToLogin("end:" + thrown + ":" + allUndefined + ":" + typeof NotifyExcitation);
        </script></body></html>)");
    // The page makes this call last, so its message closes the expected sequence.
    expected.push_back({"ClientGoToLogin", {}});

    CTestHost host(1033, 1920, 1080, false);
    ASSERT_TRUE(InitCef());
    CProbeLoop loop;
    CefRefPtr<CRecordingClient> client = new CRecordingClient(&loop);
    CefRefPtr<CefBrowser> browser = OpenBrowser(client.get(), server.Url("/rules"));
    ASSERT_NE(browser, nullptr);
    // A surplus message cannot slip through by ending the wait early: it would shift the sequence,
    // and the last entry would no longer be ClientGoToLogin.
    ASSERT_TRUE(loop.RunUntil([&] { return client->received.size() >= expected.size(); }, 30000));

    ASSERT_EQ(client->received.size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(client->received[k].name, expected[k].name);
        EXPECT_EQ(client->received[k].texts, expected[k].texts);
        EXPECT_TRUE(client->received[k].onUiThread);
        EXPECT_TRUE(client->received[k].inIdleStep);
    }
    // The sentinel's own argument is not forwarded; read the outcome from the
    // page instead.
    browser->GetMainFrame()->ExecuteJavaScript(
        "JsCallNativeFun(\"end:\" + thrown + \":\" + allUndefined + \":\" + typeof NotifyExcitation)", "", 0);
    // JsCallNativeFun may already have texts from the argument cases, so the count must also grow
    // past the expected messages before back() is the new one.
    ASSERT_TRUE(loop.RunUntil(
        [&] {
            return !client->TextsOf("JsCallNativeFun").empty() && client->received.size() > expected.size();
        },
        10000));
    EXPECT_EQ(client->received.back().texts,
              std::vector<std::string>{"end:ReferenceError/TypeError:true:function"});

    browser->GetHost()->CloseBrowser(true);
    EXPECT_TRUE(ShutdownLeavesNothing());
}

TEST(Bridge, OnlyFramesOfThePagesOriginGetTheFunctions) {
    CPageServer server;
    // The same page is served to both frames and reports by the way open to it: directly if it has
    // the functions, otherwise by postMessage, which works across origins where reaching into the
    // parent raises a SecurityError.
    server.Page("/child", R"(<html><body><script>
        if (typeof JsCallNativeFun === "function") {
            JsCallNativeFun("child:" + location.host);
        } else {
            var parentCall = "none";
            try { parent.JsCallNativeFun("from cross"); parentCall = "called"; } catch (e) { parentCall = e.name; }
            parent.postMessage("cross:" + typeof JsCallNativeFun + ":" + typeof OpenBrowser + ":" + parentCall, "*");
        }
        </script></body></html>)");
    // The listener is registered ahead of the iframes, so no report from a frame can come before
    // it.
    server.Page("/frames",
                "<html><body><script>"
                "window.addEventListener('message', function (e) { JsCallNativeFun(e.data); });"
                "</script>"
                "<iframe src='" +
                    server.Url("/child") +
                    "'></iframe>"
                    "<iframe src='" +
                    server.Url("/child", "localhost") +
                    "'></iframe>"
                    "</body></html>");
    ASSERT_TRUE(InitCef());
    CProbeLoop loop;
    CefRefPtr<CRecordingClient> client = new CRecordingClient(&loop);
    CefRefPtr<CefBrowser> browser = OpenBrowser(client.get(), server.Url("/frames"));
    ASSERT_NE(browser, nullptr);
    std::string sameHost = server.Url("").substr(7);
    // The frames may report in either order, so the texts are looked up rather than indexed.
    ASSERT_TRUE(loop.RunUntil([&] { return client->TextsOf("JsCallNativeFun").size() >= 2; }, 30000));
    EXPECT_TRUE(client->Has("JsCallNativeFun", "child:" + sameHost));
    EXPECT_TRUE(client->Has("JsCallNativeFun", "cross:undefined:undefined:SecurityError"));
    EXPECT_EQ(client->TextsOf("JsCallNativeFun").size(), 2u);
    browser->GetHost()->CloseBrowser(true);
    ShutdownCef();
}

TEST(Bridge, TheClientsCallOfListenClientCmdIsAnsweredThroughTheBridge) {
    CPageServer server;
    // OnTokenFailed is called at the end of the script, so its message tells the test that
    // ListenClientCmd is defined.
    server.Page("/listen", R"(<html><body><script>
        function ListenClientCmd(text) {
            var cmd = JSON.parse(text);
            CallLiveClient(JSON.stringify({heard: cmd.msg, text: cmd.data.text}));
        }
        document.title = "ready";
        OnTokenFailed(0);
        </script></body></html>)");
    ASSERT_TRUE(InitCef());
    CProbeLoop loop;
    CefRefPtr<CRecordingClient> client = new CRecordingClient(&loop);
    CefRefPtr<CefBrowser> browser = OpenBrowser(client.get(), server.Url("/listen"));
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(loop.RunUntil([&] { return !client->received.empty(); }, 30000));
    // A text of several megabytes passes whole.
    std::string text(4 * 1024 * 1024, 'k');
    // The text is 4,194,304 letters k, none needing an escape, so it can be pasted into JSON
    // within a quoted script string.
    browser->GetMainFrame()->ExecuteJavaScript(
        "ListenClientCmd('{\"msg\":\"closeWeb\",\"data\":{\"text\":\"" + text + "\"}}')",
        server.Url("/listen"), 0);
    ASSERT_TRUE(loop.RunUntil([&] { return !client->TextsOf("CallLiveClient").empty(); }, 30000));
    // JSON.stringify keeps the order in which the keys were written, so the whole answer can be
    // compared as one string.
    EXPECT_EQ(client->TextsOf("CallLiveClient")[0], "{\"heard\":\"closeWeb\",\"text\":\"" + text + "\"}");
    browser->GetHost()->CloseBrowser(true);
    EXPECT_TRUE(ShutdownLeavesNothing());
}
