/*
 * Turns the engine's per-item calls into files and folders below one destination. For each item
 * GetStream reads the properties into members, checks the joined path, deals with whatever already
 * has that name according to the overwrite mode, and hands out a stream; SetOperationResult then
 * finishes or discards that same item from those members. The two calls must therefore alternate,
 * item by item. Lists of backups, made files and made folders grow over the whole run and feed
 * _RollBack and RemoveWritten, while two caches of folder facts are dropped before this code
 * renames or removes anything.
 */
#include "ArchiveExtractCallback.h"

#include <filesystem>
#include <new>

#include "ArchiveFileSys.h"
#include "KesWideText.h"
#include "OutStreamWrapper.h"

namespace SevenZip {
namespace intl {

namespace {

const wchar_t kEmptyFileAlias[] = L"[Content]";
// Both values are positive, so FAILED() is false for them; a caller has to compare with S_OK to
// see that the item was refused.
const HRESULT kFileExistsResult = 80;
const HRESULT kCreateFolderResult = 1631;

// Must run straight after the failed call, before anything else can change the thread's last
// error. Error 5 gives 0x80070005; an error of 0 would convert to S_OK and report the failure as
// success, so it is replaced by ERROR_ACCESS_DENIED.
HRESULT LastErrorResult() {
    DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(error != 0 ? error : ERROR_ACCESS_DENIED);
}

}  // namespace

ArchiveExtractCallback::ArchiveExtractCallback(IInArchive* archiveHandler, const std::wstring& directory,
                                               int overwriteMode, ProgressCallback* callback)
    : m_archiveHandler(archiveHandler),
      m_directory(directory),
      m_overwriteMode(overwriteMode),
      m_callback(callback),
      m_budget(std::make_shared<WriteBudget>()) {
    if (m_archiveHandler != nullptr) {
        m_archiveHandler->AddRef();
    }
    // The largest 64-bit value, so in effect there is no bound until SetWriteBound is called.
    m_budget->limit = ~UInt64(0);
    // An empty destination stays empty (and refused), never the root.
    if (!m_directory.empty() && m_directory.back() != L'\\' && m_directory.back() != L'/') {
        m_directory += L"/";
    }
}

ArchiveExtractCallback::~ArchiveExtractCallback() {
    _ReleaseOutputFile();
    if (m_archiveHandler != nullptr) {
        m_archiveHandler->Release();
    }
}

// The class inherits IUnknown through more than one base, so a direct cast to IUnknown would be
// ambiguous. IUnknown is answered through IArchiveExtractCallback, which gives the same pointer
// each time, as COM identity requires.
HRESULT ArchiveExtractCallback::QueryInterface(REFIID iid, void** ppvObject) {
    if (ppvObject == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IProgress) ||
        IsEqualIID(iid, IID_IArchiveExtractCallback)) {
        *ppvObject = static_cast<IArchiveExtractCallback*>(this);
    } else if (IsEqualIID(iid, IID_ICryptoGetTextPassword)) {
        *ppvObject = static_cast<ICryptoGetTextPassword*>(this);
    } else if (IsEqualIID(iid, IID_ICompressProgressInfo)) {
        *ppvObject = static_cast<ICompressProgressInfo*>(this);
    } else {
        *ppvObject = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

// The count starts at 0, not 1: whoever creates the object must call AddRef before lending it out,
// or the first AddRef and Release pair deletes it.
ULONG ArchiveExtractCallback::AddRef() {
    return ++m_refCount;
}

ULONG ArchiveExtractCallback::Release() {
    // The new count is kept in a local because the member is gone after "delete this".
    ULONG left = --m_refCount;
    if (left == 0) {
        delete this;
    }
    return left;
}

void ArchiveExtractCallback::SetPassword(const ArchivePassword& password) {
    m_hasPassword = password.hasPassword;
    m_password = password.password;
}

void ArchiveExtractCallback::SetWriteBound(UInt64 bytes) {
    // The budget object is the one handed to each stream wrapper, so the bound covers the items
    // together and not each one alone.
    m_budget->limit = bytes;
}

bool ArchiveExtractCallback::WriteBoundPassed() const {
    return m_budget->passed;
}

bool ArchiveExtractCallback::_MadeFolder(const std::wstring& path) const {
    // Compared in normalised form, because _MakeFolders fills the keys from a normalised path; a
    // differently written path to the same folder would otherwise be missed.
    return m_madeFolderKeys.count(NormalPath(path)) != 0;
}

// Call this before a rename or removal in the output tree. A stale entry would let _MakeFolders
// report a folder that is gone, or let the link check use an old location. The resolved
// destination itself is kept.
void ArchiveExtractCallback::_ForgetFolders() {
    m_resolvedParents.clear();
    m_foldersThere.clear();
}

void ArchiveExtractCallback::_ReleaseOutputFile() {
    if (m_outputFile != nullptr) {
        m_outputFile->Release();
        m_outputFile = nullptr;
    }
}

// The missing levels have to be collected before CreateFolders runs, since afterwards new and old
// folders look alike. With C:/out present and C:/out/a/b wanted, the walk collects a/b, then a,
// and stops at C:/out.
bool ArchiveExtractCallback::_MakeFolders(const std::wstring& folder) {
    namespace fs = std::filesystem;
    if (m_foldersThere.count(folder) != 0) {
        return true;
    }
    std::vector<std::wstring> missing;
    fs::path walk = fs::path(KesWin32::WideToUtf8(NormalPath(folder)));
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // and ends the walk. The test for a relative part ends it at the root, whose parent is itself.
    while (!walk.empty() && !fs::exists(fs::symlink_status(walk, ec)) && walk.has_relative_path()) {
        missing.push_back(KesWin32::Utf8ToWide(walk.string()));
        walk = walk.parent_path();
    }
    bool made = CreateFolders(folder);
    // Walked backwards so that parents are recorded before their children. This also runs when
    // CreateFolders failed, so that levels made before the failure are still known to
    // RemoveWritten. The key set keeps a folder from being listed twice.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (IsRealFolder(*it) && m_madeFolderKeys.insert(*it).second) {
            m_madeFolders.push_back(*it);
        }
    }
    if (made) {
        m_foldersThere.insert(folder);
    }
    return made;
}

void ArchiveExtractCallback::RemoveWritten() {
    _ReleaseOutputFile();
    _ForgetFolders();
    if (m_overwriteMode == 5) {
        _RollBack();
    }
    std::error_code ec;
    for (auto it = m_madeFiles.rbegin(); it != m_madeFiles.rend(); ++it) {
        // Only the file itself: a folder in its place is not this run's.
        if (!IsRealFolder(*it)) {
            std::filesystem::remove(KesWin32::WideToUtf8(*it), ec);
        }
    }
    // Newest first, so a child goes before its parent: a/b must be gone before a can be empty.
    for (auto it = m_madeFolders.rbegin(); it != m_madeFolders.rend(); ++it) {
        std::filesystem::remove(KesWin32::WideToUtf8(*it), ec);  // fails unless empty
    }
    m_madeFiles.clear();
    m_madeFolders.clear();
    m_madeFolderKeys.clear();
}

// The path passed on is the current item's, so it is empty until GetStream has set one.
HRESULT ArchiveExtractCallback::SetTotal(UInt64 size) {
    m_total = size;
    if (m_callback != nullptr) {
        m_callback->OnStartWithTotal(m_absPath, size);
    }
    return S_OK;
}

// Nothing is forwarded from here; progress reaches the callback through SetRatioInfo.
HRESULT ArchiveExtractCallback::SetCompleted(const UInt64* /*completeValue*/) {
    return S_OK;
}

HRESULT ArchiveExtractCallback::PrepareOperation(Int32 /*askExtractMode*/) {
    return S_OK;
}

// Either pointer may be null when the engine does not know that figure; it is then reported as 0.
HRESULT ArchiveExtractCallback::SetRatioInfo(const UInt64* inSize, const UInt64* outSize) {
    if (m_callback != nullptr) {
        m_callback->OnRatioInfo(inSize != nullptr ? *inSize : 0, outSize != nullptr ? *outSize : 0);
    }
    return S_OK;
}

// The caller owns the returned BSTR and must free it. Having no password aborts, whereas a
// password that is set but empty is handed over as an empty string.
HRESULT ArchiveExtractCallback::CryptoGetTextPassword(BSTR* password) {
    if (password == nullptr) {
        return E_POINTER;
    }
    *password = nullptr;
    if (m_hasPassword == 0) {
        WriteConsoleText(L"Password is not defined");
        return E_ABORT;
    }
    *password = SysAllocString(m_password.c_str());
    return *password != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The pattern of all the property readers: read, check the type, copy to a member, clear the
// variant. A success code other than S_OK, such as S_FALSE, becomes E_FAIL because no value can be
// relied on then.
HRESULT ArchiveExtractCallback::_GetPropertyFilePath(UInt32 index) {
    PROPVARIANT prop;
    PropVariantInit(&prop);
    HRESULT hr = m_archiveHandler->GetProperty(index, kpidPath, &prop);
    if (hr != S_OK) {
        PropVariantClear(&prop);
        return FAILED(hr) ? hr : E_FAIL;
    }
    // A missing path gets a fixed name and is extracted under it; a path that is present but empty
    // stays empty, and GetStream writes nothing for such a file.
    if (prop.vt == VT_EMPTY) {
        m_relPath = kEmptyFileAlias;
    } else if (prop.vt == VT_BSTR) {
        m_relPath = prop.bstrVal != nullptr ? std::wstring(prop.bstrVal, SysStringLen(prop.bstrVal)) : L"";
    } else {
        PropVariantClear(&prop);
        return E_FAIL;
    }
    PropVariantClear(&prop);
    return S_OK;
}

HRESULT ArchiveExtractCallback::_GetPropertyAttributes(UInt32 index) {
    PROPVARIANT prop;
    PropVariantInit(&prop);
    HRESULT hr = m_archiveHandler->GetProperty(index, kpidAttrib, &prop);
    if (hr != S_OK) {
        PropVariantClear(&prop);
        return FAILED(hr) ? hr : E_FAIL;
    }
    HRESULT result = S_OK;
    // The members outlive the item, so an absent property must reset them, or this item would
    // inherit the attributes of the one before.
    if (prop.vt == VT_EMPTY) {
        m_hasAttrib = false;
        m_attrib = 0;
    } else if (prop.vt == VT_UI4) {
        m_hasAttrib = true;
        m_attrib = prop.ulVal;
    } else {
        result = E_FAIL;
    }
    PropVariantClear(&prop);
    return result;
}

HRESULT ArchiveExtractCallback::_GetPropertyIsDir(UInt32 index) {
    PROPVARIANT prop;
    PropVariantInit(&prop);
    HRESULT hr = m_archiveHandler->GetProperty(index, kpidIsDir, &prop);
    if (hr != S_OK) {
        PropVariantClear(&prop);
        return FAILED(hr) ? hr : E_FAIL;
    }
    HRESULT result = S_OK;
    if (prop.vt == VT_EMPTY) {
        m_isDir = false;
    } else if (prop.vt == VT_BOOL) {
        m_isDir = prop.boolVal != VARIANT_FALSE;
    } else {
        result = E_FAIL;
    }
    PropVariantClear(&prop);
    return result;
}

// When the item has no such time only the flag is cleared and the old value stays, so read the
// time only while its flag is true.
HRESULT ArchiveExtractCallback::_GetPropertyTime(UInt32 index, PROPID propID, bool& hasTime, FILETIME& time) {
    PROPVARIANT prop;
    PropVariantInit(&prop);
    HRESULT hr = m_archiveHandler->GetProperty(index, propID, &prop);
    if (hr != S_OK) {
        PropVariantClear(&prop);
        return FAILED(hr) ? hr : E_FAIL;
    }
    HRESULT result = S_OK;
    if (prop.vt == VT_EMPTY) {
        hasTime = false;
    } else if (prop.vt == VT_FILETIME) {
        hasTime = true;
        time = prop.filetime;
    } else {
        result = E_FAIL;
    }
    PropVariantClear(&prop);
    return result;
}

HRESULT ArchiveExtractCallback::_GetPropertyModifiedTime(UInt32 index) {
    return _GetPropertyTime(index, kpidMTime, m_hasModifiedTime, m_modifiedTime);
}

HRESULT ArchiveExtractCallback::_GetPropertyCreatedTime(UInt32 index) {
    return _GetPropertyTime(index, kpidCTime, m_hasCreatedTime, m_createdTime);
}

HRESULT ArchiveExtractCallback::_GetPropertyAccessedTime(UInt32 index) {
    return _GetPropertyTime(index, kpidATime, m_hasAccessedTime, m_accessedTime);
}

HRESULT ArchiveExtractCallback::_GetPropertySize(UInt32 index) {
    PROPVARIANT prop;
    PropVariantInit(&prop);
    HRESULT hr = m_archiveHandler->GetProperty(index, kpidSize, &prop);
    if (hr != S_OK) {
        PropVariantClear(&prop);
        return FAILED(hr) ? hr : E_FAIL;
    }
    HRESULT result = S_OK;
    // Set first and taken back in the two branches that yield no number. Archive formats store the
    // size in different widths, hence the four integer types.
    m_hasNewFileSize = true;
    switch (prop.vt) {
        case VT_EMPTY:
            m_hasNewFileSize = false;
            m_newFileSize = 0;
            break;
        case VT_UI1:
            m_newFileSize = prop.bVal;
            break;
        case VT_UI2:
            m_newFileSize = prop.uiVal;
            break;
        case VT_UI4:
            m_newFileSize = prop.ulVal;
            break;
        case VT_UI8:
            m_newFileSize = prop.uhVal;
            break;
        default:
            m_hasNewFileSize = false;
            result = E_FAIL;
            break;
    }
    PropVariantClear(&prop);
    return result;
}

// The cached parents hold only while no folder is renamed or removed, which is why _ForgetFolders
// comes before such steps. If x inside the destination links to a folder elsewhere, the item x/f
// resolves to that other place and is refused.
bool ArchiveExtractCallback::_IsInsideTarget(const std::wstring& path) {
    // The target folder's links are resolved once per extraction, not for
    // every item: a package holds thousands of files.
    if (m_resolvedDirectory.empty()) {
        m_resolvedDirectory = ResolveFolder(m_directory);
    }
    // So is each item's folder, once per extraction.
    std::string parent = ParentOf(path);
    auto known = m_resolvedParents.find(parent);
    if (known == m_resolvedParents.end()) {
        known = m_resolvedParents.emplace(parent, ResolveParent(parent)).first;
    }
    return IsStrictlyInsideResolvedParent(m_resolvedDirectory, known->second, path);
}

// The link check comes last, so folders are resolved only for a path that passed the other two
// tests. The item path is tested as the archive gives it, before its separators are converted.
HRESULT ArchiveExtractCallback::_CheckItemPath() {
    if (!IsUsableTarget(m_directory) || !IsSafeItemPath(m_relPath) || !_IsInsideTarget(m_absPath)) {
        WriteConsoleText(L"路径不安全:" + m_relPath + L"\n");
        return HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME);
    }
    return S_OK;
}

HRESULT ArchiveExtractCallback::GetStream(UInt32 index, ISequentialOutStream** outStream,
                                          Int32 askExtractMode) {
    if (outStream == nullptr) {
        return E_POINTER;
    }
    *outStream = nullptr;
    _ReleaseOutputFile();
    // Counts as skipped until its path has passed the check. After an early return,
    // SetOperationResult then leaves m_absPath alone, which may still name the previous item's
    // file.
    m_skipped = true;
    m_created = false;

    HRESULT hr = _GetPropertyFilePath(index);
    if (hr != S_OK) {
        WriteConsoleText(L"获取数据失败\n");
        return hr;
    }
    if (askExtractMode != NArchive::NExtract::NAskMode::kExtract) {
        // Only tested or skipped: its result is reported as having no file.
        m_absPath.clear();
        m_skipped = false;
        return S_OK;
    }
    // Stops at the first property that cannot be read, with that reader's code in hr. Nothing on
    // disk has been touched yet.
    if ((hr = _GetPropertyAttributes(index)) != S_OK || (hr = _GetPropertyIsDir(index)) != S_OK ||
        (hr = _GetPropertyModifiedTime(index)) != S_OK || (hr = _GetPropertyCreatedTime(index)) != S_OK ||
        (hr = _GetPropertyAccessedTime(index)) != S_OK || (hr = _GetPropertySize(index)) != S_OK) {
        WriteConsoleText(L"获取数据失败\n");
        return hr;
    }

    if (!m_isDir && m_relPath.empty()) {
        // A file without a name writes nothing.
        if (m_callback != nullptr && !m_callback->OnFileBegin(m_directory, m_relPath)) {
            return E_FAIL;
        }
        return S_OK;
    }
    m_absPath = JoinPath(m_directory, ToPlatformSeparators(m_relPath));
    hr = _CheckItemPath();
    if (hr != S_OK) {
        m_absPath.clear();
        return hr;
    }
    m_skipped = false;

    // A folder gets no stream, but its path stays set, so its result still runs through to
    // OnFileEnd and OnFileDone.
    if (m_isDir) {
        WriteConsoleText(L"DirBegin:" + m_absPath + L"\n");
        _MakeFolders(m_absPath);
        return S_OK;
    }
    if (m_callback != nullptr && !m_callback->OnFileBegin(m_directory, m_relPath)) {
        return E_FAIL;
    }
    WriteConsoleText(L"FileBegin:" + m_absPath + L"\n");

    // The existing file is moved aside before the new one is made. For a.txt the entry is (a.txt,
    // its backup name) if the file was there and (a.txt, empty) if it was not. The entry is added
    // only after the rename has worked.
    if (m_overwriteMode == 5) {
        std::wstring backup;
        if (PathExists(m_absPath)) {
            _ForgetFolders();
            backup = MakeUniqueName(m_absPath);
            if (!RenameFileRetry(m_absPath, backup)) {
                return LastErrorResult();
            }
        }
        m_backups.emplace_back(m_absPath, backup);
    } else if (PathExists(m_absPath)) {
        _ForgetFolders();
        switch (m_overwriteMode) {
            // The existing file stays. S_OK with a null stream tells the engine to go on without
            // data, and the flag keeps the result from touching that file.
            case 2:
                m_skipped = true;
                return S_OK;
            case 3:
                // The new file takes another name, so m_absPath changes with it; times, messages
                // and later removal must apply to the new name.
                m_absPath = MakeUniqueName(m_absPath);
                break;
            // The reverse of mode 3: the existing file moves to a new name and m_absPath is free
            // for the item. No entry goes into m_backups.
            case 4: {
                std::wstring newName = MakeUniqueName(m_absPath);
                if (!RenameFile(m_absPath, newName)) {
                    // Taken before the console output, which could change the last error.
                    HRESULT error = LastErrorResult();
                    WriteConsoleText(L"重命名文件失败:" + m_absPath + L"-" + newName + L"\n");
                    return error;
                }
                break;
            }
            // A folder made by this run may give way: if the archive holds a/b and later a file
            // named a, the folder a is removed with its content.
            case 1:
                // A file never takes the place of a folder that was there
                // before this run (with everything in it).
                if (IsRealFolder(m_absPath) && !_MadeFolder(m_absPath)) {
                    WriteConsoleText(L"移除路径失败:" + m_absPath + L"\n");
                    return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
                }
                if (!RemovePath(m_absPath)) {
                    HRESULT error = LastErrorResult();
                    WriteConsoleText(L"移除路径失败:" + m_absPath + L"\n");
                    return error;
                }
                break;
            // An unlisted mode overwrites nothing and fails the item.
            default:
                WriteConsoleText(L"文件已存在:" + m_absPath + L"\n");
                return kFileExistsResult;
        }
    }

    // Taken from the final path, after mode 3 may have changed it. An archive can list a file
    // without listing its folder, so the folder is made here when needed.
    std::wstring folder = GetParentFolder(m_absPath);
    if (!_MakeFolders(folder)) {
        WriteConsoleText(L"创建目录失败:" + folder + L"\n");
        return kCreateFolderResult;
    }

    // The file is made with the mode its attributes ask for, and held open
    // until its result: its times are set on the open file.
    hr = OutputFileStream::Create(m_absPath, m_hasAttrib && (m_attrib & FILE_ATTRIBUTE_READONLY) != 0,
                                  &m_outputFile);
    if (FAILED(hr)) {
        WriteConsoleText(L"创建文件失败:" + m_absPath + L"\n");
        m_absPath.clear();
        return hr;
    }
    // Set only once the file has really been created, so a failing result removes nothing that
    // this item did not make. The file is listed before the wrapper is allocated, so RemoveWritten
    // knows it even if that allocation fails.
    m_created = true;
    m_madeFiles.push_back(m_absPath);
    auto* wrapper = new (std::nothrow) OutStreamWrapper(m_outputFile, m_budget);
    if (wrapper == nullptr) {
        WriteConsoleText(L"内存不足\n");
        return E_OUTOFMEMORY;
    }
    // This reference belongs to the engine, which releases it; m_outputFile keeps its own so that
    // the times can be set after the engine is done writing.
    wrapper->AddRef();
    *outStream = wrapper;
    return S_OK;
}

void ArchiveExtractCallback::_RollBack() {
    // The current file may be one of the paths renamed or removed below, so it is let go first.
    _ReleaseOutputFile();
    _ForgetFolders();
    for (const auto& backup : m_backups) {
        if (m_callback != nullptr) {
            m_callback->OnRollBack(backup);
        }
        // An empty backup name means that nothing was there before, so the path is removed instead
        // of being renamed back.
        if (!backup.second.empty()) {
            RenameFile(backup.second, backup.first);
        } else {
            RemovePath(backup.first);
        }
    }
    // Emptied so that a RemoveWritten after a failed result does not go through the same entries
    // again.
    m_backups.clear();
}

HRESULT ArchiveExtractCallback::SetOperationResult(Int32 operationResult) {
    // Tested before the skipped flag, so in mode 5 a bad result for a skipped item also starts the
    // rollback, which goes through all entries and not just this item's.
    if (m_overwriteMode == 5 && operationResult != NArchive::NExtract::NOperationResult::kOK) {
        _RollBack();
        return E_FAIL;
    }
    if (m_skipped) {
        return S_OK;
    }
    // Reached, for example, after an item the engine asked for only to test or skip: GetStream
    // cleared its path, so there is no file to finish.
    if (m_absPath.empty()) {
        WriteConsoleText(L"AllDone\n");
        if (m_callback != nullptr) {
            m_callback->OnDone(m_directory);
        }
        return S_OK;
    }
    if (operationResult != NArchive::NExtract::NOperationResult::kOK) {
        // Let go before the removal, because Windows can refuse to delete a file that is still
        // open. A folder item never sets m_created, so a bad result leaves the folder in place.
        _ReleaseOutputFile();
        // A damaged item is no good file: its partial output goes.
        if (m_created) {
            _ForgetFolders();
            RemovePath(m_absPath);
        }
        WriteConsoleText(L"FileFailed:" + m_absPath + L"\n");
        return E_FAIL;
    }

    // A folder keeps the times the system gives it; a file gets its times
    // through the file still open (its attributes it got when it was made).
    // The system keeps no creation time that could be set.
    if (m_outputFile != nullptr && (m_hasAccessedTime || m_hasModifiedTime)) {
        m_outputFile->SetTimes(m_hasAccessedTime ? &m_accessedTime : nullptr,
                               m_hasModifiedTime ? &m_modifiedTime : nullptr);
    }
    _ReleaseOutputFile();
    WriteConsoleText(L"FileDone:" + m_absPath + L"\n");
    if (m_callback != nullptr) {
        // The size is the one the archive states, not a count of bytes written, and is 0 when the
        // archive gives none. A false answer fails the item although its file is complete; the
        // file stays until RemoveWritten is called.
        if (!m_callback->OnFileEnd(m_absPath, m_newFileSize)) {
            return E_FAIL;
        }
        m_callback->OnFileDone(m_absPath, m_newFileSize);
    }
    return S_OK;
}

}  // namespace intl
}  // namespace SevenZip
