// LoadLibraryW and friends over dlopen, with the built-in system libraries.
#include <windows.h>

#include "KesWideText.h"
#include "Loglane.h"

#include <dlfcn.h>
#include <link.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The functions ending in Locked expect this table's lock to be held already. The mutex is not
// recursive, so they must not take it themselves.
struct ModuleTable {
    std::mutex lock;
    // Counts the LoadLibraryW calls not yet matched by FreeLibrary. FreeLibrary and GetProcAddress
    // refuse a handle that is missing here, unless it is a built-in or, for GetProcAddress, the
    // program itself, so a stray pointer never reaches dlclose or dlsym.
    std::map<uintptr_t, int> loaded;                                     // dlopen handle -> references
    std::map<std::wstring, HMODULE> builtins;                            // lower-case name -> handle
    std::map<uintptr_t, std::map<std::string, FARPROC>> builtinExports;  // handle -> exports
    void* program = nullptr;
};

// The table is never deleted, so calls made from static destructors at exit still find it and its
// mutex.
ModuleTable& Modules() {
    static ModuleTable* modules = new ModuleTable();
    return *modules;
}

const wchar_t* const kBuiltinNames[] = {L"user32.dll", L"kernel32.dll", L"shcore.dll", L"ntdll.dll",
                                        L"comctl32.dll"};

// Built-in libraries are found by file name, with or without a folder.
HMODULE BuiltinLocked(ModuleTable& modules, const std::wstring& name) {
    // C:\Windows\System32\USER32 is cut to USER32, lowered to user32 and completed to user32.dll.
    // A name that already contains a dot gets no extension.
    size_t cut = name.find_last_of(L"\\/");
    std::wstring file = KesWin32::ToLowerAscii(cut == std::wstring::npos ? name : name.substr(cut + 1));
    if (file.find(L'.') == std::wstring::npos) {
        file += L".dll";
    }
    for (const wchar_t* builtin : kBuiltinNames) {
        if (file == builtin) {
            // The map's operator[] creates a null entry on first use, which is what the next test
            // looks for.
            HMODULE& handle = modules.builtins[file];
            if (handle == nullptr) {
                // The handle is just the address of a heap byte that is never freed, so it stays
                // unique and valid for the whole run. The exports are seeded only at this moment,
                // so a later lookup does not undo what RegisterBuiltinExport changed.
                handle = reinterpret_cast<HMODULE>(new char(0));
                // What every system we stand in for exports; tests may take
                // an entry away again to play an older system.
                if (file == L"kernel32.dll") {
                    modules
                        .builtinExports[reinterpret_cast<uintptr_t>(handle)]["QueryFullProcessImageNameW"] =
                        reinterpret_cast<FARPROC>(&QueryFullProcessImageNameW);
                }
                if (file == L"user32.dll") {
                    modules.builtinExports[reinterpret_cast<uintptr_t>(handle)]["TrackMouseEvent"] =
                        reinterpret_cast<FARPROC>(&TrackMouseEvent);
                }
                // The older library exports the same function under a leading underscore, so both
                // names lead to one implementation.
                if (file == L"comctl32.dll") {
                    modules.builtinExports[reinterpret_cast<uintptr_t>(handle)]["_TrackMouseEvent"] =
                        reinterpret_cast<FARPROC>(&TrackMouseEvent);
                }
            }
            return handle;
        }
    }
    return nullptr;
}

// A null module never matches, because entries get their handle under the same lock that creates
// them.
bool IsBuiltinLocked(ModuleTable& modules, HMODULE module) {
    for (const auto& entry : modules.builtins) {
        if (entry.second == module) {
            return true;
        }
    }
    return false;
}

// Opened once and kept, so the program's handle can be compared by value in GetProcAddress and
// GetModuleFileNameW.
void* ProgramLocked(ModuleTable& modules) {
    if (modules.program == nullptr) {
        modules.program = dlopen(nullptr, RTLD_NOW);
    }
    return modules.program;
}

std::wstring ProgramPath() {
    return KesWin32::Utf8ToWide(KesWin32::GetProgramPath());
}

// stat follows symbolic links, so a link to a library counts as a file, while a folder does not.
bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

