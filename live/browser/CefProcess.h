// Process-level browser functions of the live client.
#pragma once

#include <cstdint>

// One turn of the browser's message-loop work; the UI thread's idle step
// calls it, since the browser runs no message loop of its own.
void DoCefMessageLoopWork();

// Turns of loop work done so far in this process.
uint64_t GetCefMessageLoopWorkCount();
