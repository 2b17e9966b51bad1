/*
 * Terminates the started processes one after the other, with a wait of its own for each.
 */
#include "StartedProcesses.h"

#include <windows.h>

namespace kestest {

void EndStartedProcesses() {
    for (DWORD pid : KesWin32::GetStartedProcessIds()) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (process != nullptr) {
            TerminateProcess(process, 9);
            // Termination is asynchronous, so each process gets up to ten seconds to be gone.
            WaitForSingleObject(process, 10000);
            CloseHandle(process);
        }
    }
}

}  // namespace kestest
