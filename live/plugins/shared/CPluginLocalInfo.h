// The installed plug-in list "vplugins.dat": an encrypted local data file.
// Only its loading is needed so far; the entries are read when the plug-in
// framework is built.
#pragma once

#include <string>

#include "CLocalData.h"

class CPluginLocalInfo : public CLocalData {
public:
    CPluginLocalInfo();
    ~CPluginLocalInfo() override;

    // The decrypted JSON text of the last load (empty before one).
    const std::string& GetText() const { return m_text; }

protected:
    bool _ParseUserData(const char* text) override;

private:
    std::string m_text;
};
