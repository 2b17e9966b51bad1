/*
 * Holds the application object that the static helpers find through one shared pointer, and ties
 * together object creation by class name, resource lookup, text translation and the message loop.
 * The constructor publishes the object, lets the given register add its windows and skins, and
 * then registers the host window class. Text passes through ResolveText, which swaps a string
 * reference for the string that the resource providers hold, and Translate, which asks the
 * translator if one is set. The message loop is made on first use, and the destructor gives it
 * back in the way it was obtained.
 */
#include "SApplication.h"

#include "ISkinObj.h"

#include <atomic>

#include "Loglane.h"
#include "SHostWnd.h"
#include "SMessageLoop.h"
#include "SUiScript.h"
#include "SWindow.h"

namespace SOUI {

namespace {
std::atomic<SApplication*> g_app{nullptr};
}

SApplication::SApplication(IRenderFactory* pRendFactory, HINSTANCE hInst, const wchar_t* pszHostClassName,
                           const ISystemObjectRegister& sysObjRegister)
    : m_hInst(hInst),
      m_strHostClassName(pszHostClassName ? pszHostClassName : L"SOUIHOST"),
      m_renderFactory(pRendFactory) {
    if (g_app.load()) {
        Loglane::ErrorLog("SApplication: a second application replaces the first");
    }
    // Published before the register runs, so code called from there can already reach this object
    // through getSingletonPtr.
    g_app = this;
    sysObjRegister.RegisterWindows(this);
    sysObjRegister.RegisterSkins(this);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = &SHostWnd::_WndProc;
    wc.hInstance = hInst;
    wc.lpszClassName = m_strHostClassName.c_str();
    // A class that already exists counts as success, since the name may have been registered
    // earlier in the same process.
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        Loglane::ErrorLog("SApplication: the host window class could not be registered");
    }
    // A whole-program run without a person: the scripted user, if one is
    // named, acts on this (the UI) thread.
    SUiScript::StartFromEnvironment();
}

SApplication::~SApplication() {
    SUiScript::Stop();
    if (m_pMsgLoop) {
        // A loop made here with new is deleted here. One made by the factory goes back to that
        // factory, so this must happen before the factory's reference is released below.
        if (m_ownLoop || !m_pMsgLoopMaker) {
            delete m_pMsgLoop;
        } else {
            m_pMsgLoopMaker->DestroyMsgLoop(m_pMsgLoop);
        }
        m_pMsgLoop = nullptr;
    }
    if (m_pMsgLoopMaker) {
        m_pMsgLoopMaker->Release();
        m_pMsgLoopMaker = nullptr;
    }
    UnregisterClassW(m_strHostClassName.c_str(), m_hInst);
    SApplication* self = this;
    // Clears the shared pointer only if it still names this object. If a second application has
    // replaced it, that one stays reachable.
    g_app.compare_exchange_strong(self, nullptr);
}

SApplication* SApplication::getSingletonPtr() {
    return g_app;
}

void SApplication::SetDefaultScale(int nScale) {
    if (nScale > 0) {
        m_nDefaultScale = nScale;
    }
}

SWindow* SApplication::CreateWindowByName(const wchar_t* pszClassName) const {
    SObject* obj = CreateObject(SObjectInfo(pszClassName, Window));
    if (!obj) {
        return nullptr;
    }
    SWindow* wnd = dynamic_cast<SWindow*>(obj);
    if (!wnd) {
        // An object registered under this name but of another C++ type is destroyed here, and the
        // caller gets null.
        delete obj;
    }
    return wnd;
}

ISkinObj* SApplication::CreateSkinByName(const wchar_t* pszClassName) const {
    SObject* obj = CreateObject(SObjectInfo(pszClassName, Skin));
    if (!obj) {
        return nullptr;
    }
    ISkinObj* skin = dynamic_cast<ISkinObj*>(obj);
    if (!skin) {
        delete obj;
    }
    return skin;
}

BOOL SApplication::LoadSystemNamedResource(IResProvider* pResProvider) {
    return pResProvider ? TRUE : FALSE;
}

BOOL SApplication::LoadXmlDocument(pugi::xml_document& xmlDoc, const SStringW& strResId) {
    // Splits at the first colon: "layout:main" gives type "layout" and name "main", and any later
    // colon stays in the name.
    size_t colon = strResId.find(L':');
    if (colon == SStringW::npos) {
        Loglane::ErrorLog("SApplication::LoadXmlDocument: \"%s\" has no type", S_CW2A(strResId).c_str());
        return FALSE;
    }
    SStringW type = strResId.substr(0, colon);
    SStringW name = strResId.substr(colon + 1);
    return LoadXmlDocument(xmlDoc, name.c_str(), type.c_str());
}

BOOL SApplication::LoadXmlDocument(pugi::xml_document& xmlDoc, const wchar_t* pszXmlName,
                                   const wchar_t* pszType) {
    if (!pszXmlName || !pszType) {
        return FALSE;
    }
    return m_resProviderMgr.LoadXml(xmlDoc, pszType, pszXmlName);
}

SStringW SApplication::GetString(const SStringW& name) {
    SStringW value;
    if (!m_resProviderMgr.GetString(name, &value)) {
        Loglane::ErrorLog("SApplication: string \"%s\" not found", S_CW2A(name).c_str());
        return SStringW();
    }
    return value;
}

SStringW SApplication::ResolveText(const SStringW& text) {
    static const wchar_t kPrefix[] = L"@string/";
    // The prefix is 8 characters long, so "@string/ok" looks up "ok". Other text comes back as it
    // is, and the string found is not resolved again.
    if (text.compare(0, 8, kPrefix) != 0) {
        return text;
    }
    SApplication* app = getSingletonPtr();
    if (!app) {
        Loglane::ErrorLog("SApplication: no application for \"%s\"", S_CW2A(text).c_str());
        return SStringW();
    }
    return app->GetString(text.substr(8));
}

void SApplication::SetTranslator(ITranslatorMgr* pTrans) {
    m_translator = pTrans;
}

SStringW SApplication::Translate(const SStringW& text, const SStringW& context) {
    SApplication* app = getSingletonPtr();
    if (!app || !app->m_translator || text.empty()) {
        return text;
    }
    return app->m_translator->Tr(text, context);
}

void SApplication::InitXmlNamedID(const SNamedID_Value* pNames, int nCount, BOOL bSorted) {
    m_namedID.Init(pNames, nCount, bSorted);
}

// The loop is created once and then reused, so a factory set after the first call has no effect on
// it.
SMessageLoop* SApplication::GetMsgLoop() {
    if (!m_pMsgLoop) {
        if (m_msgLoopFactory) {
            m_pMsgLoopMaker = m_msgLoopFactory;
            m_pMsgLoopMaker->AddRef();
            m_pMsgLoop = m_pMsgLoopMaker->CreateMsgLoop();
            m_ownLoop = false;
        }
        // Also reached when the factory returned null. The factory reference is then still held,
        // and m_ownLoop makes the destructor delete this loop itself.
        if (!m_pMsgLoop) {
            m_pMsgLoop = new SMessageLoop();
            m_ownLoop = true;
        }
    }
    return m_pMsgLoop;
}

int SApplication::Run(HWND hMainWnd) {
    // An interrupt closes the main window, which decides how the program
    // ends (asking first, if it asks).
    KesSetCloseOnSignalWindow(hMainWnd);
    int result = GetMsgLoop()->Run();
    // Withdrawn once the loop ends, so that a later interrupt is not aimed at a window that may be
    // gone.
    KesSetCloseOnSignalWindow(nullptr);
    return result;
}

}  // namespace SOUI
