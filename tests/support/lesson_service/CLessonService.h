// The lesson service of development runs and of the lesson tests: one sample
// lesson (one teacher, two students unless asked for more) served over
// loopback HTTP. It answers
// every REST path that entering and running a lesson uses, serves the
// lesson's pages, the plug-in pages and the reward pictures, takes the log
// lines that the pages send back, and logs one line per request (never a
// credential).
//
// Every credential (refresh tokens, session tokens and secrets, media and
// signalling tokens) is drawn at random when the service is made, so the
// broker accounts and the session lines of one run come from the service
// itself: WriteBrokerAccounts and WriteSessionLines.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <httplib.h>

namespace kestest {

struct LessonParticipant {
    std::string role;  // "teacher", "student1" ... "student16": the run's name
    int identity = 0;  // 1 teacher, 0 student (the session line's "identity")
    uint32_t uid = 0;
    std::string userKey;
    std::string name;
    std::string refreshToken;
    std::string refreshSecret;
    std::string appSecret;
    std::string token;   // handed out by the token refresh
    std::string secret;  // handed out by the token refresh
    std::string rtcToken;
    std::string signalToken;
    // The main client's login: a phone number and a password.
    std::string phone;
    std::string password;
};

struct LessonServiceOptions {
    std::string siteDir;    // the lesson's pages, served under /pages/
    std::string imagesDir;  // reward pictures, served under /res/rewards/
    std::string rtcAppId;   // the media application id the clients use
    int64_t startMs = 0;    // the lesson's start on the service's clock (0: now)
    // Added to the query of every page address the answers name, such as
    // the courseware's pace ("delayMs=2000&stepMs=1000").
    std::string pageQuery;
    // How many students the lesson has ("student1".."studentN", uids 20002
    // onward): kMinStudents to kMaxStudents, clamped.
    int students = 2;
    static constexpr int kMinStudents = 1;
    static constexpr int kMaxStudents = 16;
    // The media the answers name: 0 Agora, 1 ZEGO.
    int rtcType = 0;
    // The signalling channels the answers list, in order: 0 Agora, 1 the
    // NetEase IM team, 2 the NetEase IM chat room.
    std::vector<int> signalTypes = {0};
    // Reads "--rtc" ("agora", "zego") and "--signal" ("agora", "nim-room",
    // "nim-team", "all", or a comma-separated list of them); false for
    // anything else.
    bool SetRtc(const std::string& name);
    bool SetSignals(const std::string& names);
    // The main client's answers: the version offered ("" offers none) and
    // the two recognition configuration documents, answered as they stand.
    std::string clientVersionOffer;
    // Empty, each names the service's own stand-in of the recognition
    // service ("/cloud/asr" hears "你好", "/cloud/face" sees one face).
    std::string speechConfig;
    std::string faceConfig;
    // The application id of the device check's test channel: when set, the
    // broker accounts hold its account 0 (the token is the id itself).
    std::string secondAppId;
    // Called before the service answers a login of the main client (the
    // student's password, token and automatic logins, the teacher's login
    // and validation), on the request's thread: a test holds the answers
    // back by blocking here. Nothing when empty.
    std::function<void(const std::string& path)> loginHold;
};

// What the main client reported: path, the caller's role and the body.
struct ClientReport {
    std::string path;
    std::string role;
    std::string body;
};

class CLessonService {
public:
    // One line of the request log; the program prints it, a test may keep it.
    using LogSink = std::function<void(const std::string&)>;

    CLessonService(LessonServiceOptions options, LogSink log);

    // Registers the REST paths, the static folders and the request log on
    // `server` (before it listens).
    void Register(httplib::Server& server);
    // Where the server listens ("http://127.0.0.1:port"): the base of the
    // page and picture addresses in the answers. Set once it is bound.
    void SetBaseUrl(const std::string& baseUrl);

    const std::vector<LessonParticipant>& Participants() const { return m_people; }
    const std::string& LessonId() const { return m_lessonId; }
    const std::string& SignalAppId() const { return m_signalAppId; }
    const std::string& RoomId() const { return m_roomId; }

    // "user name:password" lines for the broker: each participant's media
    // and signalling account with the token the service hands out.
    bool WriteBrokerAccounts(const std::string& path) const;
    // "<role> <session line>" lines: the command line the main client would
    // hand to the live client for each participant.
    bool WriteSessionLines(const std::string& path) const;
    std::string SessionLine(const LessonParticipant& who) const;

    // The main client's side (CLessonServiceClient.cpp): its login, version,
    // device-check and log-out paths. The app secret of "/api/user/secret"
    // is one per run and signs the password logins.
    const std::string& ClientAppSecret() const { return m_clientAppSecret; }
    std::vector<ClientReport> ClientReports() const;

