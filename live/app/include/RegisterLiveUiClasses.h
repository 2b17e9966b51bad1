// Makes the live client's own window and skin classes known to the UI
// library under the element names its layouts use.
#pragma once

#include "SApplication.h"

// Registers the 16 classes in their fixed order, never replacing a class the
// application already has; answers the result of the last registration.
BOOL RegisterLiveUiClasses(SOUI::SApplication* app);

// One row: registers T when its class kind is the expected one (window or
// skin); a class of another kind is skipped (FALSE).
template <class T>
BOOL RegisterLiveUiClass(SOUI::SApplication* app, int expectedType) {
    if (!app || T::GetClassType() != expectedType) {
        return FALSE;
    }
    return app->RegisterFactory(SOUI::TplSObjectFactory<T>(), FALSE);
}
