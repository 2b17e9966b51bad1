// The extract callback's file helpers and its handling of what a handler
// reports: unique names on the clock's local time, removal bounds, and
// property types it does not take.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>

#include "ArchiveExtractCallback.h"
#include "ArchiveFileSys.h"
#include "CLineWaiter.h"
#include "CTempFolder.h"
#include "KesClock.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace SevenZip::intl;

// JoinPath adds a "/" unless the folder is empty or already ends in either separator.
// GetParentFolder keeps the trailing separator, so its result can be joined with a name again
// without doubling it.
TEST(ArchiveFileSysTest, PathHelpers) {
    EXPECT_EQ(L"name", JoinPath(L"", L"name"));
    EXPECT_EQ(L"/a/name", JoinPath(L"/a", L"name"));
    EXPECT_EQ(L"/a/name", JoinPath(L"/a/", L"name"));
    EXPECT_EQ(L"C:\\a\\name", JoinPath(L"C:\\a\\", L"name"));
    EXPECT_EQ(L"/a/b/", GetParentFolder(L"/a/b/c.txt"));
    EXPECT_EQ(L"a\\", GetParentFolder(L"a\\c.txt"));
    EXPECT_EQ(L"", GetParentFolder(L"c.txt"));

    struct {
        const wchar_t* path;
        // Both separators count on any platform, so "..\\x" is refused like "../x". A colon is
        // refused wherever it stands: Windows reads "C:x" as relative to a drive and "b:c" as a
        // stream of file b. "./a" passes, but "." alone names no item.
        bool safe;
    } items[] = {
        {L"a.txt", true},      {L"a/b/c.txt", true}, {L"a\\b.txt", true}, {L"./a", true},  {L"../x", false},
        {L"a/../../x", false}, {L"..\\x", false},    {L"/x", false},      {L"\\x", false}, {L"C:\\x", false},
        {L"C:x", false},       {L"a/b:c", false},    {L"", false},        {L".", false},
    };
    for (const auto& item : items) {
        // The wide path is narrowed just for the failure message; the table holds plain ASCII.
        EXPECT_EQ(item.safe, IsSafeItemPath(item.path))
            << std::string(item.path, item.path + wcslen(item.path));
    }
}

TEST(ArchiveFileSysTest, RemovePathBoundsAndFolders) {
    kestest::CTempFolder folder("kes-archive-fs");
    EXPECT_FALSE(RemovePath(L""));
    // An empty path and one of 301 characters are refused, while a path with nothing at it counts
    // as removed.
    EXPECT_FALSE(RemovePath(L"/" + std::wstring(300, L'a')));
    EXPECT_TRUE(RemovePath(kestest::WidePath(folder / "nothing")));

    fs::create_directories(folder / "tree" / "sub");
    kestest::WriteAll(folder / "tree" / "sub" / "f.txt", "x");
    fs::create_directories(folder / "kept");
    kestest::WriteAll(folder / "kept" / "k.txt", "keep");
    // The tree holds a link to a folder outside it. Removal has to take the link itself and not
    // follow it, or k.txt would go too.
    fs::create_directory_symlink(folder / "kept", folder / "tree" / "link");
    EXPECT_TRUE(RemovePath(kestest::WidePath(folder / "tree")));
    EXPECT_FALSE(fs::exists(folder / "tree"));
    EXPECT_EQ("keep", kestest::ReadAll(folder / "kept" / "k.txt"));
}

TEST(ArchiveFileSysTest, UniqueNamesFollowTheClock) {
    kestest::CTempFolder folder("kes-archive-fs");
    std::wstring free = kestest::WidePath(folder / "free.txt");
    // A name that is not taken comes back unchanged.
    EXPECT_EQ(free, MakeUniqueName(free));

    kestest::WriteAll(folder / "archive.tar.gz", "x");
    std::wstring first = MakeUniqueName(kestest::WidePath(folder / "archive.tar.gz"));
    std::tm now = LocalTimeNow();
    wchar_t stamp[32];
    wcsftime(stamp, 32, L"%Y%d%m-%H%M%S", &now);
    // The stamp goes in front of the whole ".tar.gz", not just the last extension, so the result
    // has the form archive~stamp.tar.gz.
    std::wstring prefix = kestest::WidePath(folder / "archive~");
    ASSERT_EQ(prefix, first.substr(0, prefix.size()));
    EXPECT_EQ(L".tar.gz", first.substr(first.size() - 7));
    // What is left between the prefix and the 7 characters of ".tar.gz" is the stamp: 8 digits, a
    // dash and 6 digits, 15 in all.
    EXPECT_EQ(15u, first.size() - prefix.size() - 7);

    // The name of this second is taken: the next one waits for the next
    // second of the clock (sped up here).
    kestest::WriteAll(fs::path(std::string(first.begin(), first.end())), "y");
    // At scale 1000 a second of the clock lasts about a millisecond, so the wait is short. The
    // scale is put back right after the call so that later tests run at the normal pace.
    KesClock::SetScaleForTesting(1000);
    std::wstring second = MakeUniqueName(kestest::WidePath(folder / "archive.tar.gz"));
    KesClock::SetScaleForTesting(1);
    EXPECT_NE(first, second);
    // The name is just chosen, not created; the caller makes the file.
    EXPECT_FALSE(PathExists(second));
}

