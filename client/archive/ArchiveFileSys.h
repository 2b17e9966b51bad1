// The file-system helpers of the extractor, and its one writer of text
// lines to standard output.
#pragma once

#include <ctime>
#include <string>

namespace SevenZip {
namespace intl {

// name alone for an empty folder; else folder + name with a separator
// between them unless the folder ends in one ("\" or "/").
std::wstring JoinPath(const std::wstring& folder, const std::wstring& name);
// Up to and including the last "\" or "/"; empty without one.
std::wstring GetParentFolder(const std::wstring& path);
// Something (a file, a folder or a link) is there.
bool PathExists(const std::wstring& path);
// The folder and its parents; success also when it exists already.
bool CreateFolders(const std::wstring& path);
// Deletes a file or a whole folder (links removed, not followed). False for
// an empty path or one longer than 260 characters; true when nothing is
// there.
bool RemovePath(const std::wstring& path);
// Moves, replacing an existing file.
bool RenameFile(const std::wstring& from, const std::wstring& to);
// RenameFile, tried three times in all before it fails.
bool RenameFileRetry(const std::wstring& from, const std::wstring& to);
// A name that is not taken: the stem (up to the first "." of the last
// component), "~", the local time as "%Y%d%m-%H%M%S", the extension. The
// path itself when nothing is there.
std::wstring MakeUniqueName(const std::wstring& path);
// The local time as the clock of the process sees it: the wall time at the
// clock's first use advanced by KesClock, so a sped-up clock moves it too.
std::tm LocalTimeNow();

// An archive item path that may be written below a folder: not empty of
// parts, not absolute, no drive, no ".." part ("\" and "/" both separate).
bool IsSafeItemPath(const std::wstring& itemPath);
// The item path with "\" turned into this platform's separator.
std::wstring ToPlatformSeparators(const std::wstring& itemPath);
// `path`, once the links of its existing folders are resolved, lies
// strictly inside `folder` (also resolved).
bool IsStrictlyInside(const std::wstring& folder, const std::wstring& path);
// The same with `folder` resolved once beforehand by ResolveFolder (empty
// when it cannot be): an extraction checks every item against one folder.
std::string ResolveFolder(const std::wstring& folder);
bool IsStrictlyInsideResolved(const std::string& resolvedFolder, const std::wstring& path);
// The same in two steps, so that the folder of many paths is resolved once:
// the folder part of `path`, that folder with its links resolved (empty when
// it cannot be), and the check of `path` with its folder resolved so.
std::string ParentOf(const std::wstring& path);
std::string ResolveParent(const std::string& parent);
bool IsStrictlyInsideResolvedParent(const std::string& resolvedFolder, const std::string& resolvedParent,
                                    const std::wstring& path);

// A folder that an extraction may write into: not empty and absolute. An
// empty or relative one would put the items wherever the process happens
// to be, or at the root of the file system.
bool IsUsableTarget(const std::wstring& folder);
// A real folder is there (a link to one does not count).
bool IsRealFolder(const std::wstring& path);
// The path in one spelling (separators, "." parts and a trailing separator
// taken out), to compare paths made in different ways.
std::wstring NormalPath(const std::wstring& path);

// Writes the text (without its line break) as one line of the program's log.
void WriteConsoleText(const std::wstring& text);

}  // namespace intl
}  // namespace SevenZip
