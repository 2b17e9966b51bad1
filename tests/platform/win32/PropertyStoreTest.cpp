// The window property store: values committed through one store are read by
// the next, stores commit only what they changed, values go with the window,
// and bad arguments fail without touching anything.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "KesBusProbe.h"
#include "WindowThread.h"

namespace {

const PROPERTYKEY kIdKey = {{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}},
                            5};
const PROPERTYKEY kOtherKey = {{0x9F4C2855, 0x9F79, 0x4B39, {0xA8, 0xD0, 0xE1, 0xD4, 0x2D, 0xE1, 0xD5, 0xF3}},
                               6};

struct StoreRelease {
    void operator()(IPropertyStore* store) const { store->Release(); }
};
using StorePtr = std::unique_ptr<IPropertyStore, StoreRelease>;

StorePtr Open(HWND window) {
    void* object = nullptr;
    EXPECT_EQ(S_OK, SHGetPropertyStoreForWindow(window, IID_IPropertyStore, &object));
    return StorePtr(static_cast<IPropertyStore*>(object));
}

// The text of a property, "<empty>" when absent, "<error>" on failure.
std::wstring Read(IPropertyStore* store, REFPROPERTYKEY key) {
    PROPVARIANT value;
    if (FAILED(store->GetValue(key, &value))) {
        return L"<error>";
    }
    std::wstring text = value.vt == VT_LPWSTR ? value.pwszVal : value.vt == VT_EMPTY ? L"<empty>" : L"<?>";
    PropVariantClear(&value);
    return text;
}

HRESULT Write(IPropertyStore* store, REFPROPERTYKEY key, const wchar_t* text) {
    PROPVARIANT value;
    PropVariantInit(&value);
    if (text != nullptr) {
        EXPECT_EQ(S_OK, InitPropVariantFromString(text, &value));
    }
    HRESULT result = store->SetValue(key, value);
    PropVariantClear(&value);
    return result;
}

}  // namespace

TEST(Win32PropertyStore, CommittedValuesReachLaterStoresOfTheSameWindowOnly) {
    WindowHandler handler;
    HWND window = CreateTestWindow(&handler, L"props-main");
    HWND neighbour = CreateTestWindow(&handler, L"props-neighbour");
    ASSERT_NE(nullptr, window);

    StorePtr first = Open(window);
    ASSERT_TRUE(first);
    DWORD count = 99;
    EXPECT_EQ(S_OK, first->GetCount(&count));
    EXPECT_EQ(0u, count);
    EXPECT_EQ(L"<empty>", Read(first.get(), kIdKey));

    EXPECT_EQ(S_OK, Write(first.get(), kIdKey, L"KestrinApp"));
    EXPECT_EQ(L"KestrinApp", Read(first.get(), kIdKey));
    // Not committed yet: a second store sees nothing.
    EXPECT_EQ(L"<empty>", Read(Open(window).get(), kIdKey));

    // A store opened before the commit changes another key; committing it
    // must not undo the first store's value.
    StorePtr early = Open(window);
    EXPECT_EQ(S_OK, first->Commit());
    EXPECT_EQ(S_OK, Write(early.get(), kOtherKey, L"other"));
    EXPECT_EQ(S_OK, early->Commit());

    StorePtr second = Open(window);
    EXPECT_EQ(L"KestrinApp", Read(second.get(), kIdKey));
    EXPECT_EQ(L"other", Read(second.get(), kOtherKey));
    EXPECT_EQ(S_OK, second->GetCount(&count));
    EXPECT_EQ(2u, count);
    PROPERTYKEY key;
    EXPECT_EQ(S_OK, second->GetAt(0, &key));
    EXPECT_TRUE(IsEqualPropertyKey(kIdKey, key));
    EXPECT_EQ(S_OK, second->GetAt(1, &key));
    EXPECT_TRUE(IsEqualPropertyKey(kOtherKey, key));
    EXPECT_EQ(L"<empty>", Read(Open(neighbour).get(), kIdKey));

    // Replace, then clear with the empty value.
    EXPECT_EQ(S_OK, Write(second.get(), kIdKey, L"Renamed"));
    EXPECT_EQ(S_OK, second->Commit());
    EXPECT_EQ(L"Renamed", Read(Open(window).get(), kIdKey));
    EXPECT_EQ(S_OK, Write(second.get(), kIdKey, nullptr));
    EXPECT_EQ(S_OK, second->Commit());
    StorePtr third = Open(window);
    EXPECT_EQ(L"<empty>", Read(third.get(), kIdKey));
    EXPECT_EQ(L"other", Read(third.get(), kOtherKey));
    EXPECT_EQ(S_OK, third->GetCount(&count));
    EXPECT_EQ(1u, count);

    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(DestroyWindow(neighbour));
}

