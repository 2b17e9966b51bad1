// Names that come from lessons and users (lesson names, display names, keys)
// end up as file and folder names of other programs: the recorder's save
// folder and the uploader's log name. Only characters that are safe in a file
// name survive; path separators, quotes, wildcards, the uploader's "|" field
// mark and control characters become "_", and leading or trailing dots and
// blanks go, so that no name can climb out of its folder or add arguments.
#pragma once

#include <string>

std::wstring MakeSafeFileName(const std::wstring& name);
