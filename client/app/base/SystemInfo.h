// Small probes of the machine that the main client reports: the processor's
// name, the memory size and load, the system's bitness and the first network
// adapter's address. None keeps a handle or caches a result.
#pragma once

#include <string>

namespace SystemInfo {

std::string GetCpuBrand();
// Whole gigabytes plus the remaining whole megabytes as a fraction of 1024;
// 0.0 when the memory cannot be read.
double GetTotalMemoryGB();
int GetMemoryLoad();
// "64" or "32": the machine's own, not this program's.
std::wstring GetOsBitsText();
// The first adapter's address as "%X-%X-%X-%X-%X-%X"; empty on any failure.
std::wstring GetMacAddress();

}  // namespace SystemInfo
