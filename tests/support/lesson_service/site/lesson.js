// Shared by the sample lesson's pages. kesLog shows a line on the page, on
// the console, and sends it back to the lesson service, whose log is on the
// run's terminal: that is where a run shows what each participant's pages
// received. kesBridge calls a function of the client's page bridge when the
// page runs inside the client.
(function () {
    var params = new URLSearchParams(location.search);
    var who = params.get("who") || "unknown";
    var page = document.body.getAttribute("data-page") || "page";
    window.kesLesson = { who: who, page: page, params: params };
    window.kesLog = function (text) {
        console.log(page + ": " + text);
        var list = document.getElementById("log");
        if (list) {
            var item = document.createElement("li");
            item.textContent = text;
            list.appendChild(item);
        }
        try {
            fetch("/page-log?who=" + encodeURIComponent(who) + "&page=" + encodeURIComponent(page),
                  { method: "POST", body: String(text), keepalive: true });
        } catch (e) {
            console.log("page log not sent: " + e);
        }
    };
    window.kesText = function (value) {
        return typeof value === "string" ? value : JSON.stringify(value);
    };
    window.kesBridge = function (name, text) {
        var fn = window[name];
        if (typeof fn !== "function") {
            kesLog("no page bridge for " + name + " (not inside the client)");
            return false;
        }
        kesLog(name + " " + text);
        fn(text);
        return true;
    };
})();
