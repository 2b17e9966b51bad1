/*
 * Answers the HTTP requests of a sample lesson from fixed tables and freshly drawn credentials,
 * and writes the broker accounts and session lines that match those credentials. The constructor
 * seeds the participants, `Register` binds paths to handlers, and `_Route` finds the caller before
 * a handler runs. Handlers build a cJSON tree and return it printed in a Reply. The participants
 * are only read after construction, while the base address, the gift counts and the award counter
 * change under `m_stateLock`. Many answers hold addresses made from the base address, so
 * `SetBaseUrl` has to come before the requests that need them.
 */
#include "CLessonService.h"
#include "LessonServiceJson.h"

#include <cJSON.h>
#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>

namespace kestest {

namespace {

using JsonPtr = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// A fresh credential: 16 random bytes in hex.
std::string RandomHex() {
    std::random_device device;
    std::string out;
    static const char kDigits[] = "0123456789abcdef";
    // Gives 32 characters, high digit first, so byte 0x3F becomes "3f". Hex digits need no
    // escaping, which lets the same value go unchanged into the JSON answers, the session line and
    // the "user:password" lines for the broker.
    for (int i = 0; i < 16; ++i) {
        unsigned byte = device() & 0xFF;
        out += kDigits[byte >> 4];
        out += kDigits[byte & 0xF];
    }
    return out;
}

// Wall-clock milliseconds since the epoch. A steady clock would not do, because the value leaves
// the process as a time of day (`timestamp`, `lessonStartTime`, and `lsStartTime` in seconds).
int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Names and values that go into a log line: printable and short.
std::string Printable(const std::string& text, size_t limit) {
    std::string out;
    for (char c : text.substr(0, limit)) {
        // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would be negative, test
        // as below 0x20 and turn into a space. Line breaks do become spaces, so one logged text
        // stays on one line.
        unsigned char u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7F) ? ' ' : c;
    }
    // The dots come on top of the limit: with a limit of 400, a text of 500 characters gives 403,
    // while one of exactly 400 is left as it is.
    if (text.size() > limit) {
        out += "...";
    }
    return out;
}

// Reduces a name to at most 32 characters of [A-Za-z0-9_-], so that it cannot contain the "/" and
// ": " that separate the parts of a page log line. "a/b c" becomes "a_b_c", and an empty name
// shows as "?".
std::string SafeName(const std::string& text) {
    std::string out;
    for (char c : text.substr(0, 32)) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                  c == '_';
        out += ok ? c : '_';
    }
    return out.empty() ? "?" : out;
}

// The broker's user name of one service account: "<letter>.<app>.<account>",
// each part percent-encoded except [A-Za-z0-9_-] (the broker's own rule).
std::string BrokerLevel(const std::string& id) {
    std::string out;
    char hex[4];
    for (char c : id) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_';
        if (keep) {
            out += c;
        } else {
            // Without the cast a negative char would be widened to an int and print as FFFFFFxx,
            // cut to fit the buffer. The four bytes hold "%", two digits and the terminator. A dot
            // is encoded too ("a.b" gives "a%2Eb"), so the dots that join the levels stay
            // unambiguous.
            snprintf(hex, sizeof(hex), "%%%02X", static_cast<unsigned char>(c));
            out += hex;
        }
    }
    return out;
}

// For example service 's', app "app.1" and uid 20001 give "s.app%2E1.20001". The app id passed
// here has to be the one that `_LiveToken` hands to the client, or the account will not fit the
// login.
std::string BrokerUser(char service, const std::string& app, uint32_t uid) {
    return std::string(1, service) + "." + BrokerLevel(app) + "." + BrokerLevel(std::to_string(uid));
}

