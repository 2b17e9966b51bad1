// Kernel side of our Win32 subset: last error, kernel objects (events and
// threads) with their waits, critical sections, the tick count and sleeping,
// and the program's own modules. Include <windows.h>, not this header.
//
// Every time-out, sleep and tick count here reads KesClock, so tests that
// speed the clock up wait seconds of clock time in milliseconds.
#pragma once

#include "KesWinDef.h"

#include <pthread.h>

// ---- last error --------------------------------------------------------------

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_BAD_LENGTH 24L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L
#define ERROR_DIRECTORY 267L
#define ERROR_NOT_OWNER 288L
#define ERROR_PARTIAL_COPY 299L
#define ERROR_BADDB 1009L
#define ERROR_CANTWRITE 1013L
#define ERROR_MESSAGE_SYNC_ONLY 1159L
#define ERROR_NOT_FOUND 1168L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CLASS_DOES_NOT_EXIST 1411L
#define ERROR_INVALID_INDEX 1413L
#define ERROR_INVALID_THREAD_ID 1444L
#define ERROR_TIMEOUT 1460L

DWORD GetLastError();
void SetLastError(DWORD code);

// ---- kernel objects and waits ------------------------------------------------

#define WAIT_ABANDONED 0x80u
#define STILL_ACTIVE 259u
#define CREATE_SUSPENDED 0x4u
#define MAXIMUM_WAIT_OBJECTS 64u

typedef struct _SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

// Events: manual reset stays signalled until ResetEvent; auto reset releases
// one waiter and resets. A named event is shared within the process (a second
// create returns the same event with ERROR_ALREADY_EXISTS).
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Threads: the handle is signalled when the thread function has returned.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned(WINAPI* start)(void*), void* argList,
                         unsigned initFlag, unsigned* threadId);
DWORD ResumeThread(HANDLE thread);
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
HANDLE GetCurrentProcess();  // pseudo handle
HANDLE GetCurrentThread();   // pseudo handle

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
BOOL CloseHandle(HANDLE handle);

// ---- critical sections (recursive) -------------------------------------------

typedef struct _RTL_CRITICAL_SECTION {
    pthread_mutex_t Mutex;
    LONG RecursionCount;
    DWORD OwningThread;
} CRITICAL_SECTION, *LPCRITICAL_SECTION, *PCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// ---- time ---------------------------------------------------------------------

void Sleep(DWORD milliseconds);
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// ---- the program's modules ---------------------------------------------------
// Library and program names are Windows names ("FaultDump.dll", with or
// without a folder, '\\' or '/'); KesWin32::MapFileName turns them into this
// platform's file names. A library without a folder is looked for in the
// program's folder first, then on the system's library path. "user32.dll",
// "kernel32.dll", "Shcore.dll", "ntdll.dll" and "comctl32.dll" are built into this layer:
// their exports are whatever KesWin32::RegisterBuiltinExport put there.

HMODULE LoadLibraryW(LPCWSTR fileName);
HMODULE LoadLibraryA(LPCSTR fileName);
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
HMODULE GetModuleHandleW(LPCWSTR moduleName);  // NULL: the program itself
// NULL module: the program's own path. Truncates (with NUL) to `size` and
// then reports ERROR_INSUFFICIENT_BUFFER, as Windows does.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// ---- debugger output -------------------------------------------------------------

// No debugger listens here: the text goes to the log as one line (a
// trailing line break dropped).
void OutputDebugStringA(LPCSTR text);

#ifdef __cplusplus
#include <string>

namespace KesWin32 {

// The one table from the Windows names of libraries and programs to this
// platform's file names: "FaultDump.dll" -> "libFaultDump.so",
// "KestrinLive.exe" -> "KestrinLive". Case-insensitive; a folder part is
// kept (with '\\' turned into '/'). Unknown "X.dll" -> "libX.so", "X.exe" -> "X".
std::wstring MapFileName(const std::wstring& windowsName);
// The reverse, for names read from this platform (process names): "obs32"
// -> "obs32.exe". File name only; "libX.so" -> "X.dll"; any other unknown
// name comes back unchanged.
std::wstring UnmapFileName(const std::wstring& platformName);

// Tests only: an entry put in front of the table (both directions); an empty
// platformName removes it again. A process started with KES_WIN32_FILE_NAMES
// ("Kestrin.exe=Kestrin_t1,...") begins with those entries. While a Windows
// name has such an entry, the file of its usual name maps back to no
// Windows name of the table ("KestrinLive" -> "KestrinLive.elsewhere").
void SetFileNameForTesting(const std::wstring& windowsName, const std::wstring& platformName);

// The running program's file path as this platform names it (UTF-8); ""
// when it cannot be read. GetModuleFileNameW(NULL, ...) gives its wide form.
std::string GetProgramPath();

// Exports of the built-in system libraries ("user32.dll", ...), for the
// stand-ins that provide them. Registering the same name again replaces it.
void RegisterBuiltinExport(const std::wstring& library, const std::string& procName, FARPROC proc);

}  // namespace KesWin32
#endif

// ---- system messages and debugger output -------------------------------------------

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100u
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_STRING 0x00000400u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define ERROR_MR_MID_NOT_FOUND 317L

typedef HANDLE HLOCAL;

// FORMAT_MESSAGE_FROM_SYSTEM only: the system's text for a Windows error
// code or an HRESULT, ending in "\r\n" as on Windows. With
// FORMAT_MESSAGE_ALLOCATE_BUFFER `buffer` is really an LPWSTR* that receives
// a buffer to free with LocalFree. Characters written without the NUL; 0
// (ERROR_MR_MID_NOT_FOUND) for a code without text.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer,
                     DWORD size, void* arguments);
HLOCAL LocalFree(HLOCAL memory);
// To the log, as OutputDebugStringA.
void OutputDebugStringW(LPCWSTR text);
