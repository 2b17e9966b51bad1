// Facts about the calling thread that the program logs or compares.
#pragma once

namespace KesThread {

// The system's id of the calling thread (what Windows's GetCurrentThreadId
// gives): unique among the live threads of every process.
unsigned long CurrentId();

}  // namespace KesThread
