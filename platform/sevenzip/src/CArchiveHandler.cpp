/*
 * Lists and unpacks one archive format per handler by driving libarchive over the caller's stream.
 * Open reads the headers with a short-lived reader, copies what it needs from each into an item
 * list and keeps a reference to the stream. Extract starts a second reader from the beginning of
 * that stream and walks the headers again, so item i of the list must still be the i-th header.
 * The read and seek callbacks park a stream's failing HRESULT in a ReadContext, because libarchive
 * passes on only its own codes, and Open and Extract return the parked value. Extract gathers the
 * password's outcome in a PasswordContext in the same way.
 */
#include "CArchiveHandler.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "CZipDirectoryCount.h"
#include "KesWideText.h"

namespace KesSevenZip {

// The password of one extraction: asked of the callback once, when the
// first encrypted item needs it, and handed to libarchive once (it keeps it
// for the later items; a second hand-out would make it try forever).
struct PasswordContext {
    // Borrowed without a reference: it is the callback given to Extract, and this object lives
    // only as long as that call.
    IArchiveExtractCallback* callback = nullptr;
    bool asked = false;
    bool handedOut = false;
    // Either S_OK or a failure code, since Ask turns other success codes into E_ABORT. The FAILED
    // tests in HandPassword and Extract rely on that.
    HRESULT result = S_OK;
    std::string password;

