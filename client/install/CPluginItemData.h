// What one row of the install list shows: the name, a state or warning
// text, the progress, the installed mark and the button. Install threads
// write it and the user-interface thread reads it, always under its lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace KESTRIN {

class CPluginItemData {
public:
    // A copy of the row's fields, taken under the lock.
    struct Snapshot {
        int percent = 0;
        int64_t totalBytes = 0;
        int64_t doneBytes = 0;
        std::wstring sizeText;
        int buttonEnabled = 1;
        int installedShown = 0;
        std::wstring caption;
        std::wstring warningText;
        std::wstring statusText;
        std::wstring buttonText;
        std::wstring buttonSkin;
        std::wstring buttonClass;
        std::wstring percentText = L"0%";
    };

    CPluginItemData() = default;
    virtual ~CPluginItemData() = default;
    CPluginItemData(const CPluginItemData&) = delete;
    CPluginItemData& operator=(const CPluginItemData&) = delete;

    virtual int GetPluginCode() { return 0; }

    // percent and its text; the size text "<done> / <total>  <speed>/s", or
    // empty when either count is 0 or less.
    void SetDownloadProgress(int percent, int64_t doneBytes, int64_t totalBytes, const std::wstring& speed);
    // "1.5G", "1.5M", "1.5K" above 1024^3, 1024^2 and 1024 bytes; the bare
    // count otherwise.
    static std::wstring FormatSize(int64_t bytes);

    Snapshot GetSnapshot();

    void SetCaption(const std::wstring& text);
    void SetStatusText(const std::wstring& text);
    void SetWarningText(const std::wstring& text);
    void SetButton(const std::wstring& text, const std::wstring& skin, const std::wstring& cssClass);
    void SetButtonEnabled(int enabled);
    void SetInstalledShown(int shown);
    void SetTotalBytes(int64_t bytes);
    void SetDoneBytes(int64_t bytes);
    int64_t GetTotalBytes();

protected:
    std::mutex m_lock;
    Snapshot m_data;
};

}  // namespace KESTRIN
