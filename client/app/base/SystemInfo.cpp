#include "SystemInfo.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

namespace SystemInfo {

namespace {

void GetNativeSystemInfo(SYSTEM_INFO* info) {
    HMODULE kernel = GetModuleHandleW(L"kernel32");
    PFN_GetNativeSystemInfo native =
        kernel != nullptr
            ? reinterpret_cast<PFN_GetNativeSystemInfo>(GetProcAddress(kernel, "GetNativeSystemInfo"))
            : nullptr;
    if (native != nullptr) {
        native(info);
    } else {
        GetSystemInfo(info);
    }
}

}  // namespace

std::string GetCpuBrand() {
    char brand[49] = {0};
    for (unsigned int index = 0; index < 3; ++index) {
        unsigned int registers[4];
        KesWin32::CpuId(0x80000002u + index, registers);
        std::memcpy(brand + 16 * index, registers, 16);
    }
    return std::string(brand);
}

double GetTotalMemoryGB() {
    MEMORYSTATUSEX status;
    std::memset(&status, 0, sizeof(status));
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status)) {
        return 0.0;
    }
    const unsigned long long gib = 1ull << 30;
    unsigned long long whole = status.ullTotalPhys / gib;
    unsigned long long rest = status.ullTotalPhys % gib;
    return static_cast<double>(whole) + static_cast<double>(rest / (1ull << 20)) / 1024.0;
}

int GetMemoryLoad() {
    MEMORYSTATUS status;
    std::memset(&status, 0, sizeof(status));
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    return static_cast<int>(status.dwMemoryLoad);
}

std::wstring GetOsBitsText() {
    SYSTEM_INFO info;
    std::memset(&info, 0, sizeof(info));
    GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                   info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64
               ? L"64"
               : L"32";
}

std::wstring GetMacAddress() {
    // Room for the usual number of adapters; a longer list reads as none.
    const ULONG kBufferSize = 10368;
    std::vector<unsigned char> buffer(std::max<size_t>(kBufferSize, sizeof(IP_ADAPTER_INFO)));
    ULONG size = kBufferSize;
    PIP_ADAPTER_INFO adapters = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data());
    if (GetAdaptersInfo(adapters, &size) != ERROR_SUCCESS) {
        return std::wstring();
    }
    if (adapters->AddressLength < 6) {
        return std::wstring();
    }
    wchar_t text[32] = {0};
    std::swprintf(text, 32, L"%X-%X-%X-%X-%X-%X", adapters->Address[0], adapters->Address[1],
                  adapters->Address[2], adapters->Address[3], adapters->Address[4], adapters->Address[5]);
    return text;
}

}  // namespace SystemInfo
