#include "CRecordHelper.h"

#include "FileHelper.h"
#include "KesWideText.h"
#include "Loglane.h"
#include "ProcessHelper.h"
#include "SafeFileName.h"
#include "StringHelper.h"

#include <cwctype>
#include <filesystem>
#include <vector>

namespace {

const wchar_t kRecorderTitle[] = L"OBSStudio_TeacherClient";
const wchar_t kRecorderProgram[] = L"obs32.exe";
const DWORD kRestartWaitMs = 180000;

// The recorder reads its save folder as UTF-16 without a terminating zero.
std::vector<unsigned char> ToUtf16Le(const std::wstring& text) {
    std::vector<unsigned char> bytes;
    bytes.reserve(text.size() * 2);
    auto put = [&bytes](uint32_t unit) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>((unit >> 8) & 0xFF));
    };
    for (wchar_t c : text) {
        uint32_t cp = static_cast<uint32_t>(c);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            put(0xD800 + (cp >> 10));
            put(0xDC00 + (cp & 0x3FF));
        } else {
            put(cp <= 0xFFFF ? cp : 0xFFFD);
        }
    }
    return bytes;
}

bool SameProgramName(const std::wstring& a, const std::wstring& b) {
    return KesWin32::EqualNoCaseAnyLetter(a, b);
}

bool ProgramFileExists(const std::wstring& windowsPath) {
    // The program's Windows name ("obs32.exe") has a file name of its own on
    // this platform.
    return FileExists(KesWin32::MapFileName(windowsPath));
}

}  // namespace

CRecordHelper::CRecordHelper() : m_recordState(RECORD_STOPPED), m_recorderPid(0) {}

CRecordHelper::~CRecordHelper() {}

int CRecordHelper::GetRecordState() {
    return m_recordState;
}

void CRecordHelper::SetRecordState(int state) {
    m_recordState = state;
}

bool CRecordHelper::IsObsRunning() {
    return GetProcessIdByName(kRecorderProgram) != 0;
}

std::wstring CRecordHelper::ClientFolder() {
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length < MAX_PATH ? length : MAX_PATH - 1);
    size_t cut = folder.find_last_of(L"\\/");
    return cut == std::wstring::npos ? std::wstring() : folder.substr(0, cut);
}

std::wstring CRecordHelper::SafeArguments(const std::wstring& arguments) {
    // The save folder comes from the lesson name: everything between the
    // quote after "--savepath" and the last quote is that name, whatever
    // quotes it holds itself, and keeps only safe file-name characters.
    const std::wstring option = L"--savepath";
    size_t at = arguments.find(option);
    if (at == std::wstring::npos) {
        return arguments;
    }
    size_t open = arguments.find(L'"', at + option.size());
    size_t close = arguments.rfind(L'"');
    if (open != std::wstring::npos && close != std::wstring::npos && close > open) {
        std::wstring name = arguments.substr(open + 1, close - open - 1);
        return arguments.substr(0, open + 1) + MakeSafeFileName(name) + arguments.substr(close);
    }
    size_t start = arguments.find_first_not_of(L' ', at + option.size());
    if (start == std::wstring::npos) {
        return arguments;
    }
    return arguments.substr(0, start) + MakeSafeFileName(arguments.substr(start));
}

void CRecordHelper::CallObsProcess(const std::wstring& arguments) {
    std::wstring safeArguments = SafeArguments(arguments);
    Loglane::InfoLog("CRecordHelper::CallObsProcess:%s", UnicodeToUtf8(safeArguments).c_str());
    std::filesystem::path folder = std::filesystem::path(ClientFolder()) / L"Record" / L"bin" / L"32bit";
    std::wstring program = (folder / kRecorderProgram).wstring();
    if (!ProgramFileExists(program)) {
        Loglane::ErrorLog("CRecordHelper::CallObsProcess error: obs file not exist");
        return;
    }
    std::vector<wchar_t> commandLine(safeArguments.begin(), safeArguments.end());
    commandLine.push_back(L'\0');
    std::wstring workFolder = folder.wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOW;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workFolder.c_str(), &startup, &process)) {
        Loglane::ErrorLog("CRecordHelper::CallObsProcess error: obs file call error:[%d]",
                          static_cast<int>(GetLastError()));
        return;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    m_recorderPid = process.dwProcessId;
    Loglane::InfoLog("CRecordHelper::CallObsProcess OK");
    m_recordState = RECORD_STARTING;
}

