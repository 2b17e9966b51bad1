// The engine's handlers over archives made at test time: each opens only its
// own format, reports item properties as PROPVARIANTs, and extracts through
// a callback that may stop it.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ArchiveFixtures.h"
#include "CTempFolder.h"
#include "SevenZipEngine.h"
#include "TestFiles.h"

namespace {

using kestest::ArchiveEntry;

// A read-only stream over bytes in memory; counts the bytes read from it
// into `*bytesRead` when given.
class CMemoryInStream : public IInStream {
public:
    // The stream keeps its own bytes but only borrows the counter, which must outlive it. It
    // starts with one reference, held by whoever created it.
    explicit CMemoryInStream(std::string bytes, UInt64* bytesRead = nullptr)
        : m_bytes(std::move(bytes)), m_bytesRead(bytesRead) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IInStream) ||
            IsEqualIID(iid, IID_ISequentialInStream)) {
            *object = static_cast<IInStream*>(this);
            // The pointer handed out carries its own reference, which the asker gives back with
            // Release.
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local because the member is gone once the object has deleted
        // itself.
        ULONG left = --m_refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE Read(void* data, UInt32 size, UInt32* processed) override {
        // The inner min guards the subtraction, since Seek may leave the position past the end and
        // the unsigned difference would wrap. With 10 bytes, position 8 and size 4 give 2 bytes,
        // and position 12 gives none.
        size_t n = std::min<size_t>(size, m_bytes.size() - std::min(m_position, m_bytes.size()));
        memcpy(data, m_bytes.data() + m_position, n);
        m_position += n;
        *processed = static_cast<UInt32>(n);
        if (m_bytesRead != nullptr) {
            *m_bytesRead += n;
        }
        // The end of the data is no error: the caller sees S_OK with zero bytes processed.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Seek(Int64 offset, UInt32 origin, UInt64* newPosition) override {
        // Origin 0 counts from the start, 1 from the current position and anything else from the
        // end. On 10 bytes, offset -4 from the end lands at 6.
        Int64 base = origin == 0   ? 0
                     : origin == 1 ? static_cast<Int64>(m_position)
                                   : static_cast<Int64>(m_bytes.size());
        // A target before the start is refused and the position stays as it was. One past the end
        // is accepted, and reads there return nothing.
        if (base + offset < 0) {
            return E_INVALIDARG;
        }
        m_position = static_cast<size_t>(base + offset);
        if (newPosition != nullptr) {
            *newPosition = m_position;
        }
        return S_OK;
    }

private:
    // Being private, the destructor can run only through Release, so a stream cannot be put on the
    // stack, where reaching zero would delete it wrongly.
    ~CMemoryInStream() override = default;
    std::atomic<ULONG> m_refs{1};
    std::string m_bytes;
    // Read adds to this and nothing here resets it, so one counter covers all reads of an open.
    UInt64* m_bytesRead;
    size_t m_position = 0;
};

// Collects what one item's stream receives.
class CMemoryOutStream : public ISequentialOutStream {
public:
    // The sink is borrowed and outlives the stream, so a test can look at the content after the
    // engine has released the stream.
    explicit CMemoryOutStream(std::string* sink) : m_sink(sink) {}
    // Every interface id is turned down, so the engine has to work with the pointer GetStream gave
    // it.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override {
        ULONG left = --m_refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    HRESULT STDMETHODCALLTYPE Write(const void* data, UInt32 size, UInt32* processed) override {
        // Pieces are appended in the order written and always taken whole, so the engine never has
        // to repeat a part of a write.
        m_sink->append(static_cast<const char*>(data), size);
        *processed = size;
        return S_OK;
    }

private:
    ~CMemoryOutStream() override = default;
    std::atomic<ULONG> m_refs{1};
    std::string* m_sink;
};

