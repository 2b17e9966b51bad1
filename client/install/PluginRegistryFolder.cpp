#include "PluginRegistryFolder.h"

#include <vector>

#include "FileHelper.h"
#include "StringHelper.h"

namespace {

const DWORD kReadStep = 2048;

}  // namespace

std::wstring PluginFolderFromList(const std::wstring& list, const std::wstring& searchWord,
                                  const std::wstring& cutWord) {
    std::vector<std::wstring> parts;
    SplitString(list, L";", parts);
    for (const std::wstring& part : parts) {
        size_t at = part.find(searchWord);
        if (part.empty() || at == std::wstring::npos || at == 0) {
            continue;
        }
        size_t cut = part.find(cutWord);
        std::wstring folder = cut != std::wstring::npos && cut > 0 ? part.substr(0, cut) : part;
        if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') {
            folder += L'\\';
        }
        return folder;
    }
    return std::wstring();
}

bool ReadPluginFolderFromRegistry(const std::wstring& keyPath, const std::wstring& valueName,
                                  const std::wstring& searchWord, const std::wstring& cutWord,
                                  std::wstring& folder) {
    folder.clear();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    std::vector<BYTE> buffer(kReadStep);
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD type = REG_NONE;
    LSTATUS status;
    while ((status = RegQueryValueExW(key, valueName.c_str(), nullptr, &type, buffer.data(), &size)) ==
           ERROR_MORE_DATA) {
        buffer.resize(buffer.size() + kReadStep);
        size = static_cast<DWORD>(buffer.size());
    }
    if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
        std::wstring text(reinterpret_cast<const wchar_t*>(buffer.data()),
                          std::min<size_t>(size, buffer.size()) / sizeof(wchar_t));
        text = text.substr(0, text.find(L'\0'));
        folder = PluginFolderFromList(text, searchWord, cutWord);
    }
    RegCloseKey(key);
    return !folder.empty();
}
