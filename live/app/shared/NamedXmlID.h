// The named-id table: every control name of the layouts with its id, sorted
// by name in ordinal order, for the UI library's InitXmlNamedID.
#pragma once

#include "SNamedValue.h"

const int kNamedXmlIDCount = 354;

extern const SOUI::SNamedID_Value namedXmlID[kNamedXmlIDCount];
// The same names, in the same order.
extern const wchar_t* const namedXmlIDNames[kNamedXmlIDCount];