    // Answers in flight: from now on each answer of the main client's route
    // `path` waits (at most a minute) until ReleaseClientAnswers;
    // WaitHeldClientAnswers tells when `count` of them have waited.
    void HoldClientAnswers(const std::string& path);
    // "<role> <link>" lines: the lesson link each participant's browser
    // would hand to the main client ("kestrinteacher://" for the teacher,
    // "kestrinstudent://" for the students), its values percent-encoded.
    bool WriteLaunchLinks(const std::string& path) const;
    std::string LaunchLink(const LessonParticipant& who) const;
    // "<role> <phone> <password>" lines of the students: what a student
    // types into Kestrin's login window (a scripted user of a test run).
    bool WriteLogins(const std::string& path) const;
    bool WaitHeldClientAnswers(int count, int boundMs);
    void ReleaseClientAnswers();
    // Whether the live client of that participant is in the lesson: it
    // asked for its class configuration and has not quit the class room
    // since. The schedule page asks the same through
    // "/schedule/lesson?who=<role>".
    bool HasEntered(const std::string& role) const;

private:
    using Form = std::multimap<std::string, std::string>;
    struct Reply {
        int httpStatus = 200;
        std::string body;
    };
    using Handler = Reply (CLessonService::*)(const LessonParticipant* who, const Form& form);

    void _Route(httplib::Server& server, const char* path, bool post, Handler handler);
    const LessonParticipant* _Caller(const httplib::Request& request, const Form& form) const;
    const LessonParticipant* _ByUid(uint32_t uid) const;
    void _Log(const std::string& line);
    std::string _BaseUrl();
    std::string _PageUrl(const LessonParticipant& who, const char* page);
    std::string _ImageUrl(const char* file);

    const LessonParticipant* _ByRefresh(const std::string& body) const;
    Reply _UserEncry(const std::string& body);
    Reply _LiveToken(const LessonParticipant* who, const Form& form);
    Reply _ClassMembers(const LessonParticipant* who, const Form& form);
    Reply _StateOk(const LessonParticipant* who, const Form& form);
    Reply _CodeOk(const LessonParticipant* who, const Form& form);
    Reply _TeacherClassConf(const LessonParticipant* who, const Form& form);
    Reply _StudentClassConf(const LessonParticipant* who, const Form& form);
    Reply _StudentConf(const LessonParticipant* who, const Form& form);
    Reply _OssConfig(const LessonParticipant* who, const Form& form);
    Reply _IncentiveItems(const LessonParticipant* who, const Form& form);
    Reply _GiftList(const LessonParticipant* who, const Form& form);
    Reply _SkinList(const LessonParticipant* who, const Form& form);
    Reply _MyScore(const LessonParticipant* who, const Form& form);
    Reply _SkinInit(const LessonParticipant* who, const Form& form);
    Reply _GiftById(const LessonParticipant* who, const Form& form);
    Reply _SkinById(const LessonParticipant* who, const Form& form);
    Reply _MedalById(const LessonParticipant* who, const Form& form);
    Reply _AccountMedalInfo(const LessonParticipant* who, const Form& form);
    Reply _GiftBuyAndGive(const LessonParticipant* who, const Form& form);
    Reply _SkinBuyAndUse(const LessonParticipant* who, const Form& form);
    Reply _SkinUse(const LessonParticipant* who, const Form& form);
    Reply _ScoreReport(const LessonParticipant* who, const Form& form);
    Reply _MedalSend(const LessonParticipant* who, const Form& form);

    // The main client's side.
    void _RegisterClient(httplib::Server& server);
    Reply _ClientRoute(const std::string& path, const httplib::Request& request);
    Reply _ClientLoginAnswer(const LessonParticipant& who);
    Reply _ClientTeacherAnswer(const LessonParticipant& who, int type);
    const LessonParticipant* _ByCredentials(const httplib::Request& request) const;
    void _KeepReport(const std::string& path, const LessonParticipant& who, const std::string& body);
    void _HoldLogin(const std::string& path);

    // The student's day (CLessonServiceDay.cpp): the recognition stand-ins,
    // the configurations that name them and the device report's log line.
    void _RegisterDay(httplib::Server& server);
    std::string _DaySpeechConfig();
    std::string _DayFaceConfig();
    void _LogDeviceReport(const std::string& role, const std::string& body);

    LessonServiceOptions m_options;
    LogSink m_log;
    std::mutex m_logLock;
    std::string m_lessonId = "10001";
    std::string m_lessonName = "Loops and arrays, part 1";
    std::string m_roomId = "kes-lesson-10001";
    std::string m_signalAppId = "kes-sample-signal";
    std::string m_nimAppKey = "kes-sample-nim";
    std::string m_nimRoomId = "10001";  // the chat room (a number, as the IM's room ids are)
    std::string m_nimTeamId = "7701";
    unsigned int m_zegoAppId = 1001;
    std::vector<unsigned char> m_zegoSign;  // drawn when the service is made
    std::vector<LessonParticipant> m_people;

    std::mutex m_stateLock;
    std::string m_baseUrl;
    std::map<uint32_t, int> m_giftsGiven;  // by uid: gifts given in this run
    // Awarded medals: 501 is the lesson's own, which the teacher's
    // courseware hands to student 1; "medal send" hands out the next ones.
    int m_nextAccountMedal = 502;

    // The main client's side.
    std::string m_clientAppSecret;
    mutable std::mutex m_reportLock;
    std::vector<ClientReport> m_clientReports;

    // Held answers of the main client's routes.
    void _WaitIfHeld(const std::string& path);
    std::mutex m_holdLock;
    std::condition_variable m_holdChanged;
    std::set<std::string> m_heldPaths;
    int m_heldCount = 0;

    // The schedule page's side: whose live client has entered.
    void _RegisterSchedule(httplib::Server& server);
    void _NoteEntered(const std::string& path, const LessonParticipant& who);
    mutable std::mutex m_enteredLock;
    std::set<std::string> m_entered;
};

}  // namespace kestest
