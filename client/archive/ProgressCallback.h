// What the extractor tells its caller while it unpacks, and where the
// caller may stop it. Every operation has a harmless default.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace SevenZip {

class ProgressCallback {
public:
    // Before unpacking: true asks for the item names and sizes.
    virtual bool OnFileCount(unsigned int /*count*/) { return false; }
    // The collected names and sizes; false ends the run, successfully,
    // without unpacking anything.
    virtual bool OnFileNames(std::vector<std::wstring>& /*names*/,
                             std::vector<unsigned long long>& /*sizes*/) {
        return true;
    }
    // The total the engine announced.
    virtual void OnStartWithTotal(const std::wstring& /*path*/, unsigned long long /*totalBytes*/) {}
    // Packed bytes read and bytes unpacked so far.
    virtual void OnRatioInfo(unsigned long long /*inSize*/, unsigned long long /*outSize*/) {}
    // A file was written.
    virtual void OnFileDone(const std::wstring& /*path*/, unsigned long long /*bytes*/) {}
    // After the run (with the archive path) and when the engine reports a
    // result while no file is open (with the destination folder).
    virtual void OnDone(const std::wstring& /*path*/) {}
    // Before a file item is opened for writing; false stops the run.
    virtual bool OnFileBegin(const std::wstring& /*destination*/, const std::wstring& /*itemPath*/) {
        return true;
    }
    // After a file item; false stops the run.
    virtual bool OnFileEnd(const std::wstring& /*path*/, unsigned long long /*size*/) { return true; }
    // A file and its back-up, put back after a failed item in mode 5.
    virtual void OnRollBack(const std::pair<std::wstring, std::wstring>& /*backup*/) {}

protected:
    ~ProgressCallback() = default;
};

}  // namespace SevenZip
