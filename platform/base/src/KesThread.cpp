#include "KesThread.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace KesThread {

unsigned long CurrentId() {
    return static_cast<unsigned long>(syscall(SYS_gettid));
}

}  // namespace KesThread
