// The translator: language objects made from a "translator" resource
// (<language name="..."><context name="..."><message><source>..</source>
// <translation>..</translation></message></context></language>) and the
// manager they are installed in, which translates a text of a context.
#pragma once

#include <windows.h>

#include <pugixml.hpp>

#include <map>
#include <utility>
#include <vector>

#include "SAutoRefPtr.h"
#include "SStringW.h"
#include "TObjRefImpl.h"

namespace SOUI {

class ITranslator : public IObjRef {
public:
    // Reads the language from its "language" node; FALSE for another node.
    virtual BOOL Load(const pugi::xml_node& language) = 0;
    virtual SStringW Name() const = 0;
    // The translation of `source` in `context` (a message of no context
    // serves every context); FALSE when the language has none.
    virtual BOOL Tr(const SStringW& source, const SStringW& context, SStringW& translation) const = 0;
};

class ITranslatorMgr : public IObjRef {
public:
    // A new, empty language object; the caller gets one reference.
    virtual BOOL CreateTranslator(ITranslator** ppTranslator) = 0;
    // Installs the language (a language of the same name is replaced).
    virtual BOOL InstallTranslator(ITranslator* pTranslator) = 0;
    virtual BOOL UninstallTranslator(const SStringW& name) = 0;
    virtual int GetTranslatorCount() const = 0;
    // The text in the installed languages, latest first; the source itself
    // when none has it.
    virtual SStringW Tr(const SStringW& source, const SStringW& context) const = 0;
};

class SLang : public TObjRefImpl<ITranslator> {
public:
    BOOL Load(const pugi::xml_node& language) override;
    SStringW Name() const override { return m_name; }
    BOOL Tr(const SStringW& source, const SStringW& context, SStringW& translation) const override;

private:
    SStringW m_name;
    std::map<std::pair<SStringW, SStringW>, SStringW> m_messages;  // (context, source) -> text
};

class STranslatorMgr : public TObjRefImpl<ITranslatorMgr> {
public:
    STranslatorMgr() = default;
    ~STranslatorMgr() override;
    STranslatorMgr(const STranslatorMgr&) = delete;
    STranslatorMgr& operator=(const STranslatorMgr&) = delete;

    BOOL CreateTranslator(ITranslator** ppTranslator) override;
    BOOL InstallTranslator(ITranslator* pTranslator) override;
    BOOL UninstallTranslator(const SStringW& name) override;
    int GetTranslatorCount() const override { return static_cast<int>(m_languages.size()); }
    SStringW Tr(const SStringW& source, const SStringW& context) const override;

private:
    std::vector<ITranslator*> m_languages;  // one reference each
};

}  // namespace SOUI
