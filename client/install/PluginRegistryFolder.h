// Where a tool is installed, as its registry value tells: the first entry
// of a ";" list that holds the search word after its first character, cut
// before the cut word, with a trailing separator.
#pragma once

#include <windows.h>

#include <string>

// Reads `valueName` of HKLM `keyPath`. False (folder empty) when the key or
// the value is missing or no entry holds the word.
bool ReadPluginFolderFromRegistry(const std::wstring& keyPath, const std::wstring& valueName,
                                  const std::wstring& searchWord, const std::wstring& cutWord,
                                  std::wstring& folder);
// The folder of one value's text (the same rules); empty when none.
std::wstring PluginFolderFromList(const std::wstring& list, const std::wstring& searchWord,
                                  const std::wstring& cutWord);
