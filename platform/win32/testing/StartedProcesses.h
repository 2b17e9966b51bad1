// Ends every process this test process started (fixture programs left
// running by a failed test) and waits for them, bounded.
#pragma once

namespace kestest {

void EndStartedProcesses();

}  // namespace kestest
