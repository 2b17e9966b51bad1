/*
 * Checks the CPU load, memory, adapter address, bitness and processor brand readings against
 * planted values and, in places, against the machine's own. A ProbeValues object plants one set of
 * readings through SetSystemProbesForTesting, and its destructor puts the default set back, so a
 * planted set holds until the enclosing scope ends. Code that reads the real machine therefore has
 * to stand after that scope's closing brace. The tables build a new set on each pass of their
 * loop, so no case inherits a value from the one before.
 */
#include <gtest/gtest.h>

#include <windows.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstring>
#include <string>

#include "SystemInfo.h"
#include "SystemUsageSampler.h"

namespace {

class ProbeValues {
public:
    explicit ProbeValues(const KesWin32::SystemProbeValues& values) {
        KesWin32::SetSystemProbesForTesting(values);
    }
    ~ProbeValues() { KesWin32::SetSystemProbesForTesting(KesWin32::SystemProbeValues()); }
};

// Splits a 64-bit count into the two 32-bit halves of a FILETIME: 0x1FFFFFF00 becomes low
// 0xFFFFFF00 and high 1.
FILETIME Time(unsigned long long value) {
    FILETIME time;
    time.dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFull);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return time;
}

}  // namespace

TEST(SystemProbes, CpuLoadBetweenSamples) {
    struct Case {
        // Load is the busy share of the elapsed time. As kernel time already holds idle time, the
        // total is kernel plus user and busy is the total less idle: for 500, 700 and 300 that is
        // 1000 in all, 500 busy, so 50. In the last case the low half of the kernel time is the
        // same in both samples, so a difference of low halves alone would see no time pass.
        unsigned long long start[3];  // idle, kernel (with idle), user
        unsigned long long end[3];
        int load;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0},            // nothing measured
        {{100, 200, 50}, {200, 300, 50}, 0},  // all idle
        {{0, 0, 0}, {500, 700, 300}, 50},     // busy for half
        {{100, 100, 0}, {100, 100, 0}, 0},    // no time passed
        {{0, 0, 0}, {150, 100, 0}, 0},        // idle above the total: busy below zero
        // The kernel time crosses a 2^32 boundary of its low half.
        {{0, 0xFFFFFF00ull, 0}, {0x80000000ull, 0x1FFFFFF00ull, 0}, 50},
    };
    for (const Case& c : cases) {
        FILETIME start[3] = {Time(c.start[0]), Time(c.start[1]), Time(c.start[2])};
        FILETIME end[3] = {Time(c.end[0]), Time(c.end[1]), Time(c.end[2])};
        EXPECT_EQ(SystemUsageSampler::ComputeLoad(start, end), c.load);
    }
    // With no sample taken yet the load is 0.
    SystemUsageSampler fresh;
    EXPECT_EQ(fresh.GetCpuLoad(), 0);
}

