#include "SystemProbes.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "KesWinBase.h"

namespace {

std::mutex g_probesLock;
KesWin32::SystemProbeValues& Values() {
    static KesWin32::SystemProbeValues* values = new KesWin32::SystemProbeValues();
    return *values;
}

KesWin32::SystemProbeValues Snapshot() {
    std::lock_guard<std::mutex> guard(g_probesLock);
    return Values();
}

// The file's text; empty when it cannot be read (a short or missing /proc
// file reads as nothing, never past what is there).
std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        return std::string();
    }
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

FILETIME ToFileTime(ULONGLONG value) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFull);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

// /proc/stat's "cpu" line: user nice system idle iowait irq softirq steal, in
// clock ticks. Idle is idle + iowait; user is user + nice; kernel is system +
// irq + softirq + steal plus idle, as Windows counts it.
bool ReadProcStat(KesWin32::ProbeTimes& times) {
    std::istringstream stat(ReadText("/proc/stat"));
    std::string label;
    if (!(stat >> label) || label != "cpu") {
        return false;
    }
    ULONGLONG fields[8] = {0};
    int read = 0;
    while (read < 8 && stat >> fields[read]) {
        ++read;
    }
    if (read < 4) {
        return false;
    }
    long ticks = sysconf(_SC_CLK_TCK);
    ULONGLONG unit = ticks > 0 ? 10000000ull / static_cast<ULONGLONG>(ticks) : 100000ull;
    ULONGLONG idle = fields[3] + fields[4];
    times.idle = idle * unit;
    times.user = (fields[0] + fields[1]) * unit;
    times.kernel = (fields[2] + fields[5] + fields[6] + fields[7] + idle) * unit;
    return true;
}

// MemTotal and MemAvailable of /proc/meminfo, in bytes.
void ReadMemInfo(ULONGLONG& total, ULONGLONG& avail) {
    total = avail = 0;
    std::istringstream lines(ReadText("/proc/meminfo"));
    std::string line;
    while (std::getline(lines, line)) {
        unsigned long long kb = 0;
        if (std::sscanf(line.c_str(), "MemTotal: %llu", &kb) == 1) {
            total = kb * 1024ull;
        } else if (std::sscanf(line.c_str(), "MemAvailable: %llu", &kb) == 1) {
            avail = kb * 1024ull;
        }
    }
}

void Memory(ULONGLONG& total, ULONGLONG& avail) {
    KesWin32::SystemProbeValues values = Snapshot();
    ReadMemInfo(total, avail);
    if (values.totalPhys) {
        total = *values.totalPhys;
    }
    if (values.availPhys) {
        avail = *values.availPhys;
    }
    avail = std::min(avail, total);
}

DWORD MemoryLoad(ULONGLONG total, ULONGLONG avail) {
    return total == 0 ? 0 : static_cast<DWORD>((total - avail) * 100 / total);
}

WORD ProgramArchitecture() {
#if defined(__x86_64__)
    return PROCESSOR_ARCHITECTURE_AMD64;
#elif defined(__aarch64__)
    return PROCESSOR_ARCHITECTURE_ARM64;
#elif defined(__arm__)
    return PROCESSOR_ARCHITECTURE_ARM;
#else
    return PROCESSOR_ARCHITECTURE_INTEL;
#endif
}

void FillSystemInfo(LPSYSTEM_INFO info, WORD architecture) {
    std::memset(info, 0, sizeof(*info));
    info->wProcessorArchitecture = architecture;
    long page = sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    info->dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1;
    info->dwAllocationGranularity = 65536;
}

void WINAPI GetNativeSystemInfoImpl(LPSYSTEM_INFO info) {
    if (info == nullptr) {
        return;
    }
    KesWin32::SystemProbeValues values = Snapshot();
    FillSystemInfo(info, values.nativeArchitecture ? *values.nativeArchitecture : ProgramArchitecture());
}

void RegisterNativeSystemInfo(bool exported) {
    KesWin32::RegisterBuiltinExport(L"kernel32.dll", "GetNativeSystemInfo",
                                    exported ? reinterpret_cast<FARPROC>(&GetNativeSystemInfoImpl) : nullptr);
}

const bool g_probesRegistered = (RegisterNativeSystemInfo(true), true);

// The adapters of /sys/class/net that have a hardware address: loopback and
// devices without one (tunnels) are left out.
std::vector<KesWin32::ProbeAdapter> ReadAdapters() {
    std::vector<KesWin32::ProbeAdapter> adapters;
    DIR* folder = opendir("/sys/class/net");
    if (folder == nullptr) {
        return adapters;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "lo") {
            names.push_back(name);
        }
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        std::string text = ReadText("/sys/class/net/" + name + "/address");
        unsigned int bytes[MAX_ADAPTER_ADDRESS_LENGTH] = {0};
        int count = std::sscanf(text.c_str(), "%x:%x:%x:%x:%x:%x:%x:%x", &bytes[0], &bytes[1], &bytes[2],
                                &bytes[3], &bytes[4], &bytes[5], &bytes[6], &bytes[7]);
        if (count < 6) {
            continue;
        }
        KesWin32::ProbeAdapter adapter;
        adapter.name = name;
        bool allZero = true;
        for (int i = 0; i < count; ++i) {
            adapter.address.push_back(static_cast<BYTE>(bytes[i]));
            allZero = allZero && bytes[i] == 0;
        }
        if (!allZero) {
            adapters.push_back(adapter);
        }
    }
    return adapters;
}

}  // namespace

