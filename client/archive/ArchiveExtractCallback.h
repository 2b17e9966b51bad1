// What the engine calls for each item while SevenZipExtractor unpacks an
// archive: the output path below the destination, the overwrite mode, the
// folders and the output file, and afterwards the file's times and
// attributes. It writes one line per step to standard output.
//
// An item whose path is absolute, names a drive or has a ".." part, or that
// would land anywhere but strictly inside the destination once the links of
// its folders are resolved, fails without anything written. An item that
// the engine reports as damaged fails too, its partial output removed (mode
// 5 puts back every file it replaced and deletes the ones it made).
//
// The destination must be an absolute folder: with an empty or relative one
// every item fails. An existing folder is never removed to make room for a
// file unless this extraction made it. What the items write together has a
// bound; past it the write fails and the extractor removes everything the
// run made (RemoveWritten).
#pragma once

#include <windows.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ArchivePassword.h"
#include "OutStreamWrapper.h"
#include "OutputFileStream.h"
#include "ProgressCallback.h"
#include "SevenZipEngine.h"

namespace SevenZip {
namespace intl {

class ArchiveExtractCallback : public IArchiveExtractCallback,
                               public ICryptoGetTextPassword,
                               public ICompressProgressInfo {
public:
    // Holds a reference on the handler. A separator is added to the
    // destination unless it ends in one.
    ArchiveExtractCallback(IInArchive* archiveHandler, const std::wstring& directory, int overwriteMode,
                           ProgressCallback* callback);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** ppvObject) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE SetTotal(UInt64 size) override;
    HRESULT STDMETHODCALLTYPE SetCompleted(const UInt64* completeValue) override;
    HRESULT STDMETHODCALLTYPE GetStream(UInt32 index, ISequentialOutStream** outStream,
                                        Int32 askExtractMode) override;
    HRESULT STDMETHODCALLTYPE PrepareOperation(Int32 askExtractMode) override;
    HRESULT STDMETHODCALLTYPE SetOperationResult(Int32 resultEOperationResult) override;

    HRESULT STDMETHODCALLTYPE CryptoGetTextPassword(BSTR* password) override;
    HRESULT STDMETHODCALLTYPE SetRatioInfo(const UInt64* inSize, const UInt64* outSize) override;

    void SetPassword(const ArchivePassword& password);
    // The most bytes that all items together may write.
    void SetWriteBound(UInt64 bytes);
    // A write was refused because it would have passed the bound.
    bool WriteBoundPassed() const;
    // Removes the files and folders this extraction made (in mode 5 first
    // putting back the files it replaced). A folder goes only when it is
    // empty then.
    void RemoveWritten();

private:
    virtual ~ArchiveExtractCallback();

    HRESULT _GetPropertyFilePath(UInt32 index);
    HRESULT _GetPropertyAttributes(UInt32 index);
    HRESULT _GetPropertyIsDir(UInt32 index);
    HRESULT _GetPropertyModifiedTime(UInt32 index);
    HRESULT _GetPropertyCreatedTime(UInt32 index);
    HRESULT _GetPropertyAccessedTime(UInt32 index);
    HRESULT _GetPropertySize(UInt32 index);
    HRESULT _GetPropertyTime(UInt32 index, PROPID propID, bool& hasTime, FILETIME& time);
    HRESULT _CheckItemPath();
    bool _IsInsideTarget(const std::wstring& path);
    void _RollBack();
    // CreateFolders, remembering the folders that were not there before.
    bool _MakeFolders(const std::wstring& folder);
    bool _MadeFolder(const std::wstring& path) const;
    // Something was removed or renamed: what was learnt about the folders
    // (where they lead, that they are there) is learnt again.
    void _ForgetFolders();
    void _ReleaseOutputFile();

    std::atomic<ULONG> m_refCount{0};
    IInArchive* m_archiveHandler;
    std::wstring m_directory;
    std::string m_resolvedDirectory;  // m_directory with its links resolved, once
    // The items' folders with their links resolved, and the folders known to
    // be there, in this extraction: a package holds thousands of files in a
    // few folders. Only this extraction's removals and renames can change
    // them (it makes no links), and each of those forgets them.
    std::map<std::string, std::string> m_resolvedParents;
    std::set<std::wstring> m_foldersThere;
    int m_overwriteMode;
    ProgressCallback* m_callback;

    int m_hasPassword = 0;
    std::wstring m_password;

    std::wstring m_relPath;
    std::wstring m_absPath;
    bool m_isDir = false;
    bool m_hasAttrib = false;
    UInt32 m_attrib = 0;
    bool m_hasCreatedTime = false;
    FILETIME m_createdTime{};
    bool m_hasAccessedTime = false;
    FILETIME m_accessedTime{};
    bool m_hasModifiedTime = false;
    FILETIME m_modifiedTime{};
    bool m_hasNewFileSize = false;
    UInt64 m_newFileSize = 0;
    // The current item writes nothing (skipped or only tested): its result
    // touches no file.
    bool m_skipped = false;
    // The current file was created by this item (its partial output goes
    // when the item fails).
    bool m_created = false;
    // The current file, held open until its result sets its times.
    OutputFileStream* m_outputFile = nullptr;

    UInt64 m_total = 0;
    std::vector<std::pair<std::wstring, std::wstring>> m_backups;

    std::shared_ptr<WriteBudget> m_budget;
    // What this extraction made, in the order it made them.
    std::vector<std::wstring> m_madeFiles;
    std::vector<std::wstring> m_madeFolders;
    std::set<std::wstring> m_madeFolderKeys;
};

}  // namespace intl
}  // namespace SevenZip