// A value of the session line: "," "=" and "%" percent-encoded.
std::string SessionValue(const std::string& value) {
    std::string out;
    for (char c : value) {
        // "%" has to be encoded along with the separators, or a value that already holds "%2C"
        // could not be told from an encoded comma. "a=1,b" becomes "a%3D1%2Cb"; spaces stay as
        // they are.
        if (c == ',' || c == '=' || c == '%') {
            char hex[4];
            snprintf(hex, sizeof(hex), "%%%02X", static_cast<unsigned char>(c));
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

// A missing key and a key with an empty value both give "", so callers cannot tell the two apart.
std::string FormValue(const std::multimap<std::string, std::string>& form, const char* key) {
    auto it = form.find(key);
    return it != form.end() ? it->second : std::string();
}

// Missing, empty and non-numeric values all give 0. No item table uses the id 0 and award numbers
// start at 501, so such a request ends in the handler's "no such ..." answer.
int FormInt(const std::multimap<std::string, std::string>& form, const char* key) {
    std::string text = FormValue(form, key);
    return text.empty() ? 0 : std::atoi(text.c_str());
}

// Success is 1 in this kind of answer, whereas the handlers pass 0 to `CodeAnswer` for "ok". Each
// path keeps to one of the two kinds, so swapping the helpers would turn a success into something
// else for the client.
cJSON* StateAnswer(int state, const char* message) {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "state", state);
    cJSON_AddStringToObject(root, "message", message);
    return root;
}

struct Item {
    int id;
    const char* name;
    double price;
    const char* picture;    // file under the reward pictures
    const char* animation;  // file under the reward pictures
};

// Each reward has pictures of its own (scripts/make_reward_images.sh): the
// frames are borders with an open middle, so that the tile they sit on stays
// readable; the medal's award is the one thing on the lesson's screens drawn
// in magenta.
const Item kGifts[] = {{1, "Star", 1, "gift_star_icon.png", "gift_star.png"},
                       {2, "Rocket", 5, "gift_rocket_icon.png", "gift_rocket.png"}};
// The first row doubles as the frame that every caller owns and wears (`_SkinList`, `_SkinInit`),
// so reordering the table changes those answers as well.
const Item kSkins[] = {{11, "Blue frame", 10, "frame_blue_icon.png", "frame_blue.png"},
                       {12, "Gold frame", 30, "frame_gold_icon.png", "frame_gold.png"}};
// `_SkinInit` and `_AccountMedalInfo` read the first row directly, so this table must not become
// empty.
const Item kMedals[] = {{21, "First lesson", 0, "medal_first_lesson_icon.png", "medal_first_lesson.png"}};
// Counted for each uid, not for the class as a whole, and over the life of the service object.
const int kGiftsPerLesson = 3;

// Taking the array by reference lets the compiler deduce its length, so a table can grow without a
// count to keep in step. The result points into the static table and stays valid; an unknown id
// gives nullptr.
template <size_t N>
const Item* FindItem(const Item (&items)[N], int id) {
    for (const Item& item : items) {
        if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace

// Settles the options and draws all credentials once. The files written by `WriteBrokerAccounts`
// and `WriteSessionLines` therefore fit only the object that wrote them, and another service
// object needs files of its own.
CLessonService::CLessonService(LessonServiceOptions options, LogSink log)
    : m_options(std::move(options)), m_log(std::move(log)) {
    // Zero stands for "now". It is replaced once here, so that both classConf answers and every
    // session line give the same start however late they are asked for.
    if (m_options.startMs == 0) {
        m_options.startMs = NowMs();
    }
    // The first two students keep the names every earlier run had.
    static const char* const kStudentNames[LessonServiceOptions::kMaxStudents] = {
        "Ada",     "Linus",  "Grace",  "Alan",  "Barbara", "Dennis", "Margaret", "Ken",
        "Frances", "Donald", "Edsger", "Radia", "Bjarne",  "Guido",  "Hedy",     "John"};
    // This has to come before the students are seeded: the name table has `kMaxStudents` entries
    // and student i reads entry i - 1, so a larger number would read past its end.
    m_options.students = std::max(LessonServiceOptions::kMinStudents,
                                  std::min(m_options.students, LessonServiceOptions::kMaxStudents));
    struct Seed {
        std::string role;
        int identity;
        uint32_t uid;
        std::string key;
        std::string name;
    };
    std::vector<Seed> seeds = {{"teacher", 1, 20001, "kes-teacher", "Teacher Rowan"}};
    // The count starts at 1 so that uids follow on from the teacher's 20001: student1 gets uid
    // 20002, key "kes-student-1" and the name "Ada".
    for (int i = 1; i <= m_options.students; ++i) {
        seeds.push_back({"student" + std::to_string(i), 0, static_cast<uint32_t>(20001 + i),
                         "kes-student-" + std::to_string(i), kStudentNames[i - 1]});
    }
    for (const Seed& seed : seeds) {
        LessonParticipant who;
        who.role = seed.role;
        who.identity = seed.identity;
        who.uid = seed.uid;
        who.userKey = seed.key;
        who.name = seed.name;
        who.refreshToken = RandomHex();
        who.refreshSecret = RandomHex();
        who.appSecret = RandomHex();
        who.token = RandomHex();
        who.secret = RandomHex();
        who.rtcToken = RandomHex();
        who.signalToken = RandomHex();
        who.phone = "1380000" + std::to_string(seed.uid);
        who.password = RandomHex();
        m_people.push_back(who);
    }
    std::random_device device;
    // One sign for the whole run. Clients get it as "0x.." pieces from `_LiveToken` and the broker
    // as plain hex from `WriteBrokerAccounts`; both are made from these bytes, so the two forms
    // agree.
    for (int i = 0; i < 32; ++i) {
        m_zegoSign.push_back(static_cast<unsigned char>(device() & 0xFF));
    }
    m_clientAppSecret = RandomHex();
}

// An unknown name returns false and leaves `rtcType` as it was. The number chosen is both sent to
// the client as the rtc type and used to pick the kind of broker account.
bool LessonServiceOptions::SetRtc(const std::string& name) {
    if (name == "agora" || name == "zego") {
        rtcType = name == "zego" ? 1 : 0;
        return true;
    }
    return false;
}

// Reads a comma-separated list into a local vector and assigns `signalTypes` only when each name
// was known, so a bad list leaves the earlier choice in place.
bool LessonServiceOptions::SetSignals(const std::string& names) {
    std::vector<int> types;
    size_t start = 0;
    // The comparison includes the end of the text, so that an empty list or a trailing comma still
    // yields one empty name, which is refused. For "agora," the second round starts at 6, the
    // length, and returns false.
    while (start <= names.size()) {
        size_t comma = names.find(',', start);
        std::string name =
            names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (name == "all") {
            types.insert(types.end(), {0, 2, 1});
        } else if (name == "agora") {
            types.push_back(0);
        } else if (name == "nim-room") {
            types.push_back(2);
        } else if (name == "nim-team") {
            types.push_back(1);
        } else {
            return false;
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // Drops repeats but keeps the order of first mention, which is the order of "signals" in the
    // `_LiveToken` answer. "nim-team,all" collects 1, 0, 2, 1 and ends as 1, 0, 2; sorting would
    // lose that order.
    std::vector<int> unique;
    for (int type : types) {
        if (std::find(unique.begin(), unique.end(), type) == unique.end()) {
            unique.push_back(type);
        }
    }
    signalTypes = unique;
    return !signalTypes.empty();
}

// Requests are served on several threads, so the lock passes lines to the sink one at a time. The
// sink must not log through this service itself, because the mutex is not recursive.
void CLessonService::_Log(const std::string& line) {
    std::lock_guard<std::mutex> guard(m_logLock);
    if (m_log) {
        m_log(line);
    }
}

// The pointer leads into `m_people`, as do those from `_Caller` and `_ByRefresh`. It holds only as
// long as that vector is not changed, so adding people after construction would break requests in
// progress.
const LessonParticipant* CLessonService::_ByUid(uint32_t uid) const {
    for (const LessonParticipant& who : m_people) {
        if (who.uid == uid) {
            return &who;
        }
    }
    return nullptr;
}

// The caller is the holder of the session token in the "token" header; a
// request without one (the token refresh, or a client before its refresh)
// names itself by its user key.
const LessonParticipant* CLessonService::_Caller(const httplib::Request& request, const Form& form) const {
    std::string token = request.get_header_value("token");
    if (!token.empty()) {
        for (const LessonParticipant& who : m_people) {
            if (who.token == token) {
                return &who;
            }
        }
        // A token that matches nobody ends the search. There is no fall back to the user key in
        // the form, so a client with an outdated token gets the 401 of `_Route`.
        return nullptr;
    }
    // The names are tried in this order, and a value that matches nobody does not stop the next
    // name from being tried. All three are compared with the user key ("kes-student-1"), even
    // "uid"; the number 20002 finds no one.
    for (const char* key : {"uid", "userId", "pkUser"}) {
        std::string value = FormValue(form, key);
        for (const LessonParticipant& who : m_people) {
            if (!value.empty() && who.userKey == value) {
                return &who;
            }
        }
    }
    return nullptr;
}

// `pageQuery` is appended as it is, so it must already be in query form and without a leading "&".
// With "pace=2", the exercise page of student1 ends in
// "/pages/plugin/exercise.html?who=student1&pace=2".
std::string CLessonService::_PageUrl(const LessonParticipant& who, const char* page) {
    std::string url = _BaseUrl() + "/pages/" + page + "?who=" + who.role;
    if (!m_options.pageQuery.empty()) {
        url += "&" + m_options.pageQuery;
    }
    return url;
}

// The path has to agree with the prefix at which `Register` mounts the pictures folder.
std::string CLessonService::_ImageUrl(const char* file) {
    return _BaseUrl() + "/res/rewards/" + file;
}

// Wraps a handler so that it runs only for a known participant; the handlers bound here can
// therefore use `who` without a null test. The wrapper keeps `this`, so the service has to outlive
// the server.
void CLessonService::_Route(httplib::Server& server, const char* path, bool post, Handler handler) {
    // A copy for the wrapper to hold, since it runs long after this call and must not depend on
    // the caller's pointer still being valid.
    std::string routePath = path;
    auto serve = [this, handler, routePath](const httplib::Request& request, httplib::Response& response) {
        Form form(request.params.begin(), request.params.end());
        const LessonParticipant* who = _Caller(request, form);
        Reply reply;
        if (who != nullptr) {
            _NoteEntered(routePath, *who);
        }
        if (who == nullptr) {
            reply.httpStatus = 401;
            cJSON* root = CodeAnswer(401, "unknown user");
            // The body carries a "state" of 0 beside the code, so that a client of the paths that
            // answer with a state also finds something other than 1, their success value.
            cJSON_AddNumberToObject(root, "state", 0);
            reply.body = PrintAndFree(root);
        } else {
            reply = (this->*handler)(who, form);
        }
        response.status = reply.httpStatus;
        response.set_content(reply.body, "application/json; charset=utf-8");
    };
    if (post) {
        server.Post(path, serve);
    } else {
        server.Get(path, serve);
    }
}

// Requests may be reading the address on server threads, hence the lock. Answers built later use
// the new address; addresses already sent to clients stay as they were.
void CLessonService::SetBaseUrl(const std::string& baseUrl) {
    std::lock_guard<std::mutex> guard(m_stateLock);
    m_baseUrl = baseUrl;
}

// Returns a copy, so the text can be used after the lock is released. `m_stateLock` is not
// recursive: calling this, `_ImageUrl` or `_PageUrl` while holding it would block the thread for
// good.
std::string CLessonService::_BaseUrl() {
    std::lock_guard<std::mutex> guard(m_stateLock);
    return m_baseUrl;
}

// Binds the paths to their handlers. Call it before the server starts listening, because httplib
// does not lock its handler tables against requests that are being served.
void CLessonService::Register(httplib::Server& server) {
    // Bound without `_Route`, because the caller is named by the refresh token inside the JSON
    // body. `_Caller` looks only at the header and the form values and would turn such a request
    // away with 401.
    server.Post("/api/user/encry", [this](const httplib::Request& request, httplib::Response& response) {
        Reply reply = _UserEncry(request.body);
        response.status = reply.httpStatus;
        response.set_content(reply.body, "application/json; charset=utf-8");
    });
    _RegisterClient(server);
    _RegisterDay(server);
    // In these calls `true` binds the path to POST and `false` to GET.
    _Route(server, "/AG/getTokenV3", true, &CLessonService::_LiveToken);
    _Route(server, "/AG/getClassMembers", true, &CLessonService::_ClassMembers);
    _Route(server, "/AG/quitClassRoom", true, &CLessonService::_StateOk);
    _Route(server, "/teacher/owner/classConf", true, &CLessonService::_TeacherClassConf);
    _Route(server, "/student/owner/classConf", true, &CLessonService::_StudentClassConf);
    _Route(server, "/student/conf", false, &CLessonService::_StudentConf);
    _Route(server, "/teacher/startLesson", true, &CLessonService::_CodeOk);
    _Route(server, "/client/getOssConfig", true, &CLessonService::_OssConfig);
    _Route(server, "/incentive/getIncentiveItemList", true, &CLessonService::_IncentiveItems);
    _Route(server, "/incentive/addIncentiveRecord", true, &CLessonService::_StateOk);
    _Route(server, "/services/api/student/gift/findAllGiftByUser", true, &CLessonService::_GiftList);
    _Route(server, "/services/api/student/skin/findAllSkin", true, &CLessonService::_SkinList);
    _Route(server, "/services/api/student/exciting/my/score", false, &CLessonService::_MyScore);
    _Route(server, "/services/api/student/skin/data/client/init", false, &CLessonService::_SkinInit);
    _Route(server, "/services/api/student/gift/id", true, &CLessonService::_GiftById);
    _Route(server, "/services/api/student/skin/id", true, &CLessonService::_SkinById);
    _Route(server, "/services/api/medal/id", false, &CLessonService::_MedalById);
    _Route(server, "/services/api/account/medal/info/id", false, &CLessonService::_AccountMedalInfo);
    _Route(server, "/services/api/student/gift/buyAndGive", true, &CLessonService::_GiftBuyAndGive);
    _Route(server, "/services/api/student/skin/buyAndUse", true, &CLessonService::_SkinBuyAndUse);
    _Route(server, "/services/api/student/skin/use", true, &CLessonService::_SkinUse);
    _Route(server, "/services/api/student/exciting/score/report/upload", true, &CLessonService::_ScoreReport);
    _Route(server, "/services/api/account/medal/send", true, &CLessonService::_MedalSend);

    // What a page logs comes back here, so that the run's terminal shows
    // what each participant's pages received.
    server.Post("/page-log", [this](const httplib::Request& request, httplib::Response& response) {
        // Gives one line such as "page student1/slides: ...". The names are taken as the page
        // sends them and cleaned by `SafeName`; the body loses its line breaks and is cut at 400
        // characters.
        _Log("page " + SafeName(request.get_param_value("who")) + "/" +
             SafeName(request.get_param_value("page")) + ": " + Printable(request.body, 400));
        response.status = 204;
    });
    _RegisterSchedule(server);
    // With no folder given the prefix stays unmounted. The answers still hold addresses below it,
    // and requests for them get the "no such path" answer.
    if (!m_options.siteDir.empty()) {
        server.set_mount_point("/pages", m_options.siteDir);
    }
    if (!m_options.imagesDir.empty()) {
        server.set_mount_point("/res/rewards", m_options.imagesDir);
    }
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        // httplib calls this handler for every status from 400 up, not just for unknown paths. The
        // test keeps the body that `_Route` has already written for a 401.
        if (response.body.empty()) {
            response.set_content(PrintAndFree(CodeAnswer(response.status, "no such path")),
                                 "application/json");
        }
    });
    // One line per request: method, path without its query, status and the
    // caller's role when it was known. Bodies and headers carry credentials
    // and are never logged.
    server.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        // The handler of this path has already logged the page's own line, so a second line for
        // the request would only double it.
        if (request.path == "/page-log") {
            return;
        }
        // The logger is given just the request and the response, so the caller is looked up again
        // here. A typical line is "POST /AG/getTokenV3 200 student1"; the role is left out when
        // neither the token nor a user key names a participant.
        Form form(request.params.begin(), request.params.end());
        const LessonParticipant* who = _Caller(request, form);
        _Log(request.method + " " + Printable(request.path, 200) + " " + std::to_string(response.status) +
             (who != nullptr ? " " + who->role : std::string()));
    });
}

// ---- lesson and account -----------------------------------------------------

// The token refresh names its user by the refresh token and proves it with
// the signature: the lower-case MD5 of "<app secret>&<refresh secret>".
const LessonParticipant* CLessonService::_ByRefresh(const std::string& body) const {
    // The holder frees the tree on each return, and `token` and `signature` point into that tree.
    // Malformed JSON gives a null tree, for which cJSON's lookups return null and `cJSON_IsString`
    // is false, so it ends in nullptr like a missing field.
    JsonPtr json(cJSON_Parse(body.c_str()), &cJSON_Delete);
    const cJSON* token = cJSON_GetObjectItemCaseSensitive(json.get(), "refreshToken");
    const cJSON* signature = cJSON_GetObjectItemCaseSensitive(json.get(), "refreshSignature");
    if (!cJSON_IsString(token) || !cJSON_IsString(signature)) {
        return nullptr;
    }
    for (const LessonParticipant& who : m_people) {
        // Signed with the participant's own app secret (its session line
        // from this service), or with the one the main client was handed by
        // "/api/user/secret" (the session line Kestrin writes).
        if (who.refreshToken == token->valuestring &&
            (Md5Hex(who.appSecret + "&" + who.refreshSecret) == signature->valuestring ||
             Md5Hex(m_clientAppSecret + "&" + who.refreshSecret) == signature->valuestring)) {
            return &who;
        }
    }
    return nullptr;
}

// A refusal is HTTP 200 with code 401 in the body, unlike the real 401 status that `_Route` gives.
// The token handed out was drawn at construction, so refreshing again returns the same one and
// does not cut off earlier requests.
CLessonService::Reply CLessonService::_UserEncry(const std::string& body) {
    const LessonParticipant* who = _ByRefresh(body);
    if (who == nullptr) {
        return Reply{200, PrintAndFree(CodeAnswer(401, "refresh token not accepted"))};
    }
    cJSON* root = CodeAnswer(0, "ok");
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON_AddStringToObject(data, "token", who->token.c_str());
    cJSON_AddStringToObject(data, "secret", who->secret.c_str());
    return Reply{200, PrintAndFree(root)};
}

// Gathers what a client needs to enter the lesson: media login, signalling logins, page addresses
// and members. The app ids and tokens given here have to match the lines of `WriteBrokerAccounts`,
// which takes them from the same fields.
CLessonService::Reply CLessonService::_LiveToken(const LessonParticipant* who, const Form& form) {
    if (FormValue(form, "lessonId") != m_lessonId) {
        return Reply{200, PrintAndFree(StateAnswer(2, "no such lesson"))};
    }
    cJSON* root = StateAnswer(1, "ok");
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON* rtc = cJSON_AddObjectToObject(data, "rtc");
    cJSON_AddNumberToObject(rtc, "type", m_options.rtcType);
    if (m_options.rtcType == 1) {
        // ZEGO: a numeric app id, the app sign as the bytes' "0x.." pieces,
        // and a large and a small stream per user.
        std::string sign;
        // The longest piece is ",0xff", five characters and the terminator. The first piece has no
        // comma, so the bytes 0x0a and 0xff give "0x0a,0xff".
        char piece[8];
        for (unsigned char byte : m_zegoSign) {
            snprintf(piece, sizeof(piece), "%s0x%02x", sign.empty() ? "" : ",", byte);
            sign += piece;
        }
        std::string uid = std::to_string(who->uid);
        cJSON_AddNumberToObject(rtc, "appId", m_zegoAppId);
        cJSON_AddStringToObject(rtc, "appSign", sign.c_str());
        cJSON_AddStringToObject(rtc, "roomId", m_roomId.c_str());
        cJSON_AddStringToObject(rtc, "roomName", m_lessonName.c_str());
        // Both stream names end in the uid, for student1 "KESTRIN_LAGRE_STREAM_20002", which keeps
        // the participants' streams apart in the shared room.
        cJSON_AddStringToObject(rtc, "largeStream", ("KESTRIN_LAGRE_STREAM_" + uid).c_str());
        cJSON_AddStringToObject(rtc, "smallStream", ("KESTRIN_SMALL_STREAM_" + uid).c_str());
    } else {
        cJSON_AddStringToObject(rtc, "appId", m_options.rtcAppId.c_str());
        cJSON_AddStringToObject(rtc, "token", who->rtcToken.c_str());
        cJSON_AddStringToObject(rtc, "roomId", m_roomId.c_str());
    }
    cJSON* signals = cJSON_AddArrayToObject(data, "signals");
    // Type 0 has an app id of its own and uses the lesson's room id. Types 2 and 1 share one app
    // key and differ in the id they join, a room or a team. The token is the same for all types,
    // so one participant's signalling accounts share a password.
    for (int type : m_options.signalTypes) {
        cJSON* signal = cJSON_CreateObject();
        cJSON_AddNumberToObject(signal, "type", type);
        cJSON_AddStringToObject(signal, "appId", type == 0 ? m_signalAppId.c_str() : m_nimAppKey.c_str());
        cJSON_AddStringToObject(signal, "token", who->signalToken.c_str());
        cJSON_AddStringToObject(signal, "roomId",
                                type == 0   ? m_roomId.c_str()
                                : type == 2 ? m_nimRoomId.c_str()
                                            : m_nimTeamId.c_str());
        cJSON_AddItemToArray(signals, signal);
    }
    cJSON* pages = cJSON_AddArrayToObject(data, "intoLessonurls");
    struct Page {
        const char* name;
        const char* file;
        int isDefault;
    } tabs[] = {{"Exercise", "plugin/exercise.html", 1}, {"Reference", "plugin/reference.html", 0}};
    for (const Page& tab : tabs) {
        cJSON* page = cJSON_CreateObject();
        cJSON_AddStringToObject(page, "appName", "");
        cJSON_AddNumberToObject(page, "isDefault", tab.isDefault);
        cJSON_AddStringToObject(page, "name", tab.name);
        cJSON_AddNumberToObject(page, "pCode", 0);
        cJSON_AddNumberToObject(page, "showType", 0);
        cJSON_AddStringToObject(page, "url", _PageUrl(*who, tab.file).c_str());
        cJSON_AddStringToObject(page, "outSiteUrl", "");
        cJSON_AddNumberToObject(page, "webId", 0);
        cJSON_AddItemToArray(pages, page);
    }
    const char* folder = who->identity == 1 ? "teacher/" : "student/";
    // cJSON copies the text it is given, so the temporary strings need to live only to the end of
    // the statement.
    cJSON_AddStringToObject(data, "ppturl",
                            _PageUrl(*who, (std::string(folder) + "slides.html").c_str()).c_str());
    cJSON_AddStringToObject(data, "whiteboardurl",
                            _PageUrl(*who, (std::string(folder) + "whiteboard.html").c_str()).c_str());
    cJSON_AddStringToObject(data, "lessonHourType", "1");
    cJSON_AddStringToObject(data, "pkClass", "kes-class-1");
    // Joins the students' keys without a trailing comma, as in "kes-student-1,kes-student-2"; the
    // teacher is left out.
    std::string students;
    for (const LessonParticipant& p : m_people) {
        if (p.identity == 0) {
            students += (students.empty() ? "" : ",") + p.userKey;
        }
    }
    cJSON_AddStringToObject(data, "pkStudents", students.c_str());
    cJSON_AddStringToObject(data, "uid", std::to_string(who->uid).c_str());
    // Takes the member list from the answer of `_ClassMembers`, so that both paths describe the
    // class alike. That makes its field names "data", "teacher" and "students" part of what this
    // method relies on.
    cJSON* members = cJSON_Parse(_ClassMembers(who, form).body.c_str());
    cJSON* membersData = cJSON_DetachItemFromObject(members, "data");
    for (const char* key : {"teacher", "students"}) {
        // Each item is detached before it is added, because a cJSON node may have only one parent;
        // otherwise both trees would free it. What remains of `membersData` and `members` is then
        // deleted separately, since the first was detached from the second.
        cJSON_AddItemToObject(data, key, cJSON_DetachItemFromObject(membersData, key));
    }
    cJSON_Delete(membersData);
    cJSON_Delete(members);
    cJSON* cookies = cJSON_AddArrayToObject(data, "kestrinCookies");
    cJSON* cookie = cJSON_CreateObject();
    cJSON_AddStringToObject(cookie, "cookieKey", "kes_lesson");
    cJSON_AddStringToObject(cookie, "cookieValue", m_lessonId.c_str());
    cJSON_AddStringToObject(cookie, "cookieDomain", "127.0.0.1");
    cJSON_AddItemToArray(cookies, cookie);
    cJSON_AddStringToObject(data, "pkLessonHour", ("kes-hour-" + m_lessonId).c_str());
    return Reply{200, PrintAndFree(root)};
}

// Gives every caller the same list. "teacher" is a single object, which fits because the
// constructor seeds exactly one participant with identity 1; all others go into the "students"
// array.
CLessonService::Reply CLessonService::_ClassMembers(const LessonParticipant*, const Form&) {
    cJSON* root = StateAnswer(1, "ok");
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON* students = cJSON_AddArrayToObject(data, "students");
    for (const LessonParticipant& p : m_people) {
        cJSON* entry = cJSON_CreateObject();
        cJSON_AddNumberToObject(entry, "uid", p.uid);
        cJSON_AddStringToObject(entry, "name", p.name.c_str());
        if (p.identity == 1) {
            cJSON_AddItemToObject(data, "teacher", entry);
        } else {
            cJSON_AddItemToArray(students, entry);
        }
    }
    return Reply{200, PrintAndFree(root)};
}

// For paths where the client needs only a success: nothing is recorded, and "data" is present but
// empty. `_CodeOk` is its counterpart for paths that answer with a code.
CLessonService::Reply CLessonService::_StateOk(const LessonParticipant*, const Form&) {
    cJSON* root = StateAnswer(1, "ok");
    cJSON_AddObjectToObject(root, "data");
    return Reply{200, PrintAndFree(root)};
}

CLessonService::Reply CLessonService::_CodeOk(const LessonParticipant*, const Form&) {
    cJSON* root = CodeAnswer(0, "ok");
    cJSON_AddObjectToObject(root, "data");
    return Reply{200, PrintAndFree(root)};
}

CLessonService::Reply CLessonService::_TeacherClassConf(const LessonParticipant*, const Form&) {
    cJSON* root = CodeAnswer(0, "ok");
    // JSON numbers are doubles in cJSON, and a double holds whole milliseconds of this size
    // exactly. The service's own time is sent beside the start, both in milliseconds, so they can
    // be compared without the client's clock.
    cJSON_AddNumberToObject(root, "timestamp", static_cast<double>(NowMs()));
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON_AddNumberToObject(data, "lessonStartTime", static_cast<double>(m_options.startMs));
    cJSON_AddNumberToObject(data, "bell", 45);
    return Reply{200, PrintAndFree(root)};
}

// The time fields must stay in step with `_TeacherClassConf`: the same start and the same unit, or
// teacher and students would count the lesson differently.
CLessonService::Reply CLessonService::_StudentClassConf(const LessonParticipant*, const Form&) {
    cJSON* root = CodeAnswer(0, "ok");
    cJSON_AddNumberToObject(root, "timestamp", static_cast<double>(NowMs()));
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON_AddNumberToObject(data, "lessonStartTime", static_cast<double>(m_options.startMs));
    cJSON_AddNumberToObject(data, "encourageTime", 10);
    cJSON_AddNumberToObject(data, "maxScreenShareEncodingWidth", 1280);
    cJSON_AddNumberToObject(data, "maxScreenShareEncodingHeight", 720);
    return Reply{200, PrintAndFree(root)};
}

CLessonService::Reply CLessonService::_StudentConf(const LessonParticipant*, const Form&) {
    cJSON* root = CodeAnswer(0, "ok");
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON_AddNumberToObject(data, "isOpenExcited", 1);
    return Reply{200, PrintAndFree(root)};
}

CLessonService::Reply CLessonService::_OssConfig(const LessonParticipant*, const Form&) {
    cJSON* root = StateAnswer(1, "ok");
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON* oss = cJSON_CreateObject();
    cJSON_AddStringToObject(oss, "bucket", "kes-sample-logs");
    cJSON_AddStringToObject(oss, "endpoint", (_BaseUrl() + "/oss").c_str());
    // "ossConfig" is a string that itself holds JSON, not a nested object, so the client has to
    // parse it a second time. `oss` is used up by the printing and is not added to the tree.
    cJSON_AddStringToObject(data, "ossConfig", PrintAndFree(oss).c_str());
    return Reply{200, PrintAndFree(root)};
}

CLessonService::Reply CLessonService::_IncentiveItems(const LessonParticipant*, const Form&) {
    cJSON* root = StateAnswer(1, "ok");
    cJSON* animations = cJSON_AddArrayToObject(cJSON_AddObjectToObject(root, "data"), "animations");
    struct Reward {
        int id;
        const char* thumbName;
        const char* thumbFile;
        const char* animationName;
        const char* animationFile;
    } rewards[] = {
        {1, "reward_blocks_thumb.png", "x10_00000_iSpt.png", "reward_blocks.png", "get_blocks_animation.png"},
        {2, "reward_score_thumb.png", "x50_00000_iSpt.png", "reward_score.png", "x100_00000_iSpt.png"}};
    // The name told to the client and the file behind the address are separate:
    // "reward_score_thumb.png" is served from "x50_00000_iSpt.png". Renaming a picture on disk
    // therefore means changing only the file column.
    for (const Reward& reward : rewards) {
        cJSON* item = cJSON_CreateObject();
        cJSON_AddNumberToObject(item, "id", reward.id);
        cJSON_AddNumberToObject(item, "type", 1);
        cJSON* thumb = cJSON_CreateObject();
        cJSON_AddStringToObject(thumb, "imageName", reward.thumbName);
        cJSON_AddStringToObject(thumb, "url", _ImageUrl(reward.thumbFile).c_str());
        cJSON_AddItemToArray(cJSON_AddArrayToObject(item, "thumbnails"), thumb);
        cJSON* animation = cJSON_CreateObject();
        cJSON_AddStringToObject(animation, "animationnNameApng", reward.animationName);
        cJSON_AddStringToObject(animation, "urlApng", _ImageUrl(reward.animationFile).c_str());
        cJSON_AddItemToArray(cJSON_AddArrayToObject(item, "animation"), animation);
        cJSON_AddItemToArray(animations, item);
    }
    return Reply{200, PrintAndFree(root)};
}

// ---- rewards ------------------------------------------------------------------

namespace {

// Takes finished addresses because a free function cannot reach `_ImageUrl`. The caller owns the
// result until it adds it to a tree.
cJSON* ItemJson(const Item& item, const std::string& picture, const std::string& animation) {
    cJSON* json = cJSON_CreateObject();
    cJSON_AddNumberToObject(json, "id", item.id);
    cJSON_AddStringToObject(json, "name", item.name);
    cJSON_AddNumberToObject(json, "price", item.price);
    cJSON_AddNumberToObject(json, "status", 1);
    cJSON_AddStringToObject(json, "picUrl", picture.c_str());
    cJSON_AddStringToObject(json, "gifUrl", animation.c_str());
    return json;
}

}  // namespace

CLessonService::Reply CLessonService::_GiftList(const LessonParticipant* who, const Form&) {
    cJSON* root = CodeAnswer(0, "ok");
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    {
        // The lock is needed even to read, since the lookup adds a zero entry for a uid seen for
        // the first time. The block ends before the loop below because `_ImageUrl` takes the same
        // lock.
        std::lock_guard<std::mutex> guard(m_stateLock);
        cJSON_AddNumberToObject(data, "useNum", m_giftsGiven[who->uid]);
    }
    cJSON_AddNumberToObject(data, "maxNum", kGiftsPerLesson);
    cJSON* list = cJSON_AddArrayToObject(data, "giftList");
    for (const Item& gift : kGifts) {
        cJSON_AddItemToArray(list, ItemJson(gift, _ImageUrl(gift.picture), _ImageUrl(gift.animation)));
    }
    return Reply{200, PrintAndFree(root)};
}

CLessonService::Reply CLessonService::_SkinList(const LessonParticipant*, const Form&) {
    cJSON* root = CodeAnswer(0, "ok");
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON* all = cJSON_AddArrayToObject(data, "allSkin");
    for (const Item& skin : kSkins) {
        cJSON_AddItemToArray(all, ItemJson(skin, _ImageUrl(skin.picture), _ImageUrl(skin.animation)));
    }
    // Every caller is shown as owning the first frame, which agrees with the frame in use that
    // `_SkinInit` reports.
    cJSON* owned = cJSON_CreateObject();
    cJSON_AddNumberToObject(owned, "id", kSkins[0].id);
    cJSON_AddNumberToObject(owned, "skinUseStatus", 2);
    cJSON_AddItemToArray(cJSON_AddArrayToObject(data, "userSkin"), owned);
    return Reply{200, PrintAndFree(root)};
}

// A fixed balance: gifts and frames bought during the run do not lower it.
CLessonService::Reply CLessonService::_MyScore(const LessonParticipant*, const Form&) {
    cJSON* root = CodeAnswer(0, "ok");
    cJSON_AddNumberToObject(cJSON_AddObjectToObject(root, "data"), "remainCount", 120);
    return Reply{200, PrintAndFree(root)};
}

CLessonService::Reply CLessonService::_SkinInit(const LessonParticipant*, const Form&) {
    cJSON* root = CodeAnswer(0, "ok");
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON* skin = cJSON_AddObjectToObject(data, "usingSkin");
    cJSON_AddStringToObject(skin, "skinName", kSkins[0].name);
    cJSON_AddNumberToObject(skin, "skinId", kSkins[0].id);
    cJSON_AddStringToObject(skin, "gifUrl", _ImageUrl(kSkins[0].animation).c_str());
    cJSON* medal = cJSON_AddObjectToObject(data, "usingMedal");
    cJSON_AddStringToObject(medal, "medalName", kMedals[0].name);
    cJSON_AddNumberToObject(medal, "medalId", kMedals[0].id);
    cJSON_AddStringToObject(medal, "littlePic", _ImageUrl(kMedals[0].picture).c_str());
    return Reply{200, PrintAndFree(root)};
}

// An unknown id is answered with HTTP 200 and code 1, so the client has to look at the code and
// not at the status. The other lookups by id do the same.
CLessonService::Reply CLessonService::_GiftById(const LessonParticipant*, const Form& form) {
    const Item* gift = FindItem(kGifts, FormInt(form, "giftId"));
    if (gift == nullptr) {
        return Reply{200, PrintAndFree(CodeAnswer(1, "no such gift"))};
    }
    cJSON* root = CodeAnswer(0, "ok");
    cJSON_AddItemToObject(root, "data",
                          ItemJson(*gift, _ImageUrl(gift->picture), _ImageUrl(gift->animation)));
    return Reply{200, PrintAndFree(root)};
}

CLessonService::Reply CLessonService::_SkinById(const LessonParticipant*, const Form& form) {
    const Item* skin = FindItem(kSkins, FormInt(form, "skinId"));
    if (skin == nullptr) {
        return Reply{200, PrintAndFree(CodeAnswer(1, "no such ornament"))};
    }
    cJSON* root = CodeAnswer(0, "ok");
    cJSON_AddItemToObject(root, "data",
                          ItemJson(*skin, _ImageUrl(skin->picture), _ImageUrl(skin->animation)));
    return Reply{200, PrintAndFree(root)};
}

CLessonService::Reply CLessonService::_MedalById(const LessonParticipant*, const Form& form) {
    const Item* medal = FindItem(kMedals, FormInt(form, "medalId"));
    if (medal == nullptr) {
        return Reply{200, PrintAndFree(CodeAnswer(1, "no such medal"))};
    }
    // Built by hand and not with `ItemJson`, because a medal's picture goes under "littlePic"
    // where gifts and frames use "picUrl", and it has no price or status.
    cJSON* root = CodeAnswer(0, "ok");
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON_AddNumberToObject(data, "id", medal->id);
    cJSON_AddStringToObject(data, "name", medal->name);
    cJSON_AddStringToObject(data, "littlePic", _ImageUrl(medal->picture).c_str());
    cJSON_AddStringToObject(data, "gifUrl", _ImageUrl(medal->animation).c_str());
    return Reply{200, PrintAndFree(root)};
}

CLessonService::Reply CLessonService::_AccountMedalInfo(const LessonParticipant*, const Form& form) {
    int accountMedal = FormInt(form, "accountMedalId");
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        // Awards are not stored; a number counts as given when it lies between 501 and the one
        // before the counter. With the counter at 503, 501 and 502 are accepted and 503 is
        // refused. The lock is released before `_ImageUrl` takes it again.
        if (accountMedal < 501 || accountMedal >= m_nextAccountMedal) {
            return Reply{200, PrintAndFree(CodeAnswer(1, "no such award"))};
        }
    }
    const Item& medal = kMedals[0];
    cJSON* root = CodeAnswer(0, "ok");
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON_AddNumberToObject(data, "medalId", medal.id);
    cJSON_AddStringToObject(data, "medalName", medal.name);
    cJSON_AddStringToObject(data, "littlePic", _ImageUrl(medal.picture).c_str());
    cJSON_AddStringToObject(data, "gifUrl", _ImageUrl(medal.animation).c_str());
    cJSON_AddNumberToObject(data, "useStatus", 1);
    return Reply{200, PrintAndFree(root)};
}

CLessonService::Reply CLessonService::_GiftBuyAndGive(const LessonParticipant* who, const Form& form) {
    // The gift is looked up before the count is touched, so that a request for an unknown gift
    // does not use up part of the allowance.
    const Item* gift = FindItem(kGifts, FormInt(form, "giftId"));
    if (gift == nullptr) {
        return Reply{200, PrintAndFree(CodeAnswer(1, "no such gift"))};
    }
    int given = 0;
    {
        std::lock_guard<std::mutex> guard(m_stateLock);
        // Test and increment stay under one lock, or two requests at once could both take the last
        // gift. With a limit of 3, the third gift is answered with "useNum" 3 and the fourth
        // request gets code 3.
        if (m_giftsGiven[who->uid] >= kGiftsPerLesson) {
            return Reply{200, PrintAndFree(CodeAnswer(3, "no gifts left in this lesson"))};
        }
        // Kept in a local variable so that the answer can be built without the lock and still
        // shows the count belonging to this gift, even if another one is given meanwhile.
        given = ++m_giftsGiven[who->uid];
    }
    cJSON* root = CodeAnswer(0, "ok");
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON_AddItemToObject(data, "gift",
                          ItemJson(*gift, _ImageUrl(gift->picture), _ImageUrl(gift->animation)));
    cJSON_AddNumberToObject(data, "useNum", given);
    cJSON_AddNumberToObject(data, "maxNum", kGiftsPerLesson);
    return Reply{200, PrintAndFree(root)};
}

// Confirms the purchase by returning the frame, but stores nothing: `_SkinList` and `_SkinInit` go
// on reporting the first frame.
CLessonService::Reply CLessonService::_SkinBuyAndUse(const LessonParticipant*, const Form& form) {
    const Item* skin = FindItem(kSkins, FormInt(form, "skinId"));
    if (skin == nullptr) {
        return Reply{200, PrintAndFree(CodeAnswer(1, "no such ornament"))};
    }
    cJSON* root = CodeAnswer(0, "ok");
    cJSON_AddItemToObject(root, "data",
                          ItemJson(*skin, _ImageUrl(skin->picture), _ImageUrl(skin->animation)));
    return Reply{200, PrintAndFree(root)};
}

CLessonService::Reply CLessonService::_SkinUse(const LessonParticipant*, const Form& form) {
    const Item* skin = FindItem(kSkins, FormInt(form, "skinId"));
    if (skin == nullptr) {
        return Reply{200, PrintAndFree(CodeAnswer(1, "no such ornament"))};
    }
    cJSON* root = CodeAnswer(0, "ok");
    // Here "data" is the bare id and not an object, unlike the answer of `_SkinBuyAndUse`.
    cJSON_AddNumberToObject(root, "data", skin->id);
    return Reply{200, PrintAndFree(root)};
}

CLessonService::Reply CLessonService::_ScoreReport(const LessonParticipant*, const Form&) {
    cJSON* root = CodeAnswer(0, "ok");
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON_AddNumberToObject(data, "addScore", 5);
    cJSON_AddStringToObject(data, "addScoreDesc", "Well done in class");
    return Reply{200, PrintAndFree(root)};
}

CLessonService::Reply CLessonService::_MedalSend(const LessonParticipant*, const Form&) {
    cJSON* root = CodeAnswer(0, "ok");
    std::lock_guard<std::mutex> guard(m_stateLock);
    // The number before the increment is handed out, so awards get consecutive numbers and
    // `_AccountMedalInfo` accepts this one from now on. The lock is held to the end of the method,
    // so nothing that calls `_BaseUrl` may be added below it.
    cJSON_AddNumberToObject(cJSON_AddObjectToObject(root, "data"), "accountMedalId", m_nextAccountMedal++);
    return Reply{200, PrintAndFree(root)};
}

// ---- files of a run -------------------------------------------------------------

bool CLessonService::WriteBrokerAccounts(const std::string& path) const {
    // An existing file is replaced. If it cannot be opened, the writes below do nothing and the
    // method returns false at its end.
    std::ofstream out(path, std::ios::trunc);
    out << "# Broker accounts of the sample lesson: media and signalling, one per participant.\n";
    auto has = [this](int type) {
        return std::find(m_options.signalTypes.begin(), m_options.signalTypes.end(), type) !=
               m_options.signalTypes.end();
    };
    // The ZEGO password is the app sign as lower-case hex.
    std::string signHex;
    char digits[3];
    for (unsigned char byte : m_zegoSign) {
        snprintf(digits, sizeof(digits), "%02x", byte);
        signHex += digits;
    }
    // Each participant gets one media line and up to two signalling lines: with the types 0, 2 and
    // 1 and `rtcType` 0, that is one user each for 'a', 's' and 'n'.
    for (const LessonParticipant& who : m_people) {
        if (m_options.rtcType == 1) {
            out << BrokerUser('z', std::to_string(m_zegoAppId), who.uid) << ":" << signHex << "\n";
        } else {
            out << BrokerUser('a', m_options.rtcAppId, who.uid) << ":" << who.rtcToken << "\n";
        }
        if (has(0)) {
            out << BrokerUser('s', m_signalAppId, who.uid) << ":" << who.signalToken << "\n";
        }
        // One line serves both types, since they share the app key and the token; a test for each
        // would write the same user name twice.
        if (has(1) || has(2)) {
            out << BrokerUser('n', m_nimAppKey, who.uid) << ":" << who.signalToken << "\n";
        }
    }
    if (!m_options.secondAppId.empty()) {
        // The device check's test channel joins as account 0 with no token.
        out << BrokerUser('a', m_options.secondAppId, 0) << ":" << m_options.secondAppId << "\n";
    }
    // The flush brings write errors out before the result is read. Left to the destructor, a full
    // disk could show up only after true had been returned. `WriteSessionLines` ends in the same
    // way.
    return static_cast<bool>(out.flush());
}

// Gives one participant's start settings as "key=value," pairs. The start time is in whole seconds
// here, with the rest cut off (1500 ms gives "1"), while the classConf answers give milliseconds.
std::string CLessonService::SessionLine(const LessonParticipant& who) const {
    // In key order, as the main client writes it.
    std::map<std::string, std::string> values = {
        {"appSecret", who.appSecret},
        {"fileVersion", "1.0.0"},
        {"identity", std::to_string(who.identity)},
        {"lessonID", m_lessonId},
        {"lessonName", m_lessonName},
        {"logFilePrefix", who.role},
        {"lsStartTime", std::to_string(m_options.startMs / 1000)},
        {"onlineFlag", "0"},
        {"osBit", "64"},
        {"osName", "Win10"},
        {"refreshSecret", who.refreshSecret},
        {"refreshToken", who.refreshToken},
        {"regMacAddr", "00-00-00-00-00-00"},
        {"startType", "mainstartup"},
        {"userKey", who.userKey},
    };
    std::string line;
    // The map yields its keys in sorted order, whatever the order of the list above, so a new key
    // can be added anywhere. Each pair ends in a comma, the last one too; only values are encoded,
    // so keys must not contain "," or "=".
    for (const auto& entry : values) {
        line += entry.first + "=" + SessionValue(entry.second) + ",";
    }
    return line;
}

bool CLessonService::WriteSessionLines(const std::string& path) const {
    std::ofstream out(path, std::ios::trunc);
    for (const LessonParticipant& who : m_people) {
        // The role comes first and contains no space, so a reader can split at the first space.
        // Later spaces belong to the session line, whose values may contain them.
        out << who.role << " " << SessionLine(who) << "\n";
    }
    return static_cast<bool>(out.flush());
}

}  // namespace kestest
