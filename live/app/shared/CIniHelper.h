// Access to INI files through the private-profile functions. Stateless; the
// arguments come file first, section last.
#pragma once

#include <string>

class CIniHelper {
public:
    // The key's integer value, 0 when missing.
    static int GetInt(const std::wstring& file, const std::wstring& key, const std::wstring& section);
    // The key's text into `value`; false, with `value` untouched, when the key
    // is missing. A present key with an empty value gives true and "".
    static bool GetString(const std::wstring& file, const std::wstring& key, std::wstring& value,
                          const std::wstring& section);
    // Sets the key, creating file and section as needed.
    static bool WriteString(const std::wstring& file, const std::wstring& key, const std::wstring& value,
                            const std::wstring& section);
};
