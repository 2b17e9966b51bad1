// A private cross-process window bus for this test process and the programs
// it starts, so that the windows of tests running in parallel never meet.
#pragma once

#include <string>

namespace kestest {

// Makes a fresh bus folder and points KES_WIN32_BUS_DIR at it; call before
// the first window of the process exists. The same folder on later calls;
// removed when the process exits.
const std::string& UsePrivateBus();

}  // namespace kestest
