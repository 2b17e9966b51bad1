// The file an item is written into: a stream over the open file, kept by
// the extract callback until the item's result, so that the file's times
// are set through the same open file instead of opening it again by name.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

namespace SevenZip {
namespace intl {

class OutputFileStream : public IStream {
public:
    // Creates the file, or empties one that is there, for writing (a
    // read-only file is created read-only, the stream still writes). An
    // error as HRESULT_FROM_WIN32 of the file's error; a new stream with a
    // reference count of 1 on success.
    static HRESULT Create(const std::wstring& path, bool readOnly, OutputFileStream** stream);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void* buffer, ULONG count, ULONG* written) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER newSize) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;

    // The last-access and last-write times of the file (a null one is left
    // as it is).
    bool SetTimes(const FILETIME* lastAccess, const FILETIME* lastWrite);

private:
    explicit OutputFileStream(int fd) : m_fd(fd) {}
    ~OutputFileStream();

    std::atomic<ULONG> m_refCount{1};
    const int m_fd;
};

}  // namespace intl
}  // namespace SevenZip
