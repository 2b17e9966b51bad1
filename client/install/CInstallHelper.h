// The install helper of one plug-in: its row's texts for each state, the
// unpack progress, and the back-up of a plug-in unpacked into a folder of
// its own (install kind 2), moved aside before an install and put back when
// the install fails.
#pragma once

#include <string>

#include "CPluginItemData.h"
#include "IInstallHelper.h"
#include "IPluginInstallCallBack.h"
#include "ProgressCallback.h"

class CPluginManagerEx;

namespace KESTRIN {

class CInstallHelper : public SevenZip::ProgressCallback,
                       public IPluginInstallCallBack,
                       public IInstallHelper,
                       public CPluginItemData {
public:
    // The manager queues the helper's installs.
    CInstallHelper(PluginHeader* plugin, CPluginManagerEx* manager);
    ~CInstallHelper() override;

    bool BackUp() override;
    bool Recover() override;
    bool ClearBackUp() override;
    // Queues an update (missing or outdated plug-in) or a re-install.
    void StartInstall() override;
    bool IsReady() override;
    void Cancel() override;
    int GetPluginCode() override;
    PluginHeader* GetPlugin() override;

    // The row's texts of the helper's own run.
    void OnInstallState(IInstallHelper* helper, int state, const std::wstring& text) override;

    void OnStartWithTotal(const std::wstring& path, unsigned long long totalBytes) override;
    void OnRatioInfo(unsigned long long inSize, unsigned long long outSize) override;
    void OnDone(const std::wstring& path) override;
    bool OnFileBegin(const std::wstring& destination, const std::wstring& itemPath) override;
    bool OnFileEnd(const std::wstring& path, unsigned long long size) override;

    // Fills the row from the plug-in's facts.
    void UpdateItemInfo();

    const std::wstring& GetBackUpFolder() const { return m_strBackUpFolder; }

protected:
    PluginHeader* m_pPlugin;
    CPluginManagerEx* m_pManager;
    std::wstring m_strBackUpFolder;
};

}  // namespace KESTRIN
