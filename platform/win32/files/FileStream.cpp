// SHCreateStreamOnFileEx: an IStream over one open file descriptor. The
// reference count is atomic; the file closes with the last Release.
#include "ObjIdl.h"

#include <windows.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "FileDescriptors.h"
#include "KesWideText.h"

const IID IID_ISequentialStream = {
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

// Read, Write and Seek share the descriptor's own file offset, so each continues where the last
// one stopped. The destructor is private: outside code can end the object only through Release.
class CFileStream : public IStream {
public:
    CFileStream(int fd, DWORD mode) : m_fd(fd), m_mode(mode) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_ISequentialStream) ||
            IsEqualIID(riid, IID_IStream)) {
            *object = static_cast<IStream*>(this);
            // The pointer handed out carries its own reference, which the caller must release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because m_refs no longer exists after the delete.
        ULONG left = --m_refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override {
        ULONG total = 0;
        // One read may return fewer bytes than asked, so the loop goes on until the buffer is full
        // or the file ends.
        while (total < count) {
            ssize_t got = ::read(m_fd, static_cast<char*>(buffer) + total, count - total);
            if (got < 0) {
                if (errno == EINTR) {
                    continue;
                }
                // Bytes read before the failure are still reported, as the file offset has already
                // moved past them.
                if (read != nullptr) {
                    *read = total;
                }
                return STG_E_READFAULT;
            }
            if (got == 0) {
                break;
            }
            total += static_cast<ULONG>(got);
        }
        if (read != nullptr) {
            *read = total;
        }
        // With 10 bytes left and a count of 16, total is 10 and the answer is S_FALSE. A count of
        // 0 gives S_OK.
        return total == count ? S_OK : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override {
        return KesWin32::WriteWhole(m_fd, buffer, count, written);
    }

    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        // An unknown origin becomes SEEK_END here, but the check below refuses it before lseek can
        // move anything.
        int whence = origin == STREAM_SEEK_SET ? SEEK_SET : origin == STREAM_SEEK_CUR ? SEEK_CUR : SEEK_END;
        if (origin > STREAM_SEEK_END) {
            return STG_E_INVALIDFUNCTION;
        }
        off_t at = lseek(m_fd, static_cast<off_t>(move.QuadPart), whence);
        if (at < 0) {
            return STG_E_INVALIDFUNCTION;
        }
        if (newPosition != nullptr) {
            newPosition->QuadPart = static_cast<ULONGLONG>(at);
        }
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override {
        // The file offset stays where it is, even when the file becomes shorter; added space reads
        // as zeros.
        return ftruncate(m_fd, static_cast<off_t>(newSize.QuadPart)) == 0 ? S_OK : STG_E_WRITEFAULT;
    }

    // Write passes its bytes straight to the descriptor, so the object has no buffer of its own to
    // flush.
    HRESULT STDMETHODCALLTYPE Commit(DWORD /*flags*/) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD /*flags*/) override {
        return KesWin32::StatOfDescriptor(m_fd, m_mode, stat);
    }

private:
    ~CFileStream() override { close(m_fd); }

    std::atomic<ULONG> m_refs{1};
    const int m_fd;
    const DWORD m_mode;
};

}  // namespace

HRESULT SHCreateStreamOnFileEx(LPCWSTR file, DWORD mode, DWORD /*attributes*/, BOOL create,
                               IStream* /*streamTemplate*/, IStream** stream) {
    if (stream == nullptr) {
        return E_POINTER;
    }
    *stream = nullptr;
    if (file == nullptr || file[0] == L'\0') {
        return E_INVALIDARG;
    }
    // The low two bits select the access; a value that is neither write nor read-write opens for
    // reading.
    DWORD access = mode & 0x3u;
    int flags = access == STGM_WRITE ? O_WRONLY : access == STGM_READWRITE ? O_RDWR : O_RDONLY;
    // STGM_CREATE takes precedence and empties an existing file, while create alone keeps its
    // contents. With neither, a missing file is an error.
    if ((mode & STGM_CREATE) != 0) {
        flags |= O_CREAT | O_TRUNC;
    } else if (create) {
        flags |= O_CREAT;
    }
    std::string narrow = KesWin32::WideToUtf8(file);
    int fd = open(narrow.c_str(), flags | O_CLOEXEC, 0644);
    if (fd < 0) {
        return HRESULT_FROM_WIN32(errno == EISDIR ? ERROR_ACCESS_DENIED : KesWin32::Win32ErrorOfErrno(errno));
    }
    struct stat info {};
    // open accepts a folder for reading, so the type is checked on the open descriptor.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    // Until this succeeds, the descriptor must be closed by hand on failure; afterwards the stream
    // owns it. The count starts at 1, and that reference goes to the caller.
    auto* created = new (std::nothrow) CFileStream(fd, mode);
    if (created == nullptr) {
        close(fd);
        return E_OUTOFMEMORY;
    }
    *stream = created;
    return S_OK;
}
