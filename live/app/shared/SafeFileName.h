// Names that come from lessons and users (lesson names, display names, keys)
// end up as file and folder names of other programs: the recorder's save
// folder and the uploader's log name. Only characters that are safe in a file
// name survive; path separators, quotes, wildcards, the uploader's "|" field
// mark and control characters become "_", and leading or trailing dots and
// blanks go, so that no name can climb out of its folder or add arguments.
#pragma once

#include <string>

std::wstring MakeSafeFileName(const std::wstring& name);

// True for a name that a server gives for a file of one of our folders when it
// is one plain component: not empty, no separator, no drive, no control
// character, not "." or "..". Such names are used as they are; others are
// refused, never mended.
bool IsPlainFileName(const std::wstring& name);