void CRecordHelper::RestartWitnRecording(const std::wstring& arguments) {
    Loglane::InfoLog("CRecordHelper::RestartWitnRecording:%s",
                     UnicodeToUtf8(SafeArguments(arguments)).c_str());
    // Only a recorder that this client started is ended; one that the user
    // or another program runs is theirs.
    DWORD pid = 0;
    for (DWORD started : KesWin32::GetStartedProcessIds()) {
        if (SameProgramName(GetProcessNameById(started), kRecorderProgram)) {
            pid = started;
            break;
        }
    }
    if (pid == 0) {
        DWORD other = GetProcessIdByName(kRecorderProgram);
        if (other != 0) {
            Loglane::ErrorLog(
                "CRecordHelper::RestartWitnRecording: obs32.exe [%u] was not started by this client", other);
        }
        return;
    }
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) {
        return;
    }
    TerminateProcess(process, 4);
    WaitForSingleObject(process, kRestartWaitMs);
    CloseHandle(process);
    CallObsProcess(arguments);
}

bool CRecordHelper::CallObsStartRecord(const std::wstring& savePath) {
    Loglane::InfoLog("CRecordHelper::CallObsStartRecord");
    // Starting before the command goes: a recorder may report that it
    // records while the command is still being handled, and that report
    // must not be overwritten afterwards. A command that reached no recorder
    // starts nothing: the state goes back to what it was, so the caller's
    // fallback (a restart) decides what happens.
    int before = m_recordState;
    m_recordState = RECORD_STARTING;
    bool found = SendCopyData(OBS_CMD_START, MakeSafeFileName(savePath));
    if (!found) {
        m_recordState = before;
    }
    return found;
}

void CRecordHelper::CallObsStopRecord() {
    Loglane::InfoLog("CRecordHelper::CallObsStopRecord");
    // Every close stops recording; without a recorder there is nothing to
    // stop, which is no error.
    if (FindWindowW(nullptr, kRecorderTitle) == nullptr) {
        Loglane::InfoLog("CRecordHelper::CallObsStopRecord: no recorder window");
    } else {
        SendCopyData(OBS_CMD_STOP, std::wstring());
    }
    m_recordState = RECORD_STOPPED;
}

void CRecordHelper::CallObsExit() {
    Loglane::InfoLog("CRecordHelper::CallObsExit");
    // Every close ends the recorder; a lesson without one has nothing to end,
    // which is no error.
    if (FindWindowW(nullptr, kRecorderTitle) == nullptr) {
        Loglane::InfoLog("CRecordHelper::CallObsExit: no recorder window");
    } else {
        SendCopyData(OBS_CMD_EXIT, std::wstring());
    }
    m_recordState = RECORD_EXITING;
}

bool CRecordHelper::SendCopyData(int code, const std::wstring& data) {
    HWND window = FindWindowW(nullptr, kRecorderTitle);
    if (window == nullptr) {
        Loglane::ErrorLog("CRecordHelper::SendCopyData error: null window");
        return false;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != 0) {
        m_recorderPid = pid;  // its reports are accepted from now on
    }
    std::vector<unsigned char> bytes;
    COPYDATASTRUCT copy{};
    copy.dwData = static_cast<ULONG_PTR>(code);
    if (code == OBS_CMD_START) {
        bytes = ToUtf16Le(data);
        copy.cbData = static_cast<DWORD>(bytes.size());
        copy.lpData = bytes.empty() ? nullptr : bytes.data();
    }
    SendMessageW(window, WM_COPYDATA, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&copy));
    return true;
}

bool CRecordHelper::IsRecorderProcess(DWORD processId) {
    if (processId == 0 || processId != m_recorderPid) {
        return false;
    }
    std::wstring name = GetProcessNameById(processId);
    return SameProgramName(name, kRecorderProgram);
}

bool CRecordHelper::AcceptReport(HWND sender, const COPYDATASTRUCT* data, int* code) {
    if (data == nullptr) {
        Loglane::ErrorLog("CRecordHelper::AcceptReport: report without data refused");
        return false;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(sender, &pid);
    if (!IsRecorderProcess(pid)) {
        Loglane::ErrorLog("CRecordHelper::AcceptReport: report %u from process %u refused: not the recorder",
                          static_cast<unsigned>(data->dwData), pid);
        return false;
    }
    if (data->dwData < OBS_REPORT_NO_SPACE || data->dwData > OBS_REPORT_STARTED) {
        Loglane::ErrorLog("CRecordHelper::AcceptReport: unknown report %u refused",
                          static_cast<unsigned>(data->dwData));
        return false;
    }
    if (code != nullptr) {
        *code = static_cast<int>(data->dwData);
    }
    return true;
}