// Records the engine's calls; answers GetStream of `failAt` with E_ABORT
// and the password question with `password` (or E_ABORT when none).
class CRecordingCallback : public IArchiveExtractCallback,
                           public ICryptoGetTextPassword,
                           public ICompressProgressInfo {
public:
    // Each of the three bases has its own interface pointer, so the cast must match the id asked
    // for; a pointer to the wrong base would call through the wrong function table. IUnknown is
    // answered through the extract callback, which gives the object a single identity.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (IsEqualIID(iid, IID_ICryptoGetTextPassword)) {
            *object = static_cast<ICryptoGetTextPassword*>(this);
        } else if (IsEqualIID(iid, IID_ICompressProgressInfo)) {
            *object = static_cast<ICompressProgressInfo*>(this);
        } else if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IArchiveExtractCallback)) {
            *object = static_cast<IArchiveExtractCallback*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        // Reached only by the branches that set a pointer; the refusal above returns without
        // taking a reference.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // lives on the test's stack
    HRESULT STDMETHODCALLTYPE SetTotal(UInt64 value) override {
        total = value;
        return S_OK;
    }
    // Each report overwrites the last, so after a run this holds the final progress value.
    HRESULT STDMETHODCALLTYPE SetCompleted(const UInt64* value) override {
        completed = *value;
        return S_OK;
    }
    // The call is logged before failAt is looked at, so a refused item still shows up as the last
    // entry in the list of calls.
    HRESULT STDMETHODCALLTYPE GetStream(UInt32 index, ISequentialOutStream** out, Int32 askMode) override {
        calls.push_back("stream " + std::to_string(index) + " " + std::to_string(askMode));
        if (static_cast<int>(index) == failAt) {
            return E_ABORT;
        }
        // SetOperationResult is not told which item it is about, so the index is kept here for it.
        // The data entry made next exists even if nothing is ever written to it, and the new
        // stream's first reference passes to the engine.
        current = index;
        *out = new CMemoryOutStream(&data[index]);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PrepareOperation(Int32 askMode) override {
        calls.push_back("prepare " + std::to_string(askMode));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetOperationResult(Int32 result) override {
        calls.push_back("result " + std::to_string(result));
        // Filed under the item of the latest successful GetStream, so the engine must ask for the
        // stream before it reports the result.
        results[current] = result;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CryptoGetTextPassword(BSTR* text) override {
        // Counted before the answer is chosen, so a refused question counts as well. The string
        // handed out on success belongs to the caller, which frees it.
        ++passwordQuestions;
        if (password.empty()) {
            return E_ABORT;
        }
        *text = SysAllocString(password.c_str());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetRatioInfo(const UInt64* in, const UInt64* out) override {
        ratioIn = *in;
        ratioOut = *out;
        return S_OK;
    }

    std::atomic<ULONG> refs{1};
    // No item has this index, so by default no stream is refused.
    int failAt = -1;
    std::wstring password;
    int passwordQuestions = 0;
    UInt32 current = 0;
    UInt64 total = 0, completed = 0, ratioIn = 0, ratioOut = 0;
    std::vector<std::string> calls;
    // A map keeps its elements in place as others are added, which the streams rely on: each holds
    // a pointer to its item's string.
    std::map<UInt32, std::string> data;
    std::map<UInt32, Int32> results;
};

// The open callback of a caller with an entry bound: stops the listing once
// the count reported passes it, and keeps the highest count reported.
class CBoundedOpenCallback : public IArchiveOpenCallback {
public:
    explicit CBoundedOpenCallback(UInt64 bound) : m_bound(bound) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives on the test's stack
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE SetTotal(const UInt64*, const UInt64*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetCompleted(const UInt64* files, const UInt64*) override {
        // A report may come without a file count, and then neither the highest count nor the bound
        // is touched.
        if (files != nullptr) {
            // Raised before the bound is tested, so the count that causes the stop is kept too.
            // With a bound of 100, a report of 100 passes, and 101 is stored and then answered
            // with E_ABORT.
            highest = std::max(highest, *files);
            if (*files > m_bound) {
                return E_ABORT;
            }
        }
        return S_OK;
    }
    UInt64 highest = 0;

private:
    UInt64 m_bound;
};

// The write callback for libarchive, with the target string as its client data. The returned size
// tells libarchive that the whole buffer was taken.
la_ssize_t AppendBytes(archive*, void* data, const void* buffer, size_t size) {
    static_cast<std::string*>(data)->append(static_cast<const char*>(buffer), size);
    return static_cast<la_ssize_t>(size);
}

// A zip of `count` empty files ("e0", "e1", ...) written by libarchive in
// memory, with zip64 records when asked.
std::string ZipOfEmptyFiles(int count, bool zip64 = false) {
    std::string bytes;
    archive* writer = archive_write_new();
    archive_write_set_format_zip(writer);
    archive_write_zip_set_compression_store(writer);
    if (zip64) {
        EXPECT_EQ(ARCHIVE_OK, archive_write_set_options(writer, "zip:zip64"));
    }
    // By default libarchive fills the last block up to its full size, which would leave padding
    // after the zip's end record.
    archive_write_set_bytes_in_last_block(writer, 1);
    EXPECT_EQ(ARCHIVE_OK, archive_write_open(writer, &bytes, nullptr, AppendBytes, nullptr));
    archive_entry* entry = archive_entry_new();
    for (int i = 0; i < count; ++i) {
        // One entry object serves all files; clearing it keeps fields of the previous file from
        // carrying over.
        archive_entry_clear(entry);
        archive_entry_set_pathname(entry, ("e" + std::to_string(i)).c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        // With a size of zero the header is the whole entry, so no data call follows it.
        archive_entry_set_size(entry, 0);
        EXPECT_EQ(ARCHIVE_OK, archive_write_header(writer, entry));
    }
    archive_entry_free(entry);
    // The central directory is written only on close, through AppendBytes, so the string is not a
    // complete zip before this. Closing apart from the free lets the result be checked.
    EXPECT_EQ(ARCHIVE_OK, archive_write_close(writer));
    archive_write_free(writer);
    return bytes;
}

// Owns the reference from CreateObject and gives it back at the end of the scope, also when an
// ASSERT leaves the test early.
struct Handler {
    IInArchive* archive = nullptr;
    explicit Handler(const GUID& classId) {
        // An ASSERT cannot be used in a constructor, as it returns from the function. A failure is
        // therefore only recorded, and the pointer may stay null, which the destructor allows for.
        EXPECT_EQ(S_OK, CreateObject(&classId, &IID_IInArchive, reinterpret_cast<void**>(&archive)));
    }
    ~Handler() {
        if (archive != nullptr) {
            archive->Release();
        }
    }
    HRESULT Open(const std::string& bytes, IArchiveOpenCallback* callback = nullptr,
                 UInt64* bytesRead = nullptr) {
        IInStream* stream = new CMemoryInStream(bytes, bytesRead);
        HRESULT hr = archive->Open(stream, nullptr, callback);
        // Drops the reference from the creation, whether the open succeeded or not. From here the
        // stream lives only as long as the handler holds a reference of its own.
        stream->Release();
        return hr;
    }
};

std::wstring PathOf(IInArchive* archive, UInt32 index) {
    PROPVARIANT prop;
    PropVariantInit(&prop);
    EXPECT_EQ(S_OK, archive->GetProperty(index, kpidPath, &prop));
    // The marker sets an item without a path property apart from one whose path is an empty
    // string. The length is taken from the BSTR itself, not from the first null character.
    std::wstring path =
        prop.vt == VT_BSTR ? std::wstring(prop.bstrVal, SysStringLen(prop.bstrVal)) : L"<empty>";
    // Frees the BSTR, so it must come after the copy above.
    PropVariantClear(&prop);
    return path;
}

class SevenZipEngineTest : public ::testing::Test {
protected:
    // The test framework builds a new fixture for each test, so archives of the same name in two
    // tests do not meet.
    kestest::CTempFolder folder{"kes-sevenzip"};
};

TEST_F(SevenZipEngineTest, EachHandlerOpensOnlyItsOwnFormat) {
    ASSERT_TRUE(kestest::MakeZip(folder / "a.zip", {{"a.txt", "alpha"}}));
    std::filesystem::create_directories(folder / "src");
    kestest::WriteAll(folder / "src" / "a.txt", "alpha");
    ASSERT_TRUE(kestest::Make7z(folder / "a.7z", folder / "src"));
    ASSERT_TRUE(kestest::MakeLzma(folder / "a.lzma", "alpha"));
    kestest::WriteAll(folder / "plain.txt", "just some text, no archive at all");

    struct Case {
        const char* file;
        const GUID* handler;
        HRESULT expected;
    } cases[] = {
        {"a.zip", &CLSID_CFormatZip, S_OK},         {"a.zip", &CLSID_CFormat7z, S_FALSE},
        {"a.zip", &CLSID_CFormatCab, S_FALSE},      {"a.zip", &CLSID_CFormatLzma, S_FALSE},
        {"a.zip", &CLSID_CFormatLzma86, S_FALSE},   {"a.7z", &CLSID_CFormat7z, S_OK},
        {"a.7z", &CLSID_CFormatZip, S_FALSE},       {"a.lzma", &CLSID_CFormatLzma, S_OK},
        {"a.lzma", &CLSID_CFormatLzma86, S_FALSE},  {"a.lzma", &CLSID_CFormatZip, S_FALSE},
        {"plain.txt", &CLSID_CFormatLzma, S_FALSE}, {"plain.txt", &CLSID_CFormat7z, S_FALSE},
        {"plain.txt", &CLSID_CFormatZip, S_FALSE},
    };
    // Each case gets a new handler, so nothing from an earlier open can affect the next. A foreign
    // format is answered with S_FALSE, which is a success code in COM terms, so the exact value is
    // compared.
    for (const Case& c : cases) {
        Handler handler(*c.handler);
        EXPECT_EQ(c.expected, handler.Open(kestest::ReadAll(folder / c.file))) << c.file;
    }

    // The lzma stream has one item without a name, and its content.
    Handler lzma(CLSID_CFormatLzma);
    ASSERT_EQ(S_OK, lzma.Open(kestest::ReadAll(folder / "a.lzma")));
    EXPECT_EQ(L"<empty>", PathOf(lzma.archive, 0));
    CRecordingCallback callback;
    // A null index list with a count of all ones asks for every item, and the zero after it means
    // extract rather than just test.
    EXPECT_EQ(S_OK, lzma.archive->Extract(nullptr, 0xFFFFFFFFu, 0, &callback));
    EXPECT_EQ("alpha", callback.data[0]);

    void* none = nullptr;
    GUID unknown = CLSID_CFormatZip;
    // One flipped bit is enough to make a class id that the engine does not serve.
    unknown.Data1 ^= 1;
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, CreateObject(&unknown, &IID_IInArchive, &none));
}

TEST_F(SevenZipEngineTest, PropertiesComeAsTheirVariantTypes) {
    ArchiveEntry readOnly{"bin/tool.exe", "MZ-tool"};
    // No write bit is set for anyone, which is what the read-only attribute checked below comes
    // from.
    readOnly.mode = 0444;
    readOnly.mtime = 1600000000;
    ArchiveEntry link{"bin/current", "tool.exe"};
    link.kind = "link";
    ArchiveEntry dir{"share", ""};
    dir.kind = "dir";
    // The order given here fixes the indexes used below: 0 is the folder, 1 the file and 2 the
    // link.
    ASSERT_TRUE(kestest::MakeZip(folder / "p.zip", {dir, readOnly, link}));
    Handler handler(CLSID_CFormatZip);
    ASSERT_EQ(S_OK, handler.Open(kestest::ReadAll(folder / "p.zip")));
    UInt32 count = 0;
    ASSERT_EQ(S_OK, handler.archive->GetNumberOfItems(&count));
    ASSERT_EQ(3u, count);
    EXPECT_EQ(L"share", PathOf(handler.archive, 0));
    EXPECT_EQ(L"bin/tool.exe", PathOf(handler.archive, 1));

    PROPVARIANT prop;
    // The same variant is used for all the queries below without being cleared in between, which
    // is fine as booleans, integers and file times own no memory. A string property would have to
    // be cleared.
    PropVariantInit(&prop);
    ASSERT_EQ(S_OK, handler.archive->GetProperty(0, kpidIsDir, &prop));
    EXPECT_EQ(VT_BOOL, prop.vt);
    EXPECT_EQ(VARIANT_TRUE, prop.boolVal);
    ASSERT_EQ(S_OK, handler.archive->GetProperty(1, kpidSize, &prop));
    EXPECT_EQ(VT_UI8, prop.vt);
    EXPECT_EQ(7u, prop.uhVal);
    ASSERT_EQ(S_OK, handler.archive->GetProperty(1, kpidAttrib, &prop));
    EXPECT_EQ(VT_UI4, prop.vt);
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE, prop.ulVal);
    ASSERT_EQ(S_OK, handler.archive->GetProperty(1, kpidMTime, &prop));
    EXPECT_EQ(VT_FILETIME, prop.vt);
    FILETIME expected = KesWin32::UnixTimeToFileTime(1600000000, 0);
    EXPECT_EQ(expected.dwLowDateTime, prop.filetime.dwLowDateTime);
    EXPECT_EQ(expected.dwHighDateTime, prop.filetime.dwHighDateTime);
    // A property the archive does not have is still a successful query; only the empty type tells
    // that there is no value.
    ASSERT_EQ(S_OK, handler.archive->GetProperty(1, kpidCTime, &prop));
    EXPECT_EQ(VT_EMPTY, prop.vt);
    // A link is a file holding its target.
    ASSERT_EQ(S_OK, handler.archive->GetProperty(2, kpidIsDir, &prop));
    EXPECT_EQ(VARIANT_FALSE, prop.boolVal);
    ASSERT_EQ(S_OK, handler.archive->GetProperty(2, kpidSize, &prop));
    EXPECT_EQ(8u, prop.uhVal);
    // Three items make 2 the last valid index, so 3 is the first one refused.
    EXPECT_EQ(E_INVALIDARG, handler.archive->GetProperty(3, kpidPath, &prop));

    CRecordingCallback callback;
    ASSERT_EQ(S_OK, handler.archive->Extract(nullptr, 0xFFFFFFFFu, 0, &callback));
    EXPECT_EQ("tool.exe", callback.data[2]);
    EXPECT_EQ("MZ-tool", callback.data[1]);
    // 7 bytes of the file and 8 of the link's target; the folder adds nothing.
    EXPECT_EQ(15u, callback.total);
}

TEST_F(SevenZipEngineTest, ExtractReportsEachItemAndStopsOnANonZeroAnswer) {
    ASSERT_TRUE(kestest::MakeZip(
        folder / "ok.zip", {{"a.txt", "alpha"}, {"b.txt", std::string(300000, 'b')}, {"c.txt", "gamma"}}));
    ASSERT_TRUE(kestest::DamageZipMember(folder / "ok.zip", folder / "bad.zip", "b.txt"));

    {
        Handler handler(CLSID_CFormatZip);
        ASSERT_EQ(S_OK, handler.Open(kestest::ReadAll(folder / "ok.zip")));
        CRecordingCallback callback;
        ASSERT_EQ(S_OK, handler.archive->Extract(nullptr, 0xFFFFFFFFu, 0, &callback));
        // Each item gives three calls in a fixed order: its stream, the start of the operation and
        // its result. The second number after "stream" is the ask mode, and result 0 is success.
        std::vector<std::string> expected = {"stream 0 0", "prepare 0", "result 0",
                                             "stream 1 0", "prepare 0", "result 0",
                                             "stream 2 0", "prepare 0", "result 0"};
        EXPECT_EQ(expected, callback.calls);
        EXPECT_EQ(std::string(300000, 'b'), callback.data[1]);
        // 5 + 300000 + 5 bytes of unpacked content; at the end of the run the progress and the
        // output side of the ratio have reached the same sum.
        EXPECT_EQ(300010u, callback.total);
        EXPECT_EQ(300010u, callback.completed);
        EXPECT_EQ(300010u, callback.ratioOut);
        // The packed size depends on the compressor, so it is only checked to be there.
        EXPECT_GT(callback.ratioIn, 0u);
    }
    {
        // The damaged member is reported as a CRC error; the others are fine.
        Handler handler(CLSID_CFormatZip);
        ASSERT_EQ(S_OK, handler.Open(kestest::ReadAll(folder / "bad.zip")));
        CRecordingCallback callback;
        // Damage to one item does not fail the call: the run goes on and returns S_OK, so a caller
        // has to look at each item's result.
        EXPECT_EQ(S_OK, handler.archive->Extract(nullptr, 0xFFFFFFFFu, 0, &callback));
        EXPECT_EQ(NArchive::NExtract::NOperationResult::kOK, callback.results[0]);
        EXPECT_EQ(NArchive::NExtract::NOperationResult::kCRCError, callback.results[1]);
    }
    {
        // A refused stream ends the run with that answer.
        Handler handler(CLSID_CFormatZip);
        ASSERT_EQ(S_OK, handler.Open(kestest::ReadAll(folder / "ok.zip")));
        CRecordingCallback callback;
        callback.failAt = 1;
        EXPECT_EQ(E_ABORT, handler.archive->Extract(nullptr, 0xFFFFFFFFu, 0, &callback));
        // The refused item gets neither a prepare nor a result, and item 2 is never asked for.
        EXPECT_EQ((std::vector<std::string>{"stream 0 0", "prepare 0", "result 0", "stream 1 0"}),
                  callback.calls);
    }
    // A truncated archive does not open.
    std::string bytes = kestest::ReadAll(folder / "ok.zip");
    Handler handler(CLSID_CFormatZip);
    // A zip keeps its central directory at the end, so the first half has none.
    EXPECT_EQ(S_FALSE, handler.Open(bytes.substr(0, bytes.size() / 2)));
}

TEST_F(SevenZipEngineTest, EncryptedItemsAskForThePassword) {
    std::filesystem::create_directories(folder / "src");
    kestest::WriteAll(folder / "src" / "secret.txt", "the secret text");
    ASSERT_TRUE(kestest::Make7z(folder / "e.zip", folder / "src", "zip", "letmein"));

    {
        Handler handler(CLSID_CFormatZip);
        ASSERT_EQ(S_OK, handler.Open(kestest::ReadAll(folder / "e.zip")));
        CRecordingCallback callback;
        callback.password = L"letmein";
        EXPECT_EQ(S_OK, handler.archive->Extract(nullptr, 0xFFFFFFFFu, 0, &callback));
        EXPECT_EQ("the secret text", callback.data[0]);
        // One encrypted item leads to one question.
        EXPECT_EQ(1, callback.passwordQuestions);
    }
    {
        // No password: the question's answer ends the run.
        Handler handler(CLSID_CFormatZip);
        ASSERT_EQ(S_OK, handler.Open(kestest::ReadAll(folder / "e.zip")));
        CRecordingCallback callback;
        EXPECT_EQ(E_ABORT, handler.archive->Extract(nullptr, 0xFFFFFFFFu, 0, &callback));
        // Indexing the map creates an empty string if there is none, so this holds whether or not
        // a stream was asked for before the password.
        EXPECT_EQ("", callback.data[0]);
    }
    {
        Handler handler(CLSID_CFormatZip);
        ASSERT_EQ(S_OK, handler.Open(kestest::ReadAll(folder / "e.zip")));
        CRecordingCallback callback;
        callback.password = L"wrong";
        // A wrong password is an item's failure and not the run's, unlike a refused question.
        // Which failure code the item gets is left open.
        EXPECT_EQ(S_OK, handler.archive->Extract(nullptr, 0xFFFFFFFFu, 0, &callback));
        EXPECT_NE(NArchive::NExtract::NOperationResult::kOK, callback.results[0]);
    }
}

// A zip lists its whole central directory at once when libarchive reads it:
// the handler counts the directory's records first, and a caller whose
// bound they pass stops the open after about that many records read, not
// after all of them. Within the bound the same archives open whole: the
// directory is found as libarchive finds it, also after a stub put before
// the archive and through the zip64 end record.
TEST_F(SevenZipEngineTest, ZipDirectoryPastTheCallersBoundIsNotReadToItsEnd) {
    // Put before the archive, the stub shifts everything in it by 5000 bytes, so the offsets
    // stored in the zip no longer match positions in the file.
    const std::string stub(5000, 'S');
    std::string plain = ZipOfEmptyFiles(5000);
    // An archive past 4 GiB keeps its directory's place only in the zip64
    // end record: the plain end record's offset and size are all ones.
    std::string zip64 = ZipOfEmptyFiles(5000, true);
    size_t locator = zip64.rfind("PK\x06\x07");
    ASSERT_NE(std::string::npos, locator);
    // The zip64 locator is 20 bytes long and the plain end record follows it directly; this makes
    // sure the patch below hits that record.
    ASSERT_EQ(0, zip64.compare(locator + 20, 4, "PK\x05\x06"));
    // The first 12 bytes of the end record are its signature, disk numbers and entry counts. The
    // next 8 are the directory's size and offset, 4 bytes each.
    zip64.replace(locator + 20 + 12, 8, std::string(8, '\xff'));
    // The tenth directory record loses its signature: libarchive's own
    // verdict on the directory stands.
    std::string damaged = plain;
    size_t record = 0;
    for (int i = 0; i < 10; ++i) {
        // Searching from one past the last hit keeps the same record from being found again.
        record = damaged.find("PK\x01\x02", record + 1);
        ASSERT_NE(std::string::npos, record);
    }
    // Nine intact records remain ahead of the damaged one, which is the count expected at the end
    // of the test.
    damaged[record + 2] = 'X';
    struct Case {
        const char* label;
        std::string bytes;
    } cases[] = {
        {"plain", plain},
        {"after a stub", stub + plain},
        {"zip64", zip64},
    };
    const UInt64 bound = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        {
            Handler handler(CLSID_CFormatZip);
            CBoundedOpenCallback callback(bound);
            UInt64 bytesRead = 0;
            // The counter is not tied to this handler, so only its change across the open says
            // anything. No change means the stop came before libarchive read any entry header.
            unsigned long long headersBefore = GetHeadersReadForTesting();
            EXPECT_EQ(E_ABORT, handler.Open(c.bytes, &callback, &bytesRead));
            // The callback stops at the first count above the bound, so 101 shows that counts are
            // not reported in larger steps past it.
            EXPECT_EQ(bound + 1, callback.highest);
            // The file's last 16 KiB and a window of the directory; the
            // whole directory is over 300 KiB.
            EXPECT_LT(bytesRead, 160u * 1024) << "of " << c.bytes.size();
            EXPECT_EQ(headersBefore, GetHeadersReadForTesting());
        }
        {
            Handler handler(CLSID_CFormatZip);
            // A bound equal to the number of entries must not stop the open, as only a count above
            // it does.
            CBoundedOpenCallback callback(5000);
            ASSERT_EQ(S_OK, handler.Open(c.bytes, &callback));
            UInt32 count = 0;
            EXPECT_EQ(S_OK, handler.archive->GetNumberOfItems(&count));
            EXPECT_EQ(5000u, count);
            EXPECT_EQ(L"e4999", PathOf(handler.archive, 4999));
        }
    }
    Handler handler(CLSID_CFormatZip);
    CBoundedOpenCallback callback(bound);
    EXPECT_EQ(S_FALSE, handler.Open(damaged, &callback));
    // The count ends at the damaged record, well below the bound of 100, so the callback never
    // aborts and the S_FALSE is the answer to the damage.
    EXPECT_EQ(9u, callback.highest);
}

}  // namespace
