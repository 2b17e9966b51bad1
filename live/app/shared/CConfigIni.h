// The client configuration "config.dat" beside the program, shared by the
// live client and the main client: chosen devices, render type, the WebGL
// fallback flag and a few flags of the main client that the live client
// writes back unchanged. One process-wide object, held by a shared pointer.
#pragma once

#include <memory>
#include <string>

#include "CLocalData.h"

class CConfigIni : public CLocalData {
public:
    CConfigIni();
    ~CConfigIni() override;

    // The process-wide object; the first call creates it with the defaults
    // (it does not load the file).
    static std::shared_ptr<CConfigIni> GetInstance();

    std::string GetMicrophoneId() const { return m_strMicrophoneId; }
    std::string GetCameraId() const { return m_strCameraId; }
    std::string GetSpeakerId() const { return m_strSpeakerId; }
    void SetMicrophoneId(const std::string& id) { m_strMicrophoneId = id; }
    void SetCameraId(const std::string& id) { m_strCameraId = id; }
    void SetSpeakerId(const std::string& id) { m_strSpeakerId = id; }

    int GetVideoRenderType() const { return m_nVideoRenderType; }
    void SetVideoRenderType(int type) { m_nVideoRenderType = type; }

    // In memory only; the caller saves.
    bool GetWebglCompatible() const { return m_bWebglCompatible; }
    void SetWebglCompatible(bool compatible) { m_bWebglCompatible = compatible; }

    bool GetFirstLogin() const { return m_bFirstLogin; }
    void SetFirstLogin(bool value) { m_bFirstLogin = value; }
    bool GetDeviceChecked() const { return m_bDeviceChecked; }
    void SetDeviceChecked(bool value) { m_bDeviceChecked = value; }
    bool GetTeacherRole() const { return m_bTeacherRole; }
    void SetTeacherRole(bool value) { m_bTeacherRole = value; }
    bool GetOnlineFlag() const { return m_bOnlineFlag; }
    void SetOnlineFlag(bool value) { m_bOnlineFlag = value; }
    bool GetLiveDpiFlag() const { return m_bLiveDpiFlag; }
    void SetLiveDpiFlag(bool value) { m_bLiveDpiFlag = value; }
    std::wstring GetLastUpdateFile() const { return m_strLastUpdateFile; }
    void SetLastUpdateFile(const std::wstring& file) { m_strLastUpdateFile = file; }

protected:
    bool _ParseUserData(const char* text) override;
    bool _PackUserData(char** text) override;

private:
    bool m_bFirstLogin;
    bool m_bDeviceChecked;
    bool m_bTeacherRole;
    bool m_bOnlineFlag;
    int m_nVideoRenderType;
    bool m_bWebglCompatible;
    bool m_bLiveDpiFlag;
    std::string m_strMicrophoneId;
    std::string m_strCameraId;
    std::string m_strSpeakerId;
    std::wstring m_strLastUpdateFile;
};

// The process-wide configuration pointer: empty until the first
// CConfigIni::GetInstance creates the object.
extern std::shared_ptr<CConfigIni> g_spConfigIni;
