// The new file that a whole-file save writes before it renames it over its
// target: "<target>.<12 hex digits>.new", beside the target. Every writer
// of this program (local data files, profile files, downloads) names its new
// files so, which lets a later save of the same target find and remove the
// ones that a writer left when it was killed or crashed before its rename.
//
// A writer holds an advisory lock (flock) on its new file from creation
// until after the rename; the kernel drops it when the writer dies. A new
// file that nobody holds is stale; one that is held is a save under way (in
// this process or another) and is left alone.
#pragma once

#include <sys/types.h>

#include <string>

namespace KesFile {

// Creates a new file beside `target` (an absolute path) with `mode`, less
// the umask: O_CREAT|O_EXCL|O_NOFOLLOW, so never a file or link that was
// there before. The file is locked for as long as its descriptor, or a
// duplicate of it, stays open. The descriptor, or -1 with errno set.
int CreateNewFileBeside(const std::string& target, mode_t mode, std::string& newPath);

// Removes the new files of `target` that no writer holds: this user's own
// regular files of exactly that name pattern, in the target's folder.
// Anything else (another pattern, another owner, a link, a folder) stays.
// The number of files removed.
int RemoveStaleNewFiles(const std::string& target);

}  // namespace KesFile