BOOL GetSystemTimes(PFILETIME idleTime, PFILETIME kernelTime, PFILETIME userTime) {
    KesWin32::SystemProbeValues values = Snapshot();
    KesWin32::ProbeTimes times;
    if (values.times) {
        times = *values.times;
    } else if (!ReadProcStat(times)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    if (idleTime != nullptr) {
        *idleTime = ToFileTime(times.idle);
    }
    if (kernelTime != nullptr) {
        *kernelTime = ToFileTime(times.kernel);
    }
    if (userTime != nullptr) {
        *userTime = ToFileTime(times.user);
    }
    return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS buffer) {
    if (buffer == nullptr) {
        return;
    }
    ULONGLONG total = 0;
    ULONGLONG avail = 0;
    Memory(total, avail);
    std::memset(buffer, 0, sizeof(*buffer));
    buffer->dwLength = sizeof(*buffer);
    buffer->dwMemoryLoad = MemoryLoad(total, avail);
    buffer->dwTotalPhys = static_cast<SIZE_T>(total);
    buffer->dwAvailPhys = static_cast<SIZE_T>(avail);
    buffer->dwTotalVirtual = buffer->dwAvailVirtual = static_cast<SIZE_T>(total);
}

BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX buffer) {
    if (buffer == nullptr || buffer->dwLength != sizeof(MEMORYSTATUSEX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ULONGLONG total = 0;
    ULONGLONG avail = 0;
    Memory(total, avail);
    std::memset(buffer, 0, sizeof(*buffer));
    buffer->dwLength = sizeof(*buffer);
    buffer->dwMemoryLoad = MemoryLoad(total, avail);
    buffer->ullTotalPhys = total;
    buffer->ullAvailPhys = avail;
    buffer->ullTotalVirtual = buffer->ullAvailVirtual = total;
    return TRUE;
}

void GetSystemInfo(LPSYSTEM_INFO info) {
    if (info != nullptr) {
        FillSystemInfo(info, ProgramArchitecture());
    }
}

ULONG GetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, ULONG* sizePointer) {
    if (sizePointer == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    KesWin32::SystemProbeValues values = Snapshot();
    std::vector<KesWin32::ProbeAdapter> adapters = values.adapters ? *values.adapters : ReadAdapters();
    if (adapters.empty()) {
        return ERROR_NO_DATA;
    }
    ULONG needed = static_cast<ULONG>(adapters.size() * sizeof(IP_ADAPTER_INFO));
    if (adapterInfo == nullptr || *sizePointer < needed) {
        *sizePointer = needed;
        return ERROR_BUFFER_OVERFLOW;
    }
    std::memset(adapterInfo, 0, needed);
    for (size_t i = 0; i < adapters.size(); ++i) {
        IP_ADAPTER_INFO& info = adapterInfo[i];
        info.Next = i + 1 < adapters.size() ? &adapterInfo[i + 1] : nullptr;
        info.ComboIndex = info.Index = static_cast<DWORD>(i + 1);
        std::snprintf(info.AdapterName, sizeof(info.AdapterName), "%s", adapters[i].name.c_str());
        std::snprintf(info.Description, sizeof(info.Description), "%s", adapters[i].name.c_str());
        size_t length = std::min<size_t>(adapters[i].address.size(), MAX_ADAPTER_ADDRESS_LENGTH);
        info.AddressLength = static_cast<UINT>(length);
        if (length > 0) {
            std::memcpy(info.Address, adapters[i].address.data(), length);
        }
        info.Type = MIB_IF_TYPE_ETHERNET;
        info.CurrentIpAddress = &info.IpAddressList;
    }
    return ERROR_SUCCESS;
}

namespace KesWin32 {

void CpuId(unsigned int leaf, unsigned int registers[4]) {
    registers[0] = registers[1] = registers[2] = registers[3] = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned int top = __get_cpuid_max(leaf & 0x80000000u, nullptr);
    if (top == 0 || leaf > top) {
        return;
    }
    __cpuid(leaf, registers[0], registers[1], registers[2], registers[3]);
#else
    (void)leaf;
#endif
}

void SetSystemProbesForTesting(const SystemProbeValues& values) {
    {
        std::lock_guard<std::mutex> guard(g_probesLock);
        Values() = values;
    }
    RegisterNativeSystemInfo(!values.noNativeSystemInfo);
}

}  // namespace KesWin32