    // The first call puts the question and later calls return the stored result, so _ExtractItem
    // and HandPassword can both call it, in either order, with one question to the user. A
    // callback without the password interface counts as a refusal and gives E_ABORT.
    HRESULT Ask() {
        if (asked) {
            return result;
        }
        // Set before the question is put, so that a refusal is remembered too and the next
        // encrypted item does not ask again.
        asked = true;
        ICryptoGetTextPassword* question = nullptr;
        if (callback == nullptr || FAILED(callback->QueryInterface(IID_ICryptoGetTextPassword,
                                                                   reinterpret_cast<void**>(&question)))) {
            result = E_ABORT;
            return result;
        }
        BSTR text = nullptr;
        HRESULT hr = question->CryptoGetTextPassword(&text);
        question->Release();
        if (hr != S_OK) {
            // A success code such as S_FALSE still means no password was given; it is stored as
            // E_ABORT so that the run ends.
            result = FAILED(hr) ? hr : E_ABORT;
        } else {
            // A null BSTR has length 0 and counts as an empty password, not as a refusal.
            password = KesWin32::WideToUtf8(text != nullptr ? text : L"", SysStringLen(text));
        }
        SysFreeString(text);
        return result;
    }
};

namespace {

// Used for two separate buffers: the packed bytes read from the stream (ReadContext) and the
// unpacked bytes of an item (m_block).
const size_t kBlockSize = 256 * 1024;

// Shared by all handlers on all threads. It orders no other data, so relaxed increments are
// enough.
std::atomic<unsigned long long> g_headersRead{0};

// Returns the number of bytes read, 0 at the end of the stream, or -1 on failure. libarchive gets
// a pointer into the context's buffer, not a copy, so the bytes hold until the next call and the
// buffer must not be resized while the reader is open.
la_ssize_t ReadBlock(archive* reader, void* data, const void** buffer) {
    auto* context = static_cast<CArchiveHandler::ReadContext*>(data);
    UInt32 got = 0;
    HRESULT hr =
        context->stream->Read(context->buffer.data(), static_cast<UInt32>(context->buffer.size()), &got);
    if (FAILED(hr)) {
        // Kept so that Open and Extract can return the stream's own code instead of S_FALSE or
        // E_FAIL.
        context->failure = hr;
        archive_set_error(reader, EIO, "read failed");
        return -1;
    }
    *buffer = context->buffer.data();
    return static_cast<la_ssize_t>(got);
}

// The whence values SEEK_SET, SEEK_CUR and SEEK_END are 0, 1 and 2, the same as the stream's
// seekOrigin, so a cast is enough. libarchive expects the new absolute position back.
la_int64_t SeekTo(archive* /*reader*/, void* data, la_int64_t offset, int whence) {
    auto* context = static_cast<CArchiveHandler::ReadContext*>(data);
    UInt64 position = 0;
    HRESULT hr = context->stream->Seek(offset, static_cast<UInt32>(whence), &position);
    if (FAILED(hr)) {
        context->failure = hr;
        return ARCHIVE_FATAL;
    }
    return static_cast<la_int64_t>(position);
}

// Moves forward from the current position (origin 1). Unlike SeekTo it leaves context->failure
// alone, because a refused skip does not end the run.
la_int64_t SkipBytes(archive* /*reader*/, void* data, la_int64_t request) {
    auto* context = static_cast<CArchiveHandler::ReadContext*>(data);
    UInt64 position = 0;
    if (FAILED(context->stream->Seek(request, 1, &position))) {
        return 0;  // libarchive reads through instead
    }
    return request;
}

// Item names are UTF-8 when the archive says so; bytes that are not are
// taken one by one, so a name never comes out empty or cut.
std::wstring WideName(const char* name) {
    bool valid = true;
    std::wstring wide = KesWin32::Utf8ToWide(name, strlen(name), &valid);
    if (valid) {
        return wide;
    }
    // Drops whatever the failed conversion returned, so the name is built from one reading of the
    // bytes and not a mix of two.
    wide.clear();
    for (const char* p = name; *p != '\0'; ++p) {
        // Byte 0xE9 becomes U+00E9. Without the cast to unsigned char it would be sign-extended to
        // a negative value where char is signed.
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    }
    return wide;
}

// A null answer tells libarchive there is no password, and it then reports an error on the data.
// The returned pointer goes into the context's string, which is not changed after Ask.
const char* HandPassword(archive* /*reader*/, void* data) {
    auto* context = static_cast<PasswordContext*>(data);
    if (FAILED(context->Ask()) || context->handedOut) {
        return nullptr;
    }
    context->handedOut = true;
    return context->password.c_str();
}

// Turns libarchive's error text into one of the engine's item results; the first match wins and
// unknown text gives kDataError. The patterns leave out the first letter so that both "Passphrase"
// and "passphrase" match. "Incorrect passphrase" gives kWrongPassword on an encrypted item but
// kDataError on a plain one.
Int32 ClassifyDataError(archive* reader, bool encrypted) {
    const char* text = archive_error_string(reader);
    std::string message = text != nullptr ? text : "";
    if (message.find("CRC") != std::string::npos || message.find("crc") != std::string::npos) {
        return NArchive::NExtract::NOperationResult::kCRCError;
    }
    if (encrypted &&
        (message.find("assphrase") != std::string::npos || message.find("ncrypt") != std::string::npos)) {
        return NArchive::NExtract::NOperationResult::kWrongPassword;
    }
    if (message.find("nsupported") != std::string::npos ||
        message.find("not supported") != std::string::npos) {
        return NArchive::NExtract::NOperationResult::kUnsupportedMethod;
    }
    if (message.find("runcated") != std::string::npos || message.find("premature") != std::string::npos) {
        return NArchive::NExtract::NOperationResult::kUnexpectedEnd;
    }
    return NArchive::NExtract::NOperationResult::kDataError;
}

// Repeats until everything is taken, since a stream may accept less than it is offered. With size
// 0 it returns S_OK without calling Write.
HRESULT WriteAll(ISequentialOutStream* out, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        UInt32 put = 0;
        // Write takes a 32-bit count, so larger sizes go in pieces of at most 1 GiB: 0x50000000
        // bytes are offered as 0x40000000 and then 0x10000000.
        UInt32 chunk = static_cast<UInt32>(size > 0x40000000u ? 0x40000000u : size);
        HRESULT hr = out->Write(bytes, chunk, &put);
        if (hr != S_OK) {
            return FAILED(hr) ? hr : E_FAIL;
        }
        // A stream that reports success but takes nothing would keep this loop running forever.
        if (put == 0) {
            return E_FAIL;
        }
        bytes += put;
        size -= put;
    }
    return S_OK;
}

}  // namespace

// A handler released without a Close still gives back its stream reference.
CArchiveHandler::~CArchiveHandler() {
    Close();
}

