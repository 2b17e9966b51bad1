/*
 * Makes the live client's own window and skin classes known to the SOUI application, so that
 * layouts can create them by class name.
 */
#include "RegisterLiveUiClasses.h"

#include "CApngAniPlayer.h"
#include "CBlocksAnimationWnd.h"
#include "CPlayAnimationWnd.h"
#include "CefWnd.h"
#include "SGifPlayer.h"
#include "SLiveBtnContainerWnd.h"
#include "SLivePluginContainerWnd.h"
#include "SLiveVideoContainerWnd.h"
#include "SLiveViewTipWnd.h"
#include "SPluginWrapWnd.h"
#include "SSkinAPNG.h"
#include "SSkinGif.h"
#include "SVideoControlWnd.h"
#include "SVideoOccupyWnd.h"
#include "SVideoWrapWnd.h"
#include "SWebLoadingWnd.h"

// Has to run once the application object exists and before the first layout that uses these
// classes is loaded, as SOUI finds a class by name at the moment it builds the element. A new
// control needs its header above and a line here.
BOOL RegisterLiveUiClasses(SOUI::SApplication* app) {
    using SOUI::Skin;
    using SOUI::Window;
    BOOL ret = FALSE;
    ret = RegisterLiveUiClass<SOUI::SGifPlayer>(app, Window);
    // Skins are registered under a type of their own, so SOUI looks them up apart from the
    // windows; the wrong type would leave the name unfound.
    ret = RegisterLiveUiClass<SOUI::SSkinGif>(app, Skin);
    ret = RegisterLiveUiClass<SOUI::SSkinAPNG>(app, Skin);
    ret = RegisterLiveUiClass<KESTRIN::SVideoControlWnd>(app, Window);
    ret = RegisterLiveUiClass<KESTRIN::SVideoWrapWnd>(app, Window);
    ret = RegisterLiveUiClass<KESTRIN::SLiveVideoContainerWnd>(app, Window);
    ret = RegisterLiveUiClass<KESTRIN::SVideoOccupyWnd>(app, Window);
    ret = RegisterLiveUiClass<KESTRIN::SLiveBtnContainerWnd>(app, Window);
    ret = RegisterLiveUiClass<KESTRIN::SLiveViewTipWnd>(app, Window);
    ret = RegisterLiveUiClass<KESTRIN::SLivePluginContainerWnd>(app, Window);
    // The browser window has no class name of its own: it registers under
    // the host window's, and only when that name is still free.
    ret = RegisterLiveUiClass<KESTRIN::CefWnd>(app, Window);
    ret = RegisterLiveUiClass<KESTRIN::SWebLoadingWnd>(app, Window);
    ret = RegisterLiveUiClass<KESTRIN::SPluginWrapWnd>(app, Window);
    ret = RegisterLiveUiClass<CPlayAnimationWnd>(app, Window);
    ret = RegisterLiveUiClass<CBlocksAnimationWnd>(app, Window);
    ret = RegisterLiveUiClass<CApngAniPlayer>(app, Window);
    return ret;
}
