// Control of the external screen recorder "obs32.exe" that ships beside the
// client under "Record\bin\32bit": starts, restarts and stops it, sends it
// commands by WM_COPYDATA to its window "OBSStudio_TeacherClient", and keeps
// the recording state that the rest of the client reads. All on the
// user-interface thread.
#pragma once

#include <windows.h>

#include <string>

class CRecordHelper {
public:
    // Record states.
    enum {
        RECORD_STOPPED = 0,
        RECORD_STARTING = 1,
        RECORD_RECORDING = 2,
        RECORD_FAILED = 3,
        RECORD_FAILED_WHILE_RECORDING = 4,
        RECORD_EXITING = 5,
    };
    // Commands sent to the recorder (dwData of WM_COPYDATA).
    enum {
        OBS_CMD_STOP = 1,
        OBS_CMD_START = 2,
        OBS_CMD_EXIT = 3,
    };
    // Reports the recorder sends back.
    enum {
        OBS_REPORT_NO_SPACE = 1,
        OBS_REPORT_ERROR = 2,
        OBS_REPORT_STARTED = 3,
    };

    CRecordHelper();
    ~CRecordHelper();

    int GetRecordState();
    void SetRecordState(int state);

    // A process named "obs32.exe" exists.
    bool IsObsRunning();
    // Starts the recorder with these arguments (" --startrecording
    // --savepath \"<name>\""); the save folder keeps only safe file-name
    // characters.
    void CallObsProcess(const std::wstring& arguments);
    // Ends the recorder this client started and starts it again. A recorder
    // that this client did not start is left alone.
    void RestartWitnRecording(const std::wstring& arguments);
    // Sends the start command with the save folder; true when the recorder's
    // window was found. Only then does the state become "starting".
    bool CallObsStartRecord(const std::wstring& savePath);
    void CallObsStopRecord();
    void CallObsExit();
    // Finds the recorder's window and sends it one command; true when found.
    bool SendCopyData(int code, const std::wstring& data);

    // Whether a WM_COPYDATA report comes from the recorder this client
    // started or sent commands to (its sender handle names the process), and
    // is one of the three reports. Anything else is logged and refused.
    bool AcceptReport(HWND sender, const COPYDATASTRUCT* data, int* code);
    bool IsRecorderProcess(DWORD processId);

private:
    static std::wstring ClientFolder();
    static std::wstring SafeArguments(const std::wstring& arguments);

    int m_recordState;
    DWORD m_recorderPid;  // the recorder we started or whose window we found
};