HRESULT CArchiveHandler::QueryInterface(REFIID riid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IInArchive)) {
        *object = static_cast<IInArchive*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CArchiveHandler::AddRef() {
    return ++m_refs;
}

ULONG CArchiveHandler::Release() {
    // The count is copied first because the member is gone once the object has deleted itself.
    ULONG left = --m_refs;
    if (left == 0) {
        delete this;
    }
    return left;
}

// Returns an opened reader that the caller must free, or null after freeing it here. The reader
// keeps pointers to context and password, so both must outlive it.
archive* CArchiveHandler::_OpenReader(ReadContext& context, PasswordContext* password) {
    archive* reader = archive_read_new();
    if (reader == nullptr) {
        return nullptr;
    }
    // Only the handler's own format is switched on, so a zip handler does not open a 7z file.
    switch (m_format) {
        case Format::SevenZip:
            archive_read_support_format_7zip(reader);
            break;
        case Format::Zip:
            archive_read_support_format_zip(reader);
            break;
        case Format::Cab:
            archive_read_support_format_cab(reader);
            break;
        case Format::Lzma:
            // A bare lzma stream is a compression filter with no container around it; the raw
            // format presents its unpacked bytes as a single entry.
            archive_read_support_format_raw(reader);
            archive_read_support_filter_lzma(reader);
            break;
        case Format::Lzma86:
            archive_read_free(reader);
            return nullptr;
    }
    context.buffer.resize(kBlockSize);
    // The stream may stand anywhere, after the zip directory count or after an earlier listing,
    // while libarchive expects to begin at the first byte.
    if (FAILED(context.stream->Seek(0, 0, nullptr))) {
        archive_read_free(reader);
        return nullptr;
    }
    archive_read_set_read_callback(reader, ReadBlock);
    archive_read_set_seek_callback(reader, SeekTo);
    archive_read_set_skip_callback(reader, SkipBytes);
    archive_read_set_callback_data(reader, &context);
    if (password != nullptr) {
        archive_read_set_passphrase_callback(reader, password, HandPassword);
    }
    // This call already reads from the stream to recognise filters and format, so the buffer,
    // callbacks and context have to be in place before it.
    if (archive_read_open1(reader) != ARCHIVE_OK) {
        archive_read_free(reader);
        return nullptr;
    }
    // The raw reader takes any stream; this handler wants an lzma one.
    if (m_format == Format::Lzma &&
        (archive_filter_count(reader) < 2 || archive_filter_code(reader, 0) != ARCHIVE_FILTER_LZMA)) {
        // libarchive counts the plain byte source as a filter too: a recognised lzma stream counts
        // two, any unrecognised data one. Open then answers S_FALSE.
        archive_read_free(reader);
        return nullptr;
    }
    return reader;
}

// Copies everything it needs into item, because libarchive reuses the entry for the next header.
bool CArchiveHandler::_ReadHeader(archive* /*reader*/, archive_entry* entry, Item& item) {
    const char* name = archive_entry_pathname_utf8(entry);
    // The UTF-8 form is null when the stored name cannot be converted; the raw bytes are taken
    // then and WideName deals with them.
    if (name == nullptr) {
        name = archive_entry_pathname(entry);
    }
    // An lzma stream carries no name.
    item.hasPath = m_format != Format::Lzma && name != nullptr;
    if (item.hasPath) {
        item.path = WideName(name);
    }
    mode_t type = archive_entry_filetype(entry);
    item.isDir = type == AE_IFDIR;
    // Directory names can end in separators: "a/b/" is listed as "a/b".
    while (item.isDir && !item.path.empty() && (item.path.back() == L'/' || item.path.back() == L'\\')) {
        item.path.pop_back();
    }
    const char* target = nullptr;
    if (type == AE_IFLNK) {
        target = archive_entry_symlink_utf8(entry);
        if (target == nullptr) {
            target = archive_entry_symlink(entry);
        }
    } else if (archive_entry_hardlink(entry) != nullptr) {
        target = archive_entry_hardlink(entry);
    }
    if (target != nullptr) {
        // A link's size is the byte length of its target, which is what _ExtractItem writes:
        // "../lib/x" gives 8.
        item.isLink = true;
        item.linkTarget = target;
        item.hasSize = true;
        item.size = item.linkTarget.size();
    } else if (!item.isDir && archive_entry_size_is_set(entry)) {
        // Without a recorded size hasSize keeps its default, so GetProperty answers VT_EMPTY and
        // Extract leaves the item out of its total.
        item.hasSize = true;
        item.size = static_cast<UInt64>(archive_entry_size(entry));
    } else if (item.isDir) {
        item.hasSize = true;
        item.size = 0;
    }
    mode_t permissions = archive_entry_perm(entry);
    item.attributes = item.isDir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    // A file without the owner's write bit is marked read-only: mode 0444 gives archive plus
    // read-only, 0644 archive alone. An lzma stream stores no permissions, so the bit is not
    // consulted there.
    if (!item.isDir && (permissions & S_IWUSR) == 0 && m_format != Format::Lzma) {
        item.attributes |= FILE_ATTRIBUTE_READONLY;
    }
    if (archive_entry_mtime_is_set(entry)) {
        item.hasMTime = true;
        item.mtime =
            KesWin32::UnixTimeToFileTime(archive_entry_mtime(entry), archive_entry_mtime_nsec(entry));
    }
    if (archive_entry_atime_is_set(entry)) {
        item.hasATime = true;
        item.atime =
            KesWin32::UnixTimeToFileTime(archive_entry_atime(entry), archive_entry_atime_nsec(entry));
    }
    // The Windows creation time corresponds to the birth time; the Unix ctime is the time of the
    // last status change.
    if (archive_entry_birthtime_is_set(entry)) {
        item.hasCTime = true;
        item.ctime =
            KesWin32::UnixTimeToFileTime(archive_entry_birthtime(entry), archive_entry_birthtime_nsec(entry));
    }
    item.encrypted = archive_entry_is_data_encrypted(entry) == 1;
    return true;
}

// The members are set only at the very end, so every failing path after the Close leaves the
// handler closed with an empty list.
HRESULT CArchiveHandler::Open(IInStream* stream, const UInt64* /*maxCheckStartPosition*/,
                              IArchiveOpenCallback* openCallback) {
    if (stream == nullptr) {
        return E_INVALIDARG;
    }
    Close();
    // libarchive reads a zip's whole directory before its first header: the
    // records are counted first, so that the caller can stop a package of
    // too many entries before that.
    if (m_format == Format::Zip && openCallback != nullptr) {
        HRESULT hr = CZipDirectoryCount(stream).Run(openCallback);
        if (hr != S_OK) {
            // S_FALSE from the callback must not be passed on, because for Open it means that the
            // format does not match.
            return FAILED(hr) ? hr : E_ABORT;
        }
    }
    ReadContext context;
    context.stream = stream;
    archive* reader = _OpenReader(context);
    if (reader == nullptr) {
        return FAILED(context.failure) ? context.failure : S_FALSE;
    }
    if (openCallback != nullptr) {
        openCallback->SetTotal(nullptr, nullptr);
    }
    std::vector<Item> items;
    archive_entry* entry = nullptr;
    int result = ARCHIVE_OK;
    // A header read with a warning is still usable and is listed. Any other result ends the loop,
    // and the check after it tells the normal end from an error.
    while ((result = archive_read_next_header(reader, &entry)) == ARCHIVE_OK || result == ARCHIVE_WARN) {
        g_headersRead.fetch_add(1, std::memory_order_relaxed);
        Item item;
        _ReadHeader(reader, entry, item);
        items.push_back(std::move(item));
        if (m_format == Format::Lzma) {
            result = ARCHIVE_EOF;  // one stream, one item; its size is not known without unpacking
            break;
        }
        // The growing count goes to the caller, who may stop the listing
        // (a package past its entry bound is not read to its end).
        if (openCallback != nullptr) {
            UInt64 listed = items.size();
            HRESULT hr = openCallback->SetCompleted(&listed, nullptr);
            if (hr != S_OK) {
                archive_read_free(reader);
                return FAILED(hr) ? hr : E_ABORT;
            }
        }
    }
    archive_read_free(reader);
    // A listing that broke off part way is refused as a whole; the items read so far are dropped.
    if (result != ARCHIVE_EOF) {
        return FAILED(context.failure) ? context.failure : S_FALSE;
    }
    if (openCallback != nullptr) {
        UInt64 count = items.size();
        // For an lzma stream this is the only count the callback receives, since the loop left
        // before its own report.
        openCallback->SetCompleted(&count, nullptr);
    }
    // The handler holds its own reference until Close, because Extract reads the stream again.
    stream->AddRef();
    m_stream = stream;
    m_items = std::move(items);
    return S_OK;
}

// Can be called repeatedly. The null stream is also what makes Extract answer E_FAIL on a closed
// handler.
HRESULT CArchiveHandler::Close() {
    if (m_stream != nullptr) {
        m_stream->Release();
        m_stream = nullptr;
    }
    m_items.clear();
    return S_OK;
}

HRESULT CArchiveHandler::GetNumberOfItems(UInt32* numItems) {
    if (numItems == nullptr) {
        return E_POINTER;
    }
    *numItems = static_cast<UInt32>(m_items.size());
    return S_OK;
}

HRESULT CArchiveHandler::GetProperty(UInt32 index, PROPID propID, PROPVARIANT* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    if (index >= m_items.size()) {
        return E_INVALIDARG;
    }
    const Item& item = m_items[index];
    // Starts as VT_EMPTY, which stays the answer for a property the item lacks and for an unknown
    // id; both return S_OK.
    PropVariantInit(value);
    switch (propID) {
        case kpidPath:
            if (item.hasPath) {
                value->bstrVal = SysAllocStringLen(item.path.c_str(), static_cast<UINT>(item.path.size()));
                if (value->bstrVal == nullptr) {
                    return E_OUTOFMEMORY;
                }
                // Set only after the allocation succeeded, so a failure leaves a VT_EMPTY value
                // that can be cleared. The string belongs to the caller.
                value->vt = VT_BSTR;
            }
            break;
        case kpidIsDir:
            value->vt = VT_BOOL;
            value->boolVal = item.isDir ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        case kpidSize:
            if (item.hasSize) {
                value->vt = VT_UI8;
                value->uhVal = item.size;
            }
            break;
        case kpidAttrib:
            value->vt = VT_UI4;
            value->ulVal = item.attributes;
            break;
        case kpidCTime:
        case kpidATime:
        case kpidMTime: {
            bool present = propID == kpidCTime   ? item.hasCTime
                           : propID == kpidATime ? item.hasATime
                                                 : item.hasMTime;
            if (present) {
                value->vt = VT_FILETIME;
                value->filetime = propID == kpidCTime   ? item.ctime
                                  : propID == kpidATime ? item.atime
                                                        : item.mtime;
            }
            break;
        }
        case kpidEncrypted:
            value->vt = VT_BOOL;
            value->boolVal = item.encrypted ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        default:
            break;
    }
    return S_OK;
}

// A bad item does not end the run: its result goes to SetOperationResult and the next item
// follows. The run ends early on a callback answer other than S_OK, a failing stream, a refused
// password or a header that cannot be read.
HRESULT CArchiveHandler::Extract(const UInt32* indices, UInt32 numItems, Int32 testMode,
                                 IArchiveExtractCallback* extractCallback) {
    if (extractCallback == nullptr) {
        return E_INVALIDARG;
    }
    if (m_stream == nullptr) {
        return E_FAIL;
    }
    std::vector<bool> selected(m_items.size(), indices == nullptr);
    UInt64 total = 0;
    if (indices != nullptr) {
        for (UInt32 k = 0; k < numItems; ++k) {
            // Indices past the list are ignored and repeated ones count once: with three items,
            // {4, 1, 1} selects item 1 alone. Items are delivered in archive order, whatever the
            // order of the indices.
            if (indices[k] < m_items.size()) {
                selected[indices[k]] = true;
            }
        }
    }
    for (size_t i = 0; i < m_items.size(); ++i) {
        // Items of unknown size are left out, so the progress reported later can go past this
        // total.
        if (selected[i] && m_items[i].hasSize) {
            total += m_items[i].size;
        }
    }
    HRESULT hr = extractCallback->SetTotal(total);
    if (hr != S_OK) {
        return hr;
    }
    ICompressProgressInfo* ratio = nullptr;
    // Ratio reports are optional; a callback without this interface is simply not given any.
    if (FAILED(
            extractCallback->QueryInterface(IID_ICompressProgressInfo, reinterpret_cast<void**>(&ratio)))) {
        ratio = nullptr;
    }
    m_block.resize(kBlockSize);
    PasswordContext password;
    password.callback = extractCallback;
    ReadContext context;
    context.stream = m_stream;
    archive* reader = _OpenReader(context, &password);
    HRESULT result = S_OK;
    if (reader == nullptr) {
        result = FAILED(context.failure) ? context.failure : E_FAIL;
    }
    UInt64 done = 0;
    // Headers of unselected items are read as well, since position is the only tie between the
    // reader and m_items. libarchive passes over data that was not read.
    for (UInt32 i = 0; reader != nullptr && i < m_items.size(); ++i) {
        archive_entry* entry = nullptr;
        int header = archive_read_next_header(reader, &entry);
        if (header != ARCHIVE_OK && header != ARCHIVE_WARN) {
            // The archive changed or is cut short after its list was read.
            result = FAILED(context.failure) ? context.failure : E_FAIL;
            break;
        }
        if (!selected[i]) {
            continue;
        }
        Int32 askMode =
            testMode != 0 ? NArchive::NExtract::NAskMode::kTest : NArchive::NExtract::NAskMode::kExtract;
        m_password = &password;
        hr = _ExtractItem(reader, m_items[i], i, askMode, extractCallback, ratio, done);
        // When HandPassword had to answer null, the item has merely been reported as a data error
        // and hr is S_OK. The refusal recorded in the context ends the run here.
        if (hr == S_OK && FAILED(password.result)) {
            hr = password.result;
        }
        if (hr != S_OK) {
            result = hr;
            break;
        }
        // In the same way a failed stream read reaches _ExtractItem as bad data; the stream's own
        // code replaces it here and stops the run.
        if (FAILED(context.failure)) {
            result = context.failure;
            break;
        }
    }
    // It points to a local of this call and must not be left behind.
    m_password = nullptr;
    // The password context above must outlive the reader.
    if (reader != nullptr) {
        archive_read_free(reader);
    }
    if (ratio != nullptr) {
        ratio->Release();
    }
    if (result == S_OK && FAILED(password.result)) {
        result = password.result;
    }
    return result;
}

// Returns S_OK also for an item with damaged data; any other value ends the run. Each path
// releases the output stream once, including those where the callback fails after handing one out.
HRESULT CArchiveHandler::_ExtractItem(archive* reader, const Item& item, UInt32 index, Int32 askMode,
                                      IArchiveExtractCallback* callback, ICompressProgressInfo* ratio,
                                      UInt64& done) {
    ISequentialOutStream* out = nullptr;
    HRESULT hr = callback->GetStream(index, &out, askMode);
    if (hr != S_OK) {
        if (out != nullptr) {
            out->Release();
        }
        return hr;
    }
    // Only extract mode turns into a skip. In test mode a null stream is expected, and the data is
    // still unpacked so that errors show.
    if (out == nullptr && askMode == NArchive::NExtract::NAskMode::kExtract) {
        askMode = NArchive::NExtract::NAskMode::kSkip;
    }
    hr = callback->PrepareOperation(askMode);
    if (hr != S_OK) {
        if (out != nullptr) {
            out->Release();
        }
        return hr;
    }
    Int32 opResult = NArchive::NExtract::NOperationResult::kOK;
    if (item.isLink) {
        if (out != nullptr) {
            hr = WriteAll(out, item.linkTarget.data(), item.linkTarget.size());
        }
        done += item.linkTarget.size();
    } else if (!item.isDir && askMode != NArchive::NExtract::NAskMode::kSkip) {
        // Ask for the password before the data as the engine does, also
        // where libarchive itself would not ask (7z), so that a missing one
        // ends the run the same way for every format.
        if (item.encrypted && m_password != nullptr) {
            hr = m_password->Ask();
            if (hr != S_OK) {
                if (out != nullptr) {
                    out->Release();
                }
                return hr;
            }
        }
        unsigned char* block = m_block.data();
        while (hr == S_OK) {
            la_ssize_t got = archive_read_data(reader, block, kBlockSize);
            // Becomes the item's result and leaves hr at S_OK, so the run can go on with the next
            // item.
            if (got < 0) {
                opResult = ClassifyDataError(reader, item.encrypted);
                break;
            }
            if (got == 0) {
                break;
            }
            if (out != nullptr) {
                hr = WriteAll(out, block, static_cast<size_t>(got));
                if (hr != S_OK) {
                    break;
                }
            }
            // Runs on over all items: after one of 100 bytes, 50 bytes of the next report 150.
            done += static_cast<UInt64>(got);
            hr = callback->SetCompleted(&done);
            if (hr == S_OK && ratio != nullptr) {
                // Filter -1 is the one nearest the source, so this is the count of packed bytes
                // taken from the stream.
                UInt64 packed = static_cast<UInt64>(archive_filter_bytes(reader, -1));
                hr = ratio->SetRatioInfo(&packed, &done);
            }
        }
    }
    // Comes before the hr check so that a failed write or a cancelled run releases the stream too.
    if (out != nullptr) {
        out->Release();
    }
    if (hr != S_OK) {
        return hr;
    }
    return callback->SetOperationResult(opResult);
}

}  // namespace KesSevenZip

// The count is not reset between archives, so a test has to compare the values before and after
// its Open.
unsigned long long GetHeadersReadForTesting() {
    return KesSevenZip::g_headersRead.load();
}