TEST(Win32PropertyStore, ValuesGoWithTheWindow) {
    WindowHandler handler;
    HWND window = CreateTestWindow(&handler, L"props-doomed");
    ASSERT_NE(nullptr, window);
    StorePtr store = Open(window);
    ASSERT_TRUE(store);
    EXPECT_EQ(S_OK, Write(store.get(), kIdKey, L"KestrinApp"));
    EXPECT_EQ(S_OK, store->Commit());
    EXPECT_EQ(S_OK, Write(store.get(), kIdKey, L"late"));

    // A window may still set its properties while it is being destroyed.
    bool setDuringDestroy = false;
    handler = [&](HWND self, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message == WM_DESTROY) {
            StorePtr last = Open(self);
            setDuringDestroy =
                last && SUCCEEDED(Write(last.get(), kOtherKey, L"x")) && SUCCEEDED(last->Commit());
        }
        return std::nullopt;
    };
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_TRUE(setDuringDestroy);

    // The store outlives its window: it still reads its own copy, but has
    // nowhere to commit to, and the window's handle opens no store.
    EXPECT_EQ(L"late", Read(store.get(), kIdKey));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE), store->Commit());
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_INVALIDARG, SHGetPropertyStoreForWindow(window, IID_IPropertyStore, &object));
    EXPECT_EQ(nullptr, object);

    HWND successor = CreateTestWindow(&handler, L"props-doomed");
    ASSERT_NE(nullptr, successor);
    EXPECT_EQ(L"<empty>", Read(Open(successor).get(), kIdKey));
    handler = nullptr;
    EXPECT_TRUE(DestroyWindow(successor));
}

TEST(Win32PropertyStore, BadArgumentsFailCleanly) {
    WindowHandler handler;
    HWND window = CreateTestWindow(&handler, L"props-args");
    ASSERT_NE(nullptr, window);

    // A handle of the range that stands for other processes' windows.
    HWND remote = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x00004B4500000000ull + 0x1000));
    ASSERT_TRUE(KesWin32::IsRemoteWindow(remote));
    GUID otherIid = IID_IPropertyStore;
    otherIid.Data1 ^= 1;
    struct Case {
        HWND window;
        const IID* iid;
        HRESULT expected;
    } cases[] = {
        {nullptr, &IID_IPropertyStore, E_INVALIDARG},
        {reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7777)), &IID_IPropertyStore, E_INVALIDARG},
        {GetDesktopWindow(), &IID_IPropertyStore, E_INVALIDARG},
        {remote, &IID_IPropertyStore, E_FAIL},
        {window, &otherIid, E_NOINTERFACE},
    };
    for (const Case& c : cases) {
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(c.expected, SHGetPropertyStoreForWindow(c.window, *c.iid, &object));
        EXPECT_EQ(nullptr, object);
    }
    EXPECT_EQ(E_POINTER, SHGetPropertyStoreForWindow(window, IID_IPropertyStore, nullptr));

    // IUnknown hands out the same object; references count.
    void* object = nullptr;
    ASSERT_EQ(S_OK, SHGetPropertyStoreForWindow(window, IID_IUnknown, &object));
    auto* unknown = static_cast<IUnknown*>(object);
    void* asStore = nullptr;
    ASSERT_EQ(S_OK, unknown->QueryInterface(IID_IPropertyStore, &asStore));
    EXPECT_EQ(object, asStore);
    EXPECT_EQ(E_NOINTERFACE, unknown->QueryInterface(otherIid, &asStore));
    EXPECT_EQ(nullptr, asStore);
    EXPECT_EQ(3u, unknown->AddRef());
    EXPECT_EQ(2u, unknown->Release());
    EXPECT_EQ(1u, unknown->Release());
    StorePtr store(static_cast<IPropertyStore*>(object));

    EXPECT_EQ(E_POINTER, store->GetCount(nullptr));
    EXPECT_EQ(E_POINTER, store->GetAt(0, nullptr));
    EXPECT_EQ(E_POINTER, store->GetValue(kIdKey, nullptr));
    PROPERTYKEY key;
    EXPECT_EQ(E_INVALIDARG, store->GetAt(0, &key));
    PROPVARIANT bad;
    PropVariantInit(&bad);
    bad.vt = 8;  // a kind of value the store does not keep
    EXPECT_EQ(E_INVALIDARG, store->SetValue(kIdKey, bad));
    bad.vt = VT_LPWSTR;  // text without text
    EXPECT_EQ(E_INVALIDARG, store->SetValue(kIdKey, bad));
    EXPECT_EQ(S_OK, store->Commit());
    EXPECT_EQ(L"<empty>", Read(Open(window).get(), kIdKey));

    PROPVARIANT value;
    EXPECT_EQ(E_INVALIDARG, InitPropVariantFromString(nullptr, &value));
    EXPECT_EQ(VT_EMPTY, value.vt);
    EXPECT_EQ(E_POINTER, InitPropVariantFromString(L"x", nullptr));
    EXPECT_EQ(E_POINTER, PropVariantClear(nullptr));

    store.reset();
    EXPECT_TRUE(DestroyWindow(window));
}
