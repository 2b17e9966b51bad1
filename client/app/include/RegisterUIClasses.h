// Makes the main client's own window and skin classes known to the UI
// library under the element names its layouts use.
#pragma once

#include "SApplication.h"

// Registers the classes in their fixed order, never replacing a class the
// application already has; answers the result of the last registration.
BOOL RegisterUIClasses(SOUI::SApplication* app);
