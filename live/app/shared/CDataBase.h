// The string members of the session that both the command line and the REST
// client fill: machine and client facts, the user key and the access token.
#pragma once

#include <string>

class CDataBase {
public:
    CDataBase() = default;
    virtual ~CDataBase() = default;

    virtual void SetRegMacAddr(const wchar_t* value) { m_regMacAddr = Text(value); }
    virtual const wchar_t* GetRegMacAddr() const { return m_regMacAddr.c_str(); }
    // The REST client's access token.
    virtual void SetExtraValue(const wchar_t* value) { m_extraValue = Text(value); }
    virtual const wchar_t* GetExtraValue() const { return m_extraValue.c_str(); }
    virtual void SetFileVersion(const wchar_t* value) { m_fileVersion = Text(value); }
    virtual const wchar_t* GetFileVersion() const { return m_fileVersion.c_str(); }
    virtual void SetUserKey(const wchar_t* value) { m_userKey = Text(value); }
    virtual const wchar_t* GetUserKey() const { return m_userKey.c_str(); }
    virtual void SetOsBit(const wchar_t* value) { m_osBit = Text(value); }
    virtual const wchar_t* GetOsBit() const { return m_osBit.c_str(); }
    virtual void SetOsName(const wchar_t* value) { m_osName = Text(value); }
    virtual const wchar_t* GetOsName() const { return m_osName.c_str(); }
    virtual void SetLsStartTime(const wchar_t* value) { m_lsStartTime = Text(value); }
    virtual const wchar_t* GetLsStartTime() const { return m_lsStartTime.c_str(); }

    void SetLogFilePrefix(const wchar_t* value) { m_logFilePrefix = Text(value); }
    const wchar_t* GetLogFilePrefix() const { return m_logFilePrefix.c_str(); }

protected:
    static std::wstring Text(const wchar_t* value) { return value != nullptr ? value : L""; }

private:
    std::wstring m_regMacAddr;
    std::wstring m_extraValue;
    std::wstring m_fileVersion;
    std::wstring m_userKey;
    std::wstring m_osBit;
    std::wstring m_osName;
    std::wstring m_lsStartTime;
    std::wstring m_logFilePrefix;
};