TEST(SystemProbes, SamplerReadsTheSystemTimes) {
    KesWin32::SystemProbeValues values;
    values.times = KesWin32::ProbeTimes{1000, 3000, 1000};
    SystemUsageSampler sampler;
    {
        // Each sample is taken under its own planted set. Both sets are gone when the load is
        // read, so the 50 has to come from what the sampler kept: idle grew by 1000, kernel by
        // 1800 and user by 200.
        ProbeValues set(values);
        sampler.TakeStartSample();
    }
    values.times = KesWin32::ProbeTimes{2000, 4800, 1200};  // 2000 of 2000 ... busy 1000
    {
        ProbeValues set(values);
        sampler.TakeEndSample();
    }
    EXPECT_EQ(sampler.GetCpuLoad(), 50);

    // And the machine's own /proc/stat: kernel time holds idle time.
    FILETIME idle, kernel, user;
    ASSERT_TRUE(GetSystemTimes(&idle, &kernel, &user));
    auto count = [](const FILETIME& t) {
        // The cast comes before the shift, because shifting a 32-bit DWORD by 32 is undefined.
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    EXPECT_GT(count(kernel), 0u);
    EXPECT_GE(count(kernel), count(idle));
}

TEST(SystemProbes, Memory) {
    // Load is the percentage in use: 4 of 16 GB free leaves 12 in use, which is 75. A total of
    // zero has to give 0 for both figures, with no division by it.
    struct Case {
        unsigned long long total;
        unsigned long long avail;
        double gigabytes;
        int load;
    } cases[] = {
        {16ull << 30, 4ull << 30, 16.0, 75},
        {(8ull << 30) - (512ull << 20), (8ull << 30) - (512ull << 20), 7.5, 0},
        {0, 0, 0.0, 0},
    };
    for (const Case& c : cases) {
        KesWin32::SystemProbeValues values;
        values.totalPhys = c.total;
        values.availPhys = c.avail;
        ProbeValues set(values);
        EXPECT_DOUBLE_EQ(SystemInfo::GetTotalMemoryGB(), c.gigabytes);
        EXPECT_EQ(SystemInfo::GetMemoryLoad(), c.load);
    }
    // The machine's own /proc/meminfo.
    EXPECT_GT(SystemInfo::GetTotalMemoryGB(), 0.0);
    // The last planted set went with the loop, so this reads the real machine, where just the
    // range can be checked.
    int load = SystemInfo::GetMemoryLoad();
    EXPECT_GE(load, 0);
    EXPECT_LE(load, 100);
    MEMORYSTATUSEX wrongSize = {};
    // MEMORYSTATUSEX is 64 bytes long and the call checks dwLength, so a size of 72 has to be
    // turned down.
    wrongSize.dwLength = 64 + 8;
    EXPECT_FALSE(GlobalMemoryStatusEx(&wrongSize));
}

TEST(SystemProbes, MacAddress) {
    using Adapter = KesWin32::ProbeAdapter;
    // The first adapter gives the address. Bytes are upper-case hex without a leading zero, so
    // 0x03 is written "3" and 0x00 is "0".
    struct Case {
        std::vector<Adapter> adapters;
        std::wstring address;
    } cases[] = {
        {{{"eth0", {0x00, 0x1A, 0x2B, 0x03, 0x04, 0x05}}, {"eth1", {1, 2, 3, 4, 5, 6}}}, L"0-1A-2B-3-4-5"},
        {{{"wlan0", {0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA}}}, L"FF-EE-DD-CC-BB-AA"},
        {{}, L""},                                                            // no adapter: ERROR_NO_DATA
        {{{"tun0", {}}}, L""},                                                // an adapter without address
        {std::vector<Adapter>(40, Adapter{"eth", {1, 2, 3, 4, 5, 6}}), L""},  // longer than the buffer
    };
    for (const Case& c : cases) {
        KesWin32::SystemProbeValues values;
        values.adapters = c.adapters;
        ProbeValues set(values);
        EXPECT_EQ(SystemInfo::GetMacAddress(), c.address);
    }
    {
        KesWin32::SystemProbeValues values;
        values.adapters = std::vector<Adapter>(3, Adapter{"eth", {1, 2, 3, 4, 5, 6}});
        ProbeValues set(values);
        // The usual two calls: a null buffer with size 0 reports the bytes needed, and the second
        // call passes that size back with a buffer to fill.
        ULONG size = 0;
        EXPECT_EQ(GetAdaptersInfo(nullptr, &size), static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));
        EXPECT_EQ(size, 3 * sizeof(IP_ADAPTER_INFO));
        std::vector<IP_ADAPTER_INFO> list(3);
        ASSERT_EQ(GetAdaptersInfo(list.data(), &size), static_cast<ULONG>(ERROR_SUCCESS));
        // The entries are chained by pointers into the caller's own buffer, and the last one ends
        // the chain with null.
        EXPECT_EQ(list[0].Next, &list[1]);
        EXPECT_EQ(list[2].Next, nullptr);
    }
    // The machine's own adapters: loopback is never listed.
    ULONG size = 0;
    ULONG result = GetAdaptersInfo(nullptr, &size);
    if (result == ERROR_BUFFER_OVERFLOW) {
        std::vector<unsigned char> buffer(size);
        auto* list = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data());
        ASSERT_EQ(GetAdaptersInfo(list, &size), static_cast<ULONG>(ERROR_SUCCESS));
        for (auto* a = list; a != nullptr; a = a->Next) {
            EXPECT_STRNE(a->AdapterName, "lo");
        }
    } else {
        // A machine with no adapter besides loopback gives this result instead of a size.
        EXPECT_EQ(result, static_cast<ULONG>(ERROR_NO_DATA));
    }
}

TEST(SystemProbes, BitnessAndBrand) {
    struct Case {
        WORD architecture;
        bool exported;
        const wchar_t* bits;
    } cases[] = {
        {PROCESSOR_ARCHITECTURE_INTEL, true, L"32"},
        {PROCESSOR_ARCHITECTURE_AMD64, true, L"64"},
        {PROCESSOR_ARCHITECTURE_IA64, true, L"64"},
        // Without the native call the program's own view counts.
        {PROCESSOR_ARCHITECTURE_INTEL, false, sizeof(void*) == 8 ? L"64" : L"32"},
    };
    for (const Case& c : cases) {
        KesWin32::SystemProbeValues values;
        values.nativeArchitecture = c.architecture;
        // The planted flag has the opposite sense of the table's column.
        values.noNativeSystemInfo = !c.exported;
        ProbeValues set(values);
        EXPECT_EQ(SystemInfo::GetOsBitsText(), c.bits);
    }
#if defined(__x86_64__) || defined(__i386__)
    // The brand string of the processor, read here through the compiler's
    // own CPUID call (a virtual machine's /proc/cpuinfo may name another
    // model than the brand its processor reports).
    char expected[49] = {0};
    // The brand takes the three extended leaves up to 0x80000004. If the processor's highest leaf
    // is lower, the loop does not run and the expected text stays empty.
    unsigned int top = __get_cpuid_max(0x80000000u, nullptr);
    for (unsigned int index = 0; top >= 0x80000004u && index < 3; ++index) {
        unsigned int r[4] = {0, 0, 0, 0};
        __get_cpuid(0x80000002u + index, &r[0], &r[1], &r[2], &r[3]);
        // Each leaf yields 16 characters in its four registers, so three fill 48 bytes and the
        // 49th stays zero as the terminator.
        std::memcpy(expected + 16 * index, r, 16);
    }
    std::string brand = SystemInfo::GetCpuBrand();
    EXPECT_LE(brand.size(), 48u);
    EXPECT_EQ(brand, std::string(expected));
#endif
}
