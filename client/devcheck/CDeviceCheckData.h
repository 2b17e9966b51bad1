// The device check's shared record: the face test's flags, the network
// quality samples and their grade, the folder of the device-check files, the
// window the configuration answers report to and the recognition services'
// configuration texts. One per process.
//
// The face flags are written by the recognition library's callback thread
// and read by the frame observer and the user-interface thread, so they are
// atomic. The rest is written by the user-interface thread and the REST
// answers' worker, under one lock; getters hand out copies.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>

class CDeviceCheckData {
public:
    static CDeviceCheckData* GetInstance();

    bool IsFaceCheckDone() const { return m_faceCheckDone.load(); }
    void SetFaceCheckDone(bool value) { m_faceCheckDone = value; }
    bool IsFacePassed() const { return m_facePassed.load(); }
    void SetFacePassed(bool value) { m_facePassed = value; }
    void ResetFaceCheck();
    bool IsNetworkProbeDone() const;
    void SetNetworkProbeDone(bool value);

    // Counts one sample in its quality class: 1 or 2; 3; 4; 5 and above; 0
    // and below.
    void AddNetworkSample(int quality);
    // Zeroes the counters, the sample count and the probe-done flag.
    void ResetNetworkSamples();
    int GetSampleCount() const;
    // 0 without samples; else by the share of samples of quality 1 to 4 in
    // percent: 1 from 70, 2 from 40, 4 above 0, 5 at 0.
    int GetNetworkGrade() const;

    // "DeviceCheck" in the program's folder, with a trailing separator; made
    // on the first call and unchanged after.
    std::wstring GetDeviceCheckDir();

    void SetNotifyWnd(HWND window);
    HWND GetNotifyWnd() const;
    void SetFaceConfig(const std::string& text);
    std::string GetFaceConfig() const;
    void SetSpeechConfig(const std::string& text);
    std::string GetSpeechConfig() const;

    // Tests: back to a new record.
    void ResetForTesting();
    // Tests: the device-check folder (with a trailing separator) in place of
    // the program's, so that parallel test programs keep their files apart.
    void SetDeviceCheckDirForTesting(const std::wstring& folder);

private:
    CDeviceCheckData() = default;

    std::atomic<bool> m_faceCheckDone{false};
    std::atomic<bool> m_facePassed{false};
    mutable std::mutex m_lock;
    bool m_networkProbeDone = false;
    int m_goodSamples = 0;     // quality 1 or 2
    int m_fairSamples = 0;     // quality 3
    int m_poorSamples = 0;     // quality 4
    int m_badSamples = 0;      // quality 5 and above
    int m_unknownSamples = 0;  // quality 0 and below
    int m_sampleCount = 0;
    std::wstring m_deviceCheckDir;
    HWND m_notifyWnd = nullptr;
    std::string m_faceConfig;
    std::string m_speechConfig;
};