namespace KesWin32 {

std::string GetProgramPath() {
    char buffer[4096];
    // readlink writes no terminator, so the string is built from the returned length. A failure
    // gives an empty path.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

void RegisterBuiltinExport(const std::wstring& library, const std::string& procName, FARPROC proc) {
    ModuleTable& modules = Modules();
    std::lock_guard<std::mutex> guard(modules.lock);
    // Looking the library up first creates and seeds it if needed, so the entry written below wins
    // over a seeded one of the same name. A library that is not built in is ignored.
    HMODULE handle = BuiltinLocked(modules, library);
    if (handle != nullptr) {
        modules.builtinExports[reinterpret_cast<uintptr_t>(handle)][procName] = proc;
    }
}

}  // namespace KesWin32

HMODULE LoadLibraryW(LPCWSTR fileName) {
    if (fileName == nullptr || *fileName == L'\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ModuleTable& modules = Modules();
    {
        // The lock is held only for this lookup. dlopen runs the library's initialisers, and one
        // of those calling back into these functions would deadlock if the table were still
        // locked.
        std::lock_guard<std::mutex> guard(modules.lock);
        HMODULE builtin = BuiltinLocked(modules, fileName);
        if (builtin != nullptr) {
            return builtin;
        }
    }
    std::wstring mapped = KesWin32::MapFileName(fileName);
    std::string path = KesWin32::WideToUtf8(mapped);
    if (mapped.find(L'/') == std::wstring::npos) {
        // As on Windows, the program's own folder comes first.
        std::wstring program = ProgramPath();
        // For a program at /opt/app/bin/prog and a mapped name libx.so this tests
        // /opt/app/bin/libx.so. If that is no file, the bare name goes to dlopen, which searches
        // its usual places.
        std::string besideProgram =
            KesWin32::WideToUtf8(program.substr(0, program.find_last_of(L'/') + 1) + mapped);
        if (FileExists(besideProgram)) {
            path = besideProgram;
        }
    }
    // RTLD_NOW makes an unresolved symbol fail here and not at some later call. RTLD_LOCAL keeps
    // the library's symbols from satisfying those of libraries loaded after it.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        if (FileExists(path)) {
            // Present but unusable (a missing symbol, a wrong format): worth a line.
            const char* reason = dlerror();
            Loglane::ErrorLog("LoadLibraryW: cannot load %s: %s", path.c_str(), reason ? reason : "");
        }
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(modules.lock);
    // dlopen returns the same handle for a library that is already open, so two loads give one
    // entry with the count 2.
    ++modules.loaded[reinterpret_cast<uintptr_t>(handle)];
    return reinterpret_cast<HMODULE>(handle);
}

HMODULE LoadLibraryA(LPCSTR fileName) {
    // Null is stopped before the conversion; an empty name is left for LoadLibraryW to reject.
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryW(KesWin32::Utf8ToWide(fileName).c_str());
}

BOOL FreeLibrary(HMODULE module) {
    ModuleTable& modules = Modules();
    std::lock_guard<std::mutex> guard(modules.lock);
    // Built-ins carry no reference count and stay loaded, so freeing one succeeds without any
    // effect.
    if (IsBuiltinLocked(modules, module)) {
        return TRUE;
    }
    auto it = modules.loaded.find(reinterpret_cast<uintptr_t>(module));
    if (it == modules.loaded.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Each counted load made one dlopen, so each free makes one dlclose. At zero the entry goes
    // too, and a further free of the handle fails with ERROR_INVALID_HANDLE.
    if (--it->second == 0) {
        modules.loaded.erase(it);
    }
    dlclose(module);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    // Win32 passes an ordinal as a small integer in the pointer, so this test must come before the
    // name is read as a string.
    if (procName == nullptr || reinterpret_cast<uintptr_t>(procName) < 0x10000) {
        // Imports by ordinal have no meaning for our libraries.
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    ModuleTable& modules = Modules();
    std::unique_lock<std::mutex> lock(modules.lock);
    if (IsBuiltinLocked(modules, module)) {
        // Built-ins without exports get an empty table here, so every lookup in them ends in
        // ERROR_PROC_NOT_FOUND.
        auto& exports = modules.builtinExports[reinterpret_cast<uintptr_t>(module)];
        auto it = exports.find(procName);
        if (it == exports.end()) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
        return it->second;
    }
    void* handle = module;
    // Null stands for the program itself, the same as the handle that GetModuleHandleW gives for a
    // null name.
    if (module == nullptr || module == reinterpret_cast<HMODULE>(ProgramLocked(modules))) {
        handle = ProgramLocked(modules);
    } else if (modules.loaded.count(reinterpret_cast<uintptr_t>(module)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    lock.unlock();
    void* symbol = dlsym(handle, procName);
    if (symbol == nullptr) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    ModuleTable& modules = Modules();
    std::lock_guard<std::mutex> guard(modules.lock);
    if (moduleName == nullptr) {
        return reinterpret_cast<HMODULE>(ProgramLocked(modules));
    }
    // A built-in counts as loaded even if LoadLibraryW was never called for it.
    HMODULE builtin = BuiltinLocked(modules, moduleName);
    if (builtin != nullptr) {
        return builtin;
    }
    // Only a library that is already loaded; RTLD_NOLOAD loads nothing.
    std::string path = KesWin32::WideToUtf8(KesWin32::MapFileName(moduleName));
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    dlclose(handle);  // GetModuleHandleW takes no reference
    return reinterpret_cast<HMODULE>(handle);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    std::wstring path;
    {
        ModuleTable& modules = Modules();
        std::lock_guard<std::mutex> guard(modules.lock);
        if (module == nullptr || module == reinterpret_cast<HMODULE>(ProgramLocked(modules))) {
            path = ProgramPath();
        } else if (IsBuiltinLocked(modules, module)) {
            // A built-in has no file, so its path is the bare lower-case name, such as user32.dll.
            for (const auto& entry : modules.builtins) {
                if (entry.second == module) {
                    path = entry.first;
                }
            }
        } else if (modules.loaded.count(reinterpret_cast<uintptr_t>(module)) != 0) {
            struct link_map* map = nullptr;
            // The handle was found in the table above, so dlinfo gets one that dlopen returned.
            if (dlinfo(module, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr) {
                path = KesWin32::Utf8ToWide(map->l_name);
            }
        }
    }
    // Covers an unknown handle as well as a path that could not be read.
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (fileName == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    size_t copied = KesWin32::CopyToBuffer(path, fileName, size);
    // A cut path returns the buffer size: 20 characters into a buffer of 10 return 10 with
    // ERROR_INSUFFICIENT_BUFFER. A full copy returns the length without the terminator.
    if (copied < path.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(copied);
}
