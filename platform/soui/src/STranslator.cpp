/*
 * Translates texts by the installed languages. SLang::Load fills a map keyed by context and source
 * text, and SLang::Tr reads it. STranslatorMgr holds a reference on each installed language and
 * asks them in order until one answers; a text that none of them knows comes back unchanged.
 */
#include "STranslator.h"

#include <string>

#include "KesWideText.h"

namespace SOUI {

namespace {

SStringW Text(const char* utf8) {
    return SStringW(KesWin32::Utf8ToWide(utf8).c_str());
}

}  // namespace

BOOL SLang::Load(const pugi::xml_node& language) {
    if (!language || std::string(language.name()) != "language") {
        return FALSE;
    }
    m_name = Text(language.attribute("name").value());
    m_messages.clear();
    for (pugi::xml_node context : language.children("context")) {
        SStringW contextName = Text(context.attribute("name").value());
        for (pugi::xml_node message : context.children("message")) {
            SStringW source = Text(message.child_value("source"));
            // A message without source text has no key and is skipped. One with an empty
            // translation is stored, but Tr treats it as not found, so the next language gets its
            // turn.
            if (!source.IsEmpty()) {
                m_messages[std::make_pair(contextName, source)] = Text(message.child_value("translation"));
            }
        }
    }
    return TRUE;
}

BOOL SLang::Tr(const SStringW& source, const SStringW& context, SStringW& translation) const {
    auto it = m_messages.find(std::make_pair(context, source));
    if (it == m_messages.end()) {
        // A miss in the window's own context falls back to the messages whose context has no name.
        it = m_messages.find(std::make_pair(SStringW(), source));
    }
    if (it == m_messages.end() || it->second.IsEmpty()) {
        return FALSE;
    }
    translation = it->second;
    return TRUE;
}

STranslatorMgr::~STranslatorMgr() {
    for (ITranslator* language : m_languages) {
        language->Release();
    }
}

BOOL STranslatorMgr::CreateTranslator(ITranslator** ppTranslator) {
    if (!ppTranslator) {
        return FALSE;
    }
    *ppTranslator = new SLang();
    return TRUE;
}

BOOL STranslatorMgr::InstallTranslator(ITranslator* pTranslator) {
    if (!pTranslator) {
        return FALSE;
    }
    UninstallTranslator(pTranslator->Name());
    pTranslator->AddRef();
    // The newest language goes to the front, so it wins over those installed before it.
    m_languages.insert(m_languages.begin(), pTranslator);
    return TRUE;
}

BOOL STranslatorMgr::UninstallTranslator(const SStringW& name) {
    for (auto it = m_languages.begin(); it != m_languages.end(); ++it) {
        if ((*it)->Name() == name) {
            (*it)->Release();
            m_languages.erase(it);
            return TRUE;
        }
    }
    return FALSE;
}

SStringW STranslatorMgr::Tr(const SStringW& source, const SStringW& context) const {
    SStringW translation;
    for (const ITranslator* language : m_languages) {
        if (language->Tr(source, context, translation)) {
            return translation;
        }
    }
    return source;
}

}  // namespace SOUI