// A handler that reports what a test sets, property by property.
class CFakeHandler : public IInArchive {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        // No other interface is offered; the out pointer is cleared first, as COM asks on failure.
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // The handler lives on the test's stack, so reaching zero deletes nothing. The count starts at
    // 1 for the test's own reference, and a test can check that it is back at 1.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    HRESULT STDMETHODCALLTYPE Open(IInStream*, const UInt64*, IArchiveOpenCallback*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetNumberOfItems(UInt32* count) override {
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetProperty(UInt32, PROPID id, PROPVARIANT* value) override {
        PropVariantInit(value);
        auto found = props.find(id);
        if (found == props.end()) {
            // A property the test did not set is an empty variant with S_OK, not an error.
            return S_OK;
        }
        *value = found->second;
        if (value->vt == VT_BSTR) {
            // The receiver frees the string it is given, so each call hands out its own copy. The
            // map's string may be a plain array that must not be freed.
            value->bstrVal = SysAllocString(found->second.bstrVal);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Extract(const UInt32*, UInt32, Int32, IArchiveExtractCallback*) override {
        return E_NOTIMPL;
    }

    // Atomic, so that counting stays right whichever thread adds or drops a reference.
    std::atomic<ULONG> refs{1};
    std::map<PROPID, PROPVARIANT> props;
};

// Each case gives one property an odd type and leaves the others as they were. Size is taken in
// the four unsigned widths; a signed size, or another property in a type it does not have, has to
// fail the item and log a line.
TEST(ArchiveExtractCallbackTest, OddPropertyTypesFailTheItem) {
    kestest::CTempFolder folder("kes-archive-cb");
    static wchar_t name[] = L"item.txt";
    struct Case {
        PROPID id;
        VARTYPE vt;
        bool ok;
    } cases[] = {
        {kpidSize, VT_UI1, true},   {kpidSize, VT_UI2, true},   {kpidSize, VT_UI4, true},
        {kpidSize, VT_UI8, true},   {kpidSize, VT_I4, false},   {kpidAttrib, VT_UI8, false},
        {kpidIsDir, VT_UI4, false}, {kpidMTime, VT_UI8, false}, {kpidPath, VT_UI4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + "/" + std::to_string(c.vt));
        CFakeHandler handler;
        PROPVARIANT path;
        PropVariantInit(&path);
        path.vt = VT_BSTR;
        // This points at a static array, not a real BSTR. That works because GetProperty copies up
        // to the terminating null and nobody clears this variant.
        path.bstrVal = name;
        handler.props[kpidPath] = path;
        PROPVARIANT odd;
        PropVariantInit(&odd);
        odd.vt = c.vt;
        odd.uhVal = 4;
        // For the kpidPath case this replaces the good path set just above.
        handler.props[c.id] = odd;

        auto* callback = new ArchiveExtractCallback(&handler, kestest::WidePath(folder.Path()), 1, nullptr);
        // The test takes its own reference, and the Release at the end of the pass gives it up.
        // The handler's count is then back at 1, which shows that the callback dropped its hold on
        // the handler.
        callback->AddRef();
        ISequentialOutStream* out = nullptr;
        // Set up before GetStream so that a line logged during the call is counted.
        kestest::CLineWaiter failed("获取数据失败");
        HRESULT hr = callback->GetStream(0, &out, 0);
        if (out != nullptr) {
            out->Release();
            // An accepted item is finished in order: the stream is released first, then the result
            // 0, which stands for success, is reported.
            callback->SetOperationResult(0);
        }
        EXPECT_EQ(c.ok, hr == S_OK);
        EXPECT_EQ(c.ok, failed.Count() == 0);
        callback->Release();
        EXPECT_EQ(1u, handler.refs.load());
        // Cases share the folder, so the file goes before the next case asks for the same name.
        fs::remove(folder / "item.txt");
    }
}

// The bound is held by counting what is written, whatever size the item declares. The first 60
// bytes fit in 100; the second 60 would make 120, so that write is refused whole and the file
// stays at 60.
TEST(ArchiveExtractCallbackTest, AHeaderThatLiesIsHeldByTheBytesWritten) {
    kestest::CTempFolder folder("kes-archive-cb");
    fs::create_directories(folder / "out");
    kestest::WriteAll(folder / "out" / "keep.txt", "was there");
    static wchar_t name[] = L"deep/er/item.bin";
    CFakeHandler handler;
    PROPVARIANT path;
    PropVariantInit(&path);
    path.vt = VT_BSTR;
    path.bstrVal = name;
    handler.props[kpidPath] = path;
    PROPVARIANT size;
    PropVariantInit(&size);
    size.vt = VT_UI8;
    size.uhVal = 10;  // declared; the item writes far more
    handler.props[kpidSize] = size;

    auto* callback = new ArchiveExtractCallback(&handler, kestest::WidePath(folder / "out"), 1, nullptr);
    callback->AddRef();
    // The bound is set before the stream is asked for, so it covers the first byte.
    callback->SetWriteBound(100);
    ISequentialOutStream* out = nullptr;
    ASSERT_EQ(S_OK, callback->GetStream(0, &out, 0));
    ASSERT_NE(nullptr, out);
    std::string block(60, 'x');
    UInt32 put = 0;
    EXPECT_EQ(S_OK, out->Write(block.data(), 60, &put));
    EXPECT_EQ(60u, put);
    EXPECT_FALSE(callback->WriteBoundPassed());
    // The refused write has its own result code and reports 0 bytes taken, so a caller can tell it
    // from a partial write.
    EXPECT_EQ(kWriteBoundResult, out->Write(block.data(), 60, &put));
    EXPECT_EQ(0u, put);
    EXPECT_TRUE(callback->WriteBoundPassed());
    // The stream is let go before the file's size is read and before the removal.
    out->Release();
    EXPECT_EQ(60u, fs::file_size(folder / "out" / "deep" / "er" / "item.bin"));

    // Takes away the file and the two folders made for it. The destination and keep.txt were there
    // before and stay.
    callback->RemoveWritten();
    EXPECT_FALSE(fs::exists(folder / "out" / "deep"));
    EXPECT_EQ("was there", kestest::ReadAll(folder / "out" / "keep.txt"));
    callback->Release();
}

TEST(ArchiveExtractCallbackTest, AnEmptyOrRelativeDestinationTakesNoItem) {
    // The item names this test's folder from the root: below an empty
    // destination it would land there, below a relative one under "rel".
    kestest::CTempFolder folder("kes-archive-cb");
    // Dropping the root turns a path such as "/tmp/k/item.txt" into "tmp/k/item.txt", which names
    // the same file again once a "/" is put in front.
    std::wstring name = kestest::WidePath((folder / "item.txt").relative_path());
    std::wstring relative = kestest::WidePath(fs::relative(folder / "rel", fs::current_path()));
    for (const std::wstring& destination : {std::wstring(), relative}) {
        CFakeHandler handler;
        PROPVARIANT path;
        PropVariantInit(&path);
        path.vt = VT_BSTR;
        // The string outlives the handler, and GetProperty copies from it without writing, so
        // casting the const away changes nothing.
        path.bstrVal = const_cast<wchar_t*>(name.c_str());
        handler.props[kpidPath] = path;
        auto* callback = new ArchiveExtractCallback(&handler, destination, 1, nullptr);
        callback->AddRef();
        ISequentialOutStream* out = nullptr;
        EXPECT_NE(S_OK, callback->GetStream(0, &out, 0));
        EXPECT_EQ(nullptr, out);
        // If the refusal ever fails, the stream is still released, so the test ends with failed
        // checks and not with an open file.
        if (out != nullptr) {
            out->Release();
        }
        EXPECT_FALSE(fs::exists(folder / "item.txt"));
        EXPECT_FALSE(fs::exists(folder / "rel"));
        callback->Release();
    }
}

}  // namespace
