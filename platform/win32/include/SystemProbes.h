// What the program measures of the machine: processor times, memory, the
// processor's architecture and brand, the network adapters. Read from /proc,
// /sys and the processor itself; tests can put in values of their own
// (KesWin32::SetSystemProbesForTesting) to reach the cases a machine does not
// show.
#pragma once

#include "FileApi.h"
#include "KesWinDef.h"

#define PROCESSOR_ARCHITECTURE_INTEL 0
#define PROCESSOR_ARCHITECTURE_ARM 5
#define PROCESSOR_ARCHITECTURE_IA64 6
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12

#ifndef ERROR_NOT_SUPPORTED
#define ERROR_NOT_SUPPORTED 50L
#endif
#define ERROR_BUFFER_OVERFLOW 111L
#ifndef ERROR_NO_DATA
#define ERROR_NO_DATA 232L
#endif

#define MAX_ADAPTER_NAME_LENGTH 256
#define MAX_ADAPTER_DESCRIPTION_LENGTH 128
#define MAX_ADAPTER_ADDRESS_LENGTH 8
#define MIB_IF_TYPE_ETHERNET 6

// Idle, kernel and user time of all processors since boot, in 100 ns units;
// kernel time includes idle time (/proc/stat's first line).
BOOL GetSystemTimes(PFILETIME idleTime, PFILETIME kernelTime, PFILETIME userTime);

typedef struct _MEMORYSTATUS {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    SIZE_T dwTotalPhys;
    SIZE_T dwAvailPhys;
    SIZE_T dwTotalPageFile;
    SIZE_T dwAvailPageFile;
    SIZE_T dwTotalVirtual;
    SIZE_T dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;

typedef struct _MEMORYSTATUSEX {
    DWORD dwLength;
    DWORD dwMemoryLoad;
    ULONGLONG ullTotalPhys;
    ULONGLONG ullAvailPhys;
    ULONGLONG ullTotalPageFile;
    ULONGLONG ullAvailPageFile;
    ULONGLONG ullTotalVirtual;
    ULONGLONG ullAvailVirtual;
    ULONGLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX, *LPMEMORYSTATUSEX;

// /proc/meminfo: MemTotal and MemAvailable; the load is the used share in
// percent. A machine without those lines reports zeros.
void GlobalMemoryStatus(LPMEMORYSTATUS buffer);
// FALSE with ERROR_INVALID_PARAMETER unless dwLength is sizeof(MEMORYSTATUSEX).
BOOL GlobalMemoryStatusEx(LPMEMORYSTATUSEX buffer);

typedef struct _SYSTEM_INFO {
    WORD wProcessorArchitecture;
    WORD wReserved;
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

typedef void(WINAPI* PFN_GetNativeSystemInfo)(LPSYSTEM_INFO info);

// The system as this program sees it; "kernel32.dll" exports
// "GetNativeSystemInfo" for the machine's own architecture.
void GetSystemInfo(LPSYSTEM_INFO info);

typedef struct _IP_ADDR_STRING {
    struct _IP_ADDR_STRING* Next;
    char IpAddress[16];
    char IpMask[16];
    DWORD Context;
} IP_ADDR_STRING, *PIP_ADDR_STRING;

typedef struct _IP_ADAPTER_INFO {
    struct _IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
    UINT DhcpEnabled;
    PIP_ADDR_STRING CurrentIpAddress;
    IP_ADDR_STRING IpAddressList;
    IP_ADDR_STRING GatewayList;
    IP_ADDR_STRING DhcpServer;
    BOOL HaveWins;
    IP_ADDR_STRING PrimaryWinsServer;
    IP_ADDR_STRING SecondaryWinsServer;
    int64_t LeaseObtained;
    int64_t LeaseExpires;
} IP_ADAPTER_INFO, *PIP_ADAPTER_INFO;

// The network adapters of /sys/class/net with a hardware address, loopback
// left out, in name order. ERROR_BUFFER_OVERFLOW (with the size needed) when
// the list does not fit, ERROR_NO_DATA when there is no adapter,
// ERROR_INVALID_PARAMETER without a size.
ULONG GetAdaptersInfo(PIP_ADAPTER_INFO adapterInfo, ULONG* sizePointer);

#ifdef __cplusplus
#include <optional>
#include <string>
#include <vector>

namespace KesWin32 {

// CPUID: EAX, EBX, ECX, EDX of a leaf; zeros where the processor has no
// CPUID instruction or not that leaf.
void CpuId(unsigned int leaf, unsigned int registers[4]);

struct ProbeAdapter {
    std::string name;
    std::vector<BYTE> address;  // empty: an adapter without address
};
struct ProbeTimes {
    ULONGLONG idle = 0;  // 100 ns units
    ULONGLONG kernel = 0;
    ULONGLONG user = 0;
};
// Values that replace what the machine says; unset parts read the machine.
struct SystemProbeValues {
    std::optional<std::vector<ProbeAdapter>> adapters;
    std::optional<ULONGLONG> totalPhys;
    std::optional<ULONGLONG> availPhys;
    std::optional<ProbeTimes> times;
    std::optional<WORD> nativeArchitecture;
    // When set, "kernel32.dll" does not export "GetNativeSystemInfo".
    bool noNativeSystemInfo = false;
};
// Tests only: replaces the probes' values for this process; an empty record
// reads the machine again.
void SetSystemProbesForTesting(const SystemProbeValues& values);

}  // namespace KesWin32
#endif
