// What the install tests share: a process-wide set-up of private folders
// (temporary folder, registry file), a tool helper with a folder of its own,
// and a manager that records the states it hears.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CPluginManagerEx.h"
#include "IInstallHelper.h"
#include "KesWideText.h"
#include "IResProvider.h"
#include "PluginHeader.h"
#include "SApplication.h"

namespace installtest {

// Every test process gets its own temporary folder (the download folder is
// under it) and registry file, set before anything reads them, and the UI
// application over the program's resources (the rows' texts). The temporary
// folder is one that every user may write, as /tmp is, in which another
// user took both of the client's fixed folder names first (only root can
// give folders away: elsewhere nothing is planted): every install then runs
// from the client's folder of an unpredictable name.
class CInstallEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/kes-install-XXXXXX";
        root = mkdtemp(pattern);
        chmod(root.c_str(), 01777);
        victim = root + "/victim.zip";
        std::ofstream(victim) << "the user's own file";
        planted = true;
        for (const std::string& name : {std::string("kestrin"), "kestrin-" + std::to_string(geteuid())}) {
            const std::string download = root + "/" + name + "/download";
            std::filesystem::create_directories(download);
            std::filesystem::create_symlink(victim, download + "/kestrin_plugin_4101.zip");
            chmod((root + "/" + name).c_str(), 0777);
            chmod(download.c_str(), 0777);
            planted = planted && lchown((root + "/" + name).c_str(), 65534, 65534) == 0 &&
                      lchown(download.c_str(), 65534, 65534) == 0 &&
                      lchown((download + "/kestrin_plugin_4101.zip").c_str(), 65534, 65534) == 0;
        }
        setenv("TMPDIR", root.c_str(), 1);
        setenv("KES_REGISTRY_FILE", (root + "/registry.json").c_str(), 1);
        app = new SOUI::SApplication(nullptr, nullptr, L"SOUIHOST");
        SOUI::IResProvider* res = nullptr;
        ASSERT_TRUE(SOUI::CreateResProvider(SOUI::RES_FILE, reinterpret_cast<SOUI::IObjRef**>(&res)));
        std::wstring dir = KesWin32::Utf8ToWide(std::string(KES_SOURCE_DIR) + "/res");
        ASSERT_TRUE(res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0));
        app->GetResProviderMgr()->AddResProvider(res);
        res->Release();
    }
    void TearDown() override {
        delete app;
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::string root;
    std::string victim;
    bool planted = false;
    SOUI::SApplication* app = nullptr;
};

// A tool unpacked or installed into `folder`, its program "tool.exe".
class CTestPlugin : public PluginHeader {
public:
    CTestPlugin(int code, int kind, const std::filesystem::path& folder)
        : PluginHeader(code, kind, 7, 1), m_folder(KesWin32::Utf8ToWide(folder.string() + "/")) {
        m_strExeName = L"tool.exe";
    }
    std::wstring FindInstallFolder() override { return m_folder; }

private:
    std::wstring m_folder;
};

inline CPluginServerInfo Offer(int code, int fileType, const std::string& url, const std::wstring& md5,
                               const std::wstring& version = L"2.0") {
    CPluginServerInfo info;
    info.pluginCode = code;
    info.fileType = fileType;
    info.name = L"Tool " + std::to_wstring(code);
    info.downloadUrl = KesWin32::Utf8ToWide(url);
    info.fileMd5 = md5;
    info.version = version;
    return info;
}

// The manager, recording every state per plug-in code.
class CRecordingManager : public CPluginManagerEx {
public:
    void OnInstallState(IInstallHelper* helper, int state, const std::wstring& text) override {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_states[helper->GetPluginCode()].push_back(state);
        }
        m_changed.notify_all();
        CPluginManagerEx::OnInstallState(helper, state, text);
    }
    std::vector<int> States(int code) {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_states[code];
    }
    // Waits until the code's states end with `state` (bounded).
    bool WaitState(int code, int state, std::chrono::milliseconds bound = std::chrono::milliseconds(20000)) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, bound, [&] {
            const auto& states = m_states[code];
            return !states.empty() && states.back() == state;
        });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::map<int, std::vector<int>> m_states;
};

}  // namespace installtest
