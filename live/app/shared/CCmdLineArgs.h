// The key=value map of the lesson session line that Kestrin hands to
// KestrinLive ("identity=1,userKey=abc,...,"). Both programs read and write it
// through this class, so the escaping of "," "=" "%" and '"' inside values
// stays symmetric: ToString percent-encodes them, Parse decodes them.
#pragma once

#include <map>
#include <string>

class CCmdLineArgs {
public:
    CCmdLineArgs(const wchar_t* text, const wchar_t* separator);
    ~CCmdLineArgs();

    void Parse(const wchar_t* text, const wchar_t* separator);
    std::wstring GetValue(const wchar_t* key) const;
    std::wstring SetValue(const wchar_t* key, const wchar_t* value);
    std::wstring ToString();

    const std::map<std::wstring, std::wstring>& GetPairs() const { return m_pairs; }

    // The value escaping used on the session line.
    static std::wstring EncodeValue(const std::wstring& value);
    static std::wstring DecodeValue(const std::wstring& value);

private:
    std::wstring m_separator;
    std::wstring m_text;
    std::map<std::wstring, std::wstring> m_pairs;
};
