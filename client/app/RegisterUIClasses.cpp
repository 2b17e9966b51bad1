#include "RegisterUIClasses.h"

#include "CefWnd.h"
#include "OsrCefWnd.h"
#include "SConfigRadioBox.h"
#include "SGifPlayer.h"
#include "SImageMaskWnd.h"
#include "SPluginItemWnd.h"
#include "SPluginWrapWnd.h"
#include "SSkinAPNG.h"
#include "SSkinGif.h"
#include "SWebLoadingWnd.h"
#include "TplSObjectFactory.h"

namespace {

template <class T>
BOOL Register(SOUI::SApplication* app) {
    return app != nullptr ? app->RegisterFactory(SOUI::TplSObjectFactory<T>(), FALSE) : FALSE;
}

}  // namespace

BOOL RegisterUIClasses(SOUI::SApplication* app) {
    BOOL ret = FALSE;
    ret = Register<SOUI::SImageMaskWnd>(app);
    ret = Register<SOUI::SGifPlayer>(app);
    ret = Register<SOUI::SSkinGif>(app);
    ret = Register<SOUI::SSkinAPNG>(app);
    ret = Register<KESTRIN::CefWnd>(app);
    ret = Register<KESTRIN::OsrCefWnd>(app);
    ret = Register<KESTRIN::SWebLoadingWnd>(app);
    ret = Register<KESTRIN::SPluginItemWnd>(app);
    ret = Register<KESTRIN::SPluginWrapWnd>(app);
    ret = Register<KESTRIN::SConfigRadioBox>(app);
    return ret;
}
