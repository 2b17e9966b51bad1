/*
 * Reads visibility and size from the toplevel GTK window behind a browser; a browser of another
 * class, or one without a toplevel, gives the defaults with exists false.
 */
#include "CefEngineDriver.h"

#include "browser/CBrowserImpl.h"

namespace KesCefTesting {

EngineWindow GetEngineWindow(CefRefPtr<CefBrowser> browser) {
    EngineWindow out;
    KesCef::CBrowserImpl* impl = dynamic_cast<KesCef::CBrowserImpl*>(browser.get());
    if (impl == nullptr || impl->Toplevel() == nullptr)
        return out;
    out.exists = true;
    out.visible = gtk_widget_get_visible(impl->Toplevel());
    gtk_window_get_size(GTK_WINDOW(impl->Toplevel()), &out.width, &out.height);
    return out;
}

}  // namespace KesCefTesting
