// Processes of our Win32 subset: starting programs (CreateProcessW over
// posix_spawn), opening, ending and waiting on processes, the process
// snapshot and the image path of a process, read from /proc.
//
// Program names are Windows names ("obs32.exe"); KesWin32::MapFileName turns
// them into this platform's file names, and the snapshot turns file names
// back (KesWin32::UnmapFileName, then ".exe" for a name without it), so a
// program started as "tool.exe" is listed as "tool.exe". The name comes from
// the image path (/proc/<pid>/exe, else the first word of the command line),
// never from the kernel's 15-character short name.
//
// A process handle lives in the process's kernel handle table: it is
// signalled when the process has ended, so WaitForSingleObject and
// WaitForMultipleObjects wait on it like on a thread, and CloseHandle closes
// it. Processes are held by a pidfd from the moment they are opened, so an
// ended process whose id the system hands out again is never mistaken for
// the new one. Children that this process started are reaped by one watcher
// thread; nobody needs to wait for them.
#pragma once

#include "KesWinDef.h"
#include "KesWinBase.h"

// ---- access rights and flags ---------------------------------------------------

#define PROCESS_TERMINATE 0x0001u
#define PROCESS_VM_READ 0x0010u
#define PROCESS_QUERY_INFORMATION 0x0400u
#define PROCESS_QUERY_LIMITED_INFORMATION 0x1000u
#define SYNCHRONIZE 0x00100000u
#define PROCESS_ALL_ACCESS 0x001FFFFFu

#define CREATE_NEW_CONSOLE 0x00000010u
#define CREATE_NO_WINDOW 0x08000000u
#define CREATE_UNICODE_ENVIRONMENT 0x00000400u
#define NORMAL_PRIORITY_CLASS 0x00000020u

#define STARTF_USESHOWWINDOW 0x00000001u

#define TH32CS_SNAPPROCESS 0x00000002u

typedef struct _STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    LPBYTE lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;

typedef struct _PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
} PROCESS_INFORMATION, *PPROCESS_INFORMATION, *LPPROCESS_INFORMATION;

typedef struct tagPROCESSENTRY32W {
    DWORD dwSize;
    DWORD cntUsage;
    DWORD th32ProcessID;
    ULONG_PTR th32DefaultHeapID;
    DWORD th32ModuleID;
    DWORD cntThreads;
    DWORD th32ParentProcessID;
    LONG pcPriClassBase;
    DWORD dwFlags;
    WCHAR szExeFile[MAX_PATH];
} PROCESSENTRY32W, *PPROCESSENTRY32W, *LPPROCESSENTRY32W;

// ---- starting processes ----------------------------------------------------------

// applicationName: the program (a Windows or platform path; not searched).
// Without it the first word of commandLine names the program, looked for
// beside this program, then on the search path. commandLine is split by the
// Windows rules into the child's arguments (its first word becomes argv[0]).
// currentDirectory: the child's working folder (ERROR_DIRECTORY when it is
// not one). The child inherits no descriptors unless inheritHandles is set.
// STARTF_USESHOWWINDOW hands wShowWindow to the child (GetStartupInfoW).
// environment: NULL inherits; else a block of "NAME=value" strings ending
// with an empty one, wide with CREATE_UNICODE_ENVIRONMENT, else UTF-8.
// Errors: ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED,
// ERROR_BAD_EXE_FORMAT, ERROR_DIRECTORY, ERROR_INVALID_PARAMETER.
BOOL CreateProcessW(LPCWSTR applicationName, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                    LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCWSTR currentDirectory, LPSTARTUPINFOW startupInfo,
                    LPPROCESS_INFORMATION processInformation);

// The show flag this process was started with (STARTF_USESHOWWINDOW set
// only when the starter gave one).
void GetStartupInfoW(LPSTARTUPINFOW startupInfo);

// ---- opening, ending, waiting ------------------------------------------------------

// ERROR_INVALID_PARAMETER for id 0 or a process that does not exist;
// ERROR_ACCESS_DENIED for PROCESS_TERMINATE on another user's process.
HANDLE OpenProcess(DWORD desiredAccess, BOOL inheritHandle, DWORD processId);
// Ends the process at once; GetExitCodeProcess reports exitCode afterwards.
// The pseudo handle of GetCurrentProcess ends this process. The handle
// needs PROCESS_TERMINATE (ERROR_ACCESS_DENIED otherwise, and for a process
// that has already ended).
BOOL TerminateProcess(HANDLE process, UINT exitCode);
// STILL_ACTIVE while the process runs. After the end: the exit status of a
// child of this process (128 + the signal number for a signal it did not
// ask for), the code given to TerminateProcess, or 0 when neither is known.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
DWORD GetProcessId(HANDLE process);

// ---- snapshot --------------------------------------------------------------------

// Only TH32CS_SNAPPROCESS. Processes without an image (kernel threads) and
// ended ones not yet reaped are not listed. Close with CloseHandle.
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId);
// dwSize must be at least sizeof(PROCESSENTRY32W) (ERROR_BAD_LENGTH).
// FALSE with ERROR_NO_MORE_FILES after the last process.
BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry);
BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry);
// The log-on session of a process. A snapshot lists the processes of every
// user; a user's own are those of the caller's session. On this platform a
// session is a user: its number is the process's real user id.
// ERROR_INVALID_PARAMETER for a null pointer, id 0 or a process that does
// not exist.
BOOL ProcessIdToSessionId(DWORD processId, DWORD* sessionId);

// ---- image paths ------------------------------------------------------------------
// The image path is this platform's path of the program file. The handle
// needs PROCESS_QUERY_INFORMATION or PROCESS_QUERY_LIMITED_INFORMATION;
// another user's process gives ERROR_ACCESS_DENIED when its image cannot be
// read.

// The first module is the program itself; it is the only one listed.
BOOL EnumProcessModules(HANDLE process, HMODULE* modules, DWORD cb, LPDWORD cbNeeded);
// module NULL or the first module: the image path, truncated with a NUL to
// size; returns the characters copied (0 on failure).
DWORD GetModuleFileNameExW(HANDLE process, HMODULE module, LPWSTR fileName, DWORD size);
// size: in, the buffer's characters; out, the characters written without
// the NUL. ERROR_INSUFFICIENT_BUFFER when it does not fit.
BOOL QueryFullProcessImageNameW(HANDLE process, DWORD flags, LPWSTR exeName, PDWORD size);

#ifdef __cplusplus
#include <string>
#include <vector>

namespace KesWin32 {

// Whether this process started that process with CreateProcessW and it has
// not ended yet. The ids stay ours until the watcher has reaped them, so an
// id handed out again is never taken for one of ours.
bool IsStartedByThisProcess(DWORD processId);
std::vector<DWORD> GetStartedProcessIds();

// The Windows program name of a platform image path or file name:
// "/opt/x/obs32" -> "obs32.exe", "tool" -> "tool.exe".
std::wstring ProgramNameOfImage(const std::wstring& imagePath);

}  // namespace KesWin32
#endif
