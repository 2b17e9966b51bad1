#include "OutputFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "FileDescriptors.h"
#include "KesWideText.h"

namespace SevenZip {
namespace intl {

HRESULT OutputFileStream::Create(const std::wstring& path, bool readOnly, OutputFileStream** stream) {
    if (stream == nullptr) {
        return E_POINTER;
    }
    *stream = nullptr;
    if (path.empty()) {
        return E_INVALIDARG;
    }
    // The mode is the one the file ends with: it is not changed afterwards.
    int fd = open(KesWin32::WideToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                  readOnly ? 0444 : 0644);
    if (fd < 0) {
        return HRESULT_FROM_WIN32(errno == EISDIR ? ERROR_ACCESS_DENIED : KesWin32::Win32ErrorOfErrno(errno));
    }
    auto* created = new (std::nothrow) OutputFileStream(fd);
    if (created == nullptr) {
        close(fd);
        return E_OUTOFMEMORY;
    }
    *stream = created;
    return S_OK;
}

OutputFileStream::~OutputFileStream() {
    close(m_fd);
}

HRESULT OutputFileStream::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialStream) ||
        IsEqualIID(iid, IID_IStream)) {
        *object = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG OutputFileStream::AddRef() {
    return ++m_refCount;
}

ULONG OutputFileStream::Release() {
    ULONG left = --m_refCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT OutputFileStream::Read(void* /*buffer*/, ULONG /*count*/, ULONG* read) {
    if (read != nullptr) {
        *read = 0;
    }
    return STG_E_INVALIDFUNCTION;  // opened for writing only
}

HRESULT OutputFileStream::Write(const void* buffer, ULONG count, ULONG* written) {
    return KesWin32::WriteWhole(m_fd, buffer, count, written);
}

HRESULT OutputFileStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) {
    if (origin > STREAM_SEEK_END) {
        return STG_E_INVALIDFUNCTION;
    }
    int whence = origin == STREAM_SEEK_SET ? SEEK_SET : origin == STREAM_SEEK_CUR ? SEEK_CUR : SEEK_END;
    off_t at = lseek(m_fd, static_cast<off_t>(move.QuadPart), whence);
    if (at < 0) {
        return STG_E_INVALIDFUNCTION;
    }
    if (newPosition != nullptr) {
        newPosition->QuadPart = static_cast<ULONGLONG>(at);
    }
    return S_OK;
}

HRESULT OutputFileStream::SetSize(ULARGE_INTEGER newSize) {
    return ftruncate(m_fd, static_cast<off_t>(newSize.QuadPart)) == 0 ? S_OK : STG_E_WRITEFAULT;
}

HRESULT OutputFileStream::Commit(DWORD /*flags*/) {
    return S_OK;
}

HRESULT OutputFileStream::Stat(STATSTG* stat, DWORD /*flags*/) {
    return KesWin32::StatOfDescriptor(m_fd, STGM_WRITE, stat);
}

bool OutputFileStream::SetTimes(const FILETIME* lastAccess, const FILETIME* lastWrite) {
    timespec times[2] = {KesWin32::TimespecOfFileTime(lastAccess), KesWin32::TimespecOfFileTime(lastWrite)};
    return futimens(m_fd, times) == 0;
}

}  // namespace intl
}  // namespace SevenZip
