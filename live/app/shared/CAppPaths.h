// The single place where the program's folders and data files are named.
// Built once on first use from three roots (the program's folder, the
// temporary folder and the user's application-data folder); the folders that
// must exist are created then. Afterwards the object only hands out paths and
// may be read from any thread. Folder paths end with exactly one separator.
//
// The folders under the temporary root (download, images, try, icon) are
// this user's alone: "kestrin/" there, or "kestrin-<uid>/" when another user
// owns the first, each made 0700 with its owner and mode checked. When
// others took both names, a folder "kestrin-<uid>-XXXXXX/" of an
// unpredictable name (mkdtemp) is made, and found again by later runs. Only
// when not even that can be had do their getters give "", and what needs
// them fails.
#pragma once

#include <string>

class CAppPaths {
public:
    // The first call must come before any other thread asks for a path.
    static CAppPaths& GetInstance();

    const wchar_t* GetExeDir() const { return m_strExeDir.c_str(); }
    const wchar_t* GetConfigFile() const { return m_strConfigFile.c_str(); }
    const wchar_t* GetTempDataFile() const { return m_strTempDataFile.c_str(); }
    const wchar_t* GetLoginFile() const { return m_strLoginFile.c_str(); }
    const wchar_t* GetPluginListFile() const { return m_strPluginListFile.c_str(); }
    const wchar_t* GetCodeBlocksDir() const { return m_strCodeBlocksDir.c_str(); }
    const wchar_t* GetVsCodeDir() const { return m_strVsCodeDir.c_str(); }
    const wchar_t* GetDeviceCheckDir() const { return m_strDeviceCheckDir.c_str(); }
    const wchar_t* GetResourcesDir() const { return m_strResourcesDir.c_str(); }
    const wchar_t* GetImagesDir() const { return m_strImagesDir.c_str(); }
    const wchar_t* GetDownloadDir() const { return m_strDownloadDir.c_str(); }
    const wchar_t* GetLogsDir() const { return m_strLogsDir.c_str(); }

    CAppPaths(const CAppPaths&) = delete;
    CAppPaths& operator=(const CAppPaths&) = delete;

private:
    CAppPaths();
    void BuildPaths();
    std::wstring GetTempRoot() const;

    std::wstring m_strExeDir;
    std::wstring m_strAppDataDir;
    std::wstring m_strTempDir;
    std::wstring m_strDownloadDir;
    std::wstring m_strImagesDir;
    std::wstring m_strPluginsDir;
    std::wstring m_strCodeBlocksDir;
    std::wstring m_strVsCodeDir;
    std::wstring m_strDeviceCheckDir;
    std::wstring m_strPluginListFile;
    std::wstring m_strLoginFile;
    std::wstring m_strConfigFile;
    std::wstring m_strTempDataFile;
    std::wstring m_strResourcesDir;
    std::wstring m_strLogsDir;
    std::wstring m_strOnlineRecordDir;
    std::wstring m_strTryDir;
    std::wstring m_strIconDir;
};
