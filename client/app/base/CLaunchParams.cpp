#include "CLaunchParams.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <set>
#include <vector>

#include "ClientProcess.h"
#include "KesWideText.h"
#include "ProcessHelper.h"

namespace {

const wchar_t kTeacherScheme[] = L"kestrinteacher://";
const wchar_t kStudentScheme[] = L"kestrinstudent://";

std::wstring Lower(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return towlower(c); });
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The query's pairs, in order: split at "&", then each piece at its first
// "="; the pieces are decoded after the split, so an encoded "&" or "=" stays
// inside its value.
std::vector<std::pair<std::wstring, std::wstring>> SplitQuery(const std::wstring& query) {
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find(L'&', start);
        bool last = end == std::wstring::npos;
        std::wstring piece = query.substr(start, last ? std::wstring::npos : end - start);
        size_t eq = piece.find(L'=');
        if (eq != std::wstring::npos) {
            std::wstring value = piece.substr(eq + 1);
            if (last) {
                // A browser may add a slash at the end of the link.
                size_t slash = value.find(L'/');
                if (slash != std::wstring::npos) {
                    value.erase(slash);
                }
            }
            pairs.emplace_back(DecodeLinkText(piece.substr(0, eq)), DecodeLinkText(value));
        }
        if (last) {
            break;
        }
        start = end + 1;
    }
    return pairs;
}

}  // namespace

std::wstring DecodeLinkText(const std::wstring& text) {
    std::string bytes = KesWin32::WideToUtf8(text);
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '%' && i + 2 < bytes.size() && HexDigit(bytes[i + 1]) >= 0 && HexDigit(bytes[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(bytes[i + 1]) * 16 + HexDigit(bytes[i + 2]));
            i += 2;
        } else if (c == '+') {
            out += ' ';
        } else {
            out += c;
        }
    }
    return KesWin32::Utf8ToWide(out);
}

CLaunchParams* CLaunchParams::GetInstance() {
    static CLaunchParams instance;
    return &instance;
}

void CLaunchParams::ParseCommandLine() {
    ParseCommandLineText(GetCommandLineW());
}

void CLaunchParams::ParseCommandLineText(const std::wstring& commandLine) {
    // The link is the argument that holds the scheme; the teacher's scheme
    // wins wherever it stands.
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::wstring> words;
    for (int i = 0; arguments != nullptr && i < count; ++i) {
        words.push_back(arguments[i]);
    }
    LocalFree(arguments);
    int kind = -1;
    std::wstring query;
    for (int candidate : {1, 0}) {
        const std::wstring scheme = candidate == 1 ? kTeacherScheme : kStudentScheme;
        for (const auto& word : words) {
            size_t at = Lower(word).find(scheme);
            if (at != std::wstring::npos) {
                kind = candidate;
                query = word.substr(at + scheme.size());
                break;
            }
        }
        if (kind >= 0) {
            break;
        }
    }

    std::lock_guard<std::mutex> guard(m_lock);
    m_linkKind = kind;
    m_linkPending = kind >= 0;
    if (kind < 0 || m_parsed) {
        m_linkPending = false;
        return;
    }
    // "kestrinstudent://open?a=b": what stands before "?" is no key.
    size_t question = query.find(L'?');
    if (question != std::wstring::npos && question < query.find(L'=')) {
        query.erase(0, question + 1);
    }
    auto pairs = SplitQuery(query);
    auto valueOf = [&pairs](const wchar_t* key) {
        for (const auto& pair : pairs) {
            if (pair.first == key) {
                return pair.second;
            }
        }
        return std::wstring();
    };
    m_lessionName = valueOf(L"lessionName");
    m_lessionId = valueOf(L"lessionId");
    m_token = valueOf(L"token");
    m_secret = valueOf(L"secret");
    m_refreshToken = valueOf(L"refreshToken");
    m_refreshSecret = valueOf(L"refreshSecret");
    m_appSecret = valueOf(L"appSecret");
    m_ideMode = valueOf(L"ideMode");
    m_lessonStartTime = valueOf(L"lessonStartTime");
    m_parsed = true;
}

bool CLaunchParams::IsOtherMainClientRunning(const std::wstring& name) const {
    // Only this user's: another user's client on the same computer neither
    // holds this user's mutex (it lives in the user's runtime folder) nor
    // makes this one give way.
    std::vector<ClientProcessEntry> processes;
    if (!SnapshotProcesses(processes)) {
        return false;
    }
    const DWORD self = GetCurrentProcessId();
    for (const auto& process : processes) {
        if (process.id != 0 && process.id != self && KesWin32::EqualNoCase(process.name, name)) {
            return true;
        }
    }
    return false;
}

void CLaunchParams::KillManagedProcesses() {
    std::vector<ClientProcessEntry> processes;
    if (!SnapshotProcesses(processes)) {
        return;
    }
    const DWORD self = GetCurrentProcessId();
    std::set<DWORD> mainClients;
    for (const auto& process : processes) {
        if (process.id != 0 && process.id != self && KesWin32::EqualNoCase(process.name, L"Kestrin.exe")) {
            mainClients.insert(process.id);
        }
    }
    // Everything below another main client, from the same snapshot: once
    // a main client has ended, its children belong to someone else.
    std::set<DWORD> below = mainClients;
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& process : processes) {
            if (process.id != self && below.count(process.parent) != 0 && below.insert(process.id).second) {
                grew = true;
            }
        }
    }
    for (const wchar_t* name : {L"Kestrin.exe", L"KestrinLive.exe", L"obs32.exe"}) {
        for (const auto& process : processes) {
            if (process.id != 0 && below.count(process.id) != 0 &&
                KesWin32::EqualNoCase(process.name, name)) {
                KillProcessById(process.id);
            }
        }
    }
}

bool CLaunchParams::IsLinkPending() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_linkPending;
}

void CLaunchParams::SetLinkPending(bool pending) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_linkPending = pending;
}

int CLaunchParams::GetLinkKind() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_linkKind;
}

#define KES_LAUNCH_GETTER(name, member)            \
    std::wstring CLaunchParams::name() const {     \
        std::lock_guard<std::mutex> guard(m_lock); \
        return member;                             \
    }
KES_LAUNCH_GETTER(GetToken, m_token)
KES_LAUNCH_GETTER(GetSecret, m_secret)
KES_LAUNCH_GETTER(GetRefreshToken, m_refreshToken)
KES_LAUNCH_GETTER(GetRefreshSecret, m_refreshSecret)
KES_LAUNCH_GETTER(GetAppSecret, m_appSecret)
KES_LAUNCH_GETTER(GetLessionId, m_lessionId)
KES_LAUNCH_GETTER(GetLessionName, m_lessionName)
KES_LAUNCH_GETTER(GetIdeMode, m_ideMode)
KES_LAUNCH_GETTER(GetLessonStartTime, m_lessonStartTime)
#undef KES_LAUNCH_GETTER

void CLaunchParams::SetFlag(int step, bool done) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_steps[step] = done;
}

bool CLaunchParams::GetFlag(int step) const {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_steps.find(step);
    return it != m_steps.end() && it->second;
}

bool CLaunchParams::AllStepsDone() const {
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_linkPending || m_steps.size() <= 3) {
        return false;
    }
    for (const auto& step : m_steps) {
        if (!step.second) {
            return false;
        }
    }
    return true;
}

void CLaunchParams::ClearLinkLesson() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_lessionName.clear();
    m_lessionId.clear();
}
