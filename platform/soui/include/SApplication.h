// The application object of the UI library (one per process): the object
// factories, the resource providers, the named-id table, the default scale,
// the real-window handler and the message-loop factory, and the main loop.
#pragma once

#include <memory>

#include <pugixml.hpp>

#include "IMsgLoopFactory.h"
#include "IRealWndHandler.h"
#include "IRenderFactory.h"
#include "ISystemObjectRegister.h"
#include "SAutoRefPtr.h"
#include "SNamedValue.h"
#include "SObjectDefaultRegister.h"
#include "SObjectFactoryMgr.h"
#include "SResProviderMgr.h"
#include "STranslator.h"

namespace SOUI {

class SWindow;
struct ISkinObj;
class SMessageLoop;

class SApplication : public SObjectFactoryMgr {
public:
    // Registers the classes of sysObjRegister. Only one application may live
    // at a time.
    SApplication(IRenderFactory* pRendFactory, HINSTANCE hInst, const wchar_t* pszHostClassName = L"SOUIHOST",
                 const ISystemObjectRegister& sysObjRegister = SObjectDefaultRegister());
    ~SApplication() override;

    static SApplication* getSingletonPtr();
    static SApplication& getSingleton() { return *getSingletonPtr(); }

    HINSTANCE GetInstance() const { return m_hInst; }
    const SStringW& GetHostClassName() const { return m_strHostClassName; }
    IRenderFactory* GetRenderFactory() { return m_renderFactory; }

    void SetDefaultScale(int nScale);
    int GetDefaultScale() const { return m_nDefaultScale; }

    template <class T>
    BOOL RegisterWindowClass() {
        return T::GetClassType() == Window ? TplRegisterFactory<T>() : FALSE;
    }
    template <class T>
    BOOL RegisterSkinClass() {
        return T::GetClassType() == Skin ? TplRegisterFactory<T>() : FALSE;
    }
    SWindow* CreateWindowByName(const wchar_t* pszClassName) const;
    // A new skin of a registered skin class, holding one reference for the
    // caller; null for an unknown class.
    ISkinObj* CreateSkinByName(const wchar_t* pszClassName) const;

    // ---- resources
    SResProviderMgr* GetResProviderMgr() { return &m_resProviderMgr; }
    // The system resources of the library; this platform has none to copy.
    BOOL LoadSystemNamedResource(IResProvider* pResProvider);
    // "TYPE:name" (for example "LAYOUT:XML_MAINWND"), or name and type apart.
    // A missing or malformed document is logged and gives FALSE.
    BOOL LoadXmlDocument(pugi::xml_document& xmlDoc, const SStringW& strResId);
    BOOL LoadXmlDocument(pugi::xml_document& xmlDoc, const wchar_t* pszXmlName, const wchar_t* pszType);
    // The text of "@string/name" from the string table (a missing entry is
    // logged and gives an empty text); other texts come back unchanged.
    static SStringW ResolveText(const SStringW& text);
    SStringW GetString(const SStringW& name);
    // The translator of the windows' texts (the application holds a
    // reference); null for none.
    void SetTranslator(ITranslatorMgr* pTrans);
    ITranslatorMgr* GetTranslator() { return m_translator; }
    // The text in the installed languages for the context (a message of no
    // context serves every one); the text itself without a translator or a
    // translation.
    static SStringW Translate(const SStringW& text, const SStringW& context);

    void InitXmlNamedID(const SNamedID_Value* pNames, int nCount, BOOL bSorted);
    // The id of a named control, 0 for a name the table lacks.
    int GetNamedID(const wchar_t* name) const { return m_namedID.Find(name); }

    // ---- windows and the loop
    void SetRealWndHandler(IRealWndHandler* pRealHandler) { m_realWndHandler = pRealHandler; }
    IRealWndHandler* GetRealWndHandler() { return m_realWndHandler; }
    void SetMsgLoopFactory(IMsgLoopFactory* pFactory) { m_msgLoopFactory = pFactory; }
    IMsgLoopFactory* GetMsgLoopFactory() { return m_msgLoopFactory; }
    // The loop of the thread that made the application (made on first use by
    // the message-loop factory, or a plain SMessageLoop without one).
    SMessageLoop* GetMsgLoop();
    // Runs the main loop until WM_QUIT and answers its exit code; the main
    // window (hMainWnd) ends it by posting the quit.
    int Run(HWND hMainWnd);

private:
    HINSTANCE m_hInst;
    SStringW m_strHostClassName;
    SAutoRefPtr<IRenderFactory> m_renderFactory;
    int m_nDefaultScale = 100;
    SResProviderMgr m_resProviderMgr;
    SNamedID m_namedID;
    SAutoRefPtr<IRealWndHandler> m_realWndHandler;
    SAutoRefPtr<IMsgLoopFactory> m_msgLoopFactory;
    SAutoRefPtr<ITranslatorMgr> m_translator;
    SMessageLoop* m_pMsgLoop = nullptr;
    IMsgLoopFactory* m_pMsgLoopMaker = nullptr;  // the factory that made m_pMsgLoop (kept alive)
    bool m_ownLoop = false;
};

}  // namespace SOUI
