// COM initialisation, the default audio endpoint from the machine facts and
// PlaySoundW.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include "CTempFolder.h"
#include "CoreAudio.h"
#include "Ole.h"
#include "PlaySound.h"

namespace {

// Each test gets its own facts file in a temporary folder, found through an environment variable.
// Of the two microphones the second is marked default, so taking the first entry would show up;
// the speaker carries no mark at all.
class CoreAudioTest : public testing::Test {
protected:
    void SetUp() override {
        std::ofstream(Facts())
            << R"({"microphones":[{"id":"mic-1","name":"Array"},{"id":"mic-2","name":"Head","default":true}],
            "speakers":[{"id":"spk-1","name":"Lautsprecher \u00fc"}]})";
        setenv("KES_MACHINE_FACTS", Facts().c_str(), 1);
    }
    // The environment belongs to the whole process, so the path must not stay behind for later
    // tests.
    void TearDown() override { unsetenv("KES_MACHINE_FACTS"); }
    std::string Facts() const { return (m_folder.Path() / "facts.json").string(); }

    kestest::CTempFolder m_folder;
};

// The default endpoint's id and name, as a caller reads them; an HRESULT
// of the first failing step.
HRESULT ReadDefault(EDataFlow flow, std::wstring& id, std::wstring& name) {
    IMMDeviceEnumerator* enumerator = nullptr;
    HRESULT result = CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                      reinterpret_cast<void**>(&enumerator));
    if (FAILED(result)) {
        return result;
    }
    IMMDevice* device = nullptr;
    result = enumerator->GetDefaultAudioEndpoint(flow, eConsole, &device);
    // Released before the result is looked at, so the failing path does not leak it; the device
    // holds its own reference.
    enumerator->Release();
    if (FAILED(result)) {
        return result;
    }
    LPWSTR text = nullptr;
    EXPECT_EQ(device->GetId(&text), S_OK);
    // The text is copied first, because the id was allocated for the caller and is freed on the
    // next line.
    id = text;
    CoTaskMemFree(text);
    IPropertyStore* store = nullptr;
    EXPECT_EQ(device->OpenPropertyStore(STGM_READ, &store), S_OK);
    PROPVARIANT value;
    PropVariantInit(&value);
    EXPECT_EQ(store->GetValue(PKEY_Device_FriendlyName, &value), S_OK);
    EXPECT_EQ(value.vt, VT_LPWSTR);
    // Also copied before its owner goes: PropVariantClear frees the string that `pwszVal` points
    // to.
    name = value.pwszVal;
    PropVariantClear(&value);
    // The store was opened for reading only, so a write has to be refused.
    EXPECT_EQ(store->SetValue(PKEY_Device_FriendlyName, value), STG_E_ACCESSDENIED);
    store->Release();
    device->Release();
    return S_OK;
}

TEST_F(CoreAudioTest, TheDefaultEndpointComesFromTheFactsOnAThreadWithCom) {
    std::wstring id, name;
    // Nothing has initialised COM on this thread yet, so creating the enumerator is the step that
    // fails.
    EXPECT_EQ(ReadDefault(eCapture, id, name), CO_E_NOTINITIALIZED);

    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // S_FALSE is still a success and counts: this thread now needs two CoUninitialize calls before
    // COM is gone.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    ASSERT_EQ(ReadDefault(eCapture, id, name), S_OK);
    EXPECT_EQ(id, L"mic-2");
    EXPECT_EQ(name, L"Head");
    // No speaker is marked default.
    EXPECT_EQ(ReadDefault(eRender, id, name), E_NOTFOUND);
    EXPECT_EQ(ReadDefault(eAll, id, name), E_INVALIDARG);
    void* object = nullptr;
    // An interface id is passed as the class id, which names no registered class. The next call
    // has a real class but asks for an interface it lacks; `object` must stay null through both.
    EXPECT_EQ(CoCreateInstance(IID_IMMDevice, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IPropertyStore, &object),
              E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    // Per thread: another thread has no COM until it initialises it.
    std::thread([] {
        std::wstring otherId, otherName;
        EXPECT_EQ(ReadDefault(eCapture, otherId, otherName), CO_E_NOTINITIALIZED);
        // S_OK and not S_FALSE, because the count is kept per thread and the outer thread's two
        // calls do not show here.
        ASSERT_EQ(OleInitialize(nullptr), S_OK);  // OLE brings COM
        EXPECT_EQ(ReadDefault(eCapture, otherId, otherName), S_OK);
        OleUninitialize();
    }).join();
    // One call for the S_OK and one for the S_FALSE above; only after both does the lookup fail
    // again.
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(ReadDefault(eCapture, id, name), CO_E_NOTINITIALIZED);

    std::ofstream(Facts())
        << R"({"speakers":[{"id":"spk-\u00e9","name":"Lautsprecher \u00fc","default":true}]})";
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    ASSERT_EQ(ReadDefault(eRender, id, name), S_OK);
    EXPECT_EQ(id, L"spk-\u00e9");
    EXPECT_EQ(name, L"Lautsprecher \u00fc");
    CoUninitialize();
}

TEST_F(CoreAudioTest, PlaySoundOfAFileIsTrueWhenTheFileOpens) {
    std::string bell = (m_folder.Path() / "bell.wav").string();
    // Four bytes are no playable sound, so the TRUE below can only mean that the file was opened.
    std::ofstream(bell) << "RIFF";
    // Widens byte by byte, which is right only for a path in plain ASCII.
    std::wstring wide(bell.begin(), bell.end());
    EXPECT_TRUE(PlaySoundW(wide.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
    EXPECT_FALSE(PlaySoundW((wide + L".missing").c_str(), nullptr, SND_FILENAME | SND_ASYNC));
    EXPECT_FALSE(PlaySoundW(wide.c_str(), nullptr, SND_ASYNC));  // not a file name: no such sound here
    EXPECT_TRUE(PlaySoundW(nullptr, nullptr, 0));
}

}  // namespace
