// The names of the program's resources ("TYPE:name"), by group, in the
// order the resource library lists them. Windows load layouts and pictures
// by these names.
#pragma once

namespace UIRES {

extern const wchar_t* const UIDEF[1];
extern const wchar_t* const LAYOUT[73];
extern const wchar_t* const PNG[365];
extern const wchar_t* const SMENU[6];
extern const wchar_t* const values[3];
extern const wchar_t* const ICON[1];
extern const wchar_t* const translator[1];
extern const wchar_t* const GIF[18];

// The three layouts that windows load beside the groups above.
extern const wchar_t* const EXTRA_LAYOUT[3];

}  // namespace UIRES
