// The installed plug-in list through real encrypted files, and the plug-in
// manager over the helpers' registry.
#include <windows.h>

#include "CCaptureSink.h"
#include "CCodeBlockHelper.h"
#include "CPluginLocalInfo.h"
#include "CPluginManager.h"
#include "CTempFolder.h"
#include "CVsCodePluginHelper.h"
#include "PrivateBus.h"
#include "ToolMachine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

// Bound before any test body runs, as a global of the program.
const std::string& g_busOfPluginManagerTest = kestest::UsePrivateBus();

// Writes any text as a local data file, encrypted as the client does.
class CRawDataFile : public CLocalData {
public:
    explicit CRawDataFile(std::string text) : m_text(std::move(text)) {}
    // LoadFile is called for the path it remembers, which SaveFile then writes to. Its result is
    // ignored, since the file usually does not exist yet.
    void WriteTo(const std::wstring& path) {
        LoadFile(path);
        SaveFile();
    }

protected:
    // Hands over the text unparsed, so malformed lists can be written too. The buffer passes to
    // the caller, one byte longer than the text for its terminating zero.
    bool _PackUserData(char** text) override {
        *text = static_cast<char*>(malloc(m_text.size() + 1));
        memcpy(*text, m_text.c_str(), m_text.size() + 1);
        return true;
    }

private:
    std::string m_text;
};

// The list as the client reads it, keeping the decrypted text too.
class CListReader : public CPluginLocalInfo {
public:
    std::string text;

protected:
    // The text is kept before it is parsed, so a test can still look at it when the list is
    // rejected.
    bool _ParseUserData(const char* plain) override {
        text = plain;
        return CPluginLocalInfo::_ParseUserData(plain);
    }
};

// The accented path makes every saved item show whether text beyond ASCII survives the way to the
// file and back.
CPluginLocalItem Item(int uid, const wchar_t* name, const wchar_t* ver = L"") {
    CPluginLocalItem item;
    item.uid = uid;
    item.name = name;
    item.ver = ver;
    item.installPath = L"/opt/\u00e9t\u00e9";
    return item;
}

TEST(PluginLocalInfoTest, TheFirstOfEqualUidsAnsweredReplacedByOneInFrontAndSavedWithoutSpaces) {
    kestest::CTempFolder folder;
    std::wstring path = folder.WFile("vplugins.dat");
    // The two records of uid 1 stand on either side of uid 5, so that which one is answered, and
    // where its replacement goes, can be told apart.
    CRawDataFile(
        R"({"info":[{"uid":1,"name":"first"},{"uid":5,"name":"code","ver":"1.0"},{"uid":1,"name":"second"}]})")
        .WriteTo(path);

    CPluginLocalInfo list;
    ASSERT_TRUE(list.LoadFile(path));
    CPluginLocalItem item;
    ASSERT_TRUE(list.GetPluginItem(1, item));
    EXPECT_EQ(L"first", item.name);
    EXPECT_EQ(L"", item.ver);  // absent: the default
    // A uid that is not in the list must leave the caller's item as it was, not clear it.
    CPluginLocalItem untouched = Item(9, L"kept");
    EXPECT_FALSE(list.GetPluginItem(4, untouched));
    EXPECT_EQ(L"kept", untouched.name);

    // Both records of uid 1 go and the new one takes the front: three records become two, with uid
    // 5 behind.
    list.SetPluginItem(Item(1, L"new", L"2.0"));
    ASSERT_EQ(2u, list.GetItems().size());
    EXPECT_EQ(L"new", list.GetItems()[0].name);
    list.SaveFile();

    CListReader reread;
    ASSERT_TRUE(reread.LoadFile(path));
    // Checks the exact bytes: member order, no spaces, UTF-8 for the accents. The record of uid 5
    // gains an empty installPath that its source did not have.
    EXPECT_EQ(R"({"info":[{"uid":1,"name":"new","ver":"2.0","installPath":"/opt/été"},)"
              R"({"uid":5,"name":"code","ver":"1.0","installPath":""}]})",
              reread.text);
    EXPECT_EQ(L"/opt/\u00e9t\u00e9", reread.GetItems()[0].installPath);

    CPluginLocalInfo empty;
    std::wstring emptyPath = folder.WFile("empty.dat");
    EXPECT_FALSE(empty.LoadFile(emptyPath));  // none yet: remembered for the save
    empty.SaveFile();
    CListReader emptyRead;
    EXPECT_FALSE(emptyRead.LoadFile(emptyPath));  // an empty list holds no record
    EXPECT_EQ(R"({"info":[]})", emptyRead.text);
}

TEST(PluginManagerTest, AMissingOrMalformedListLeavesNoRecordAndResetsTheHelpers) {
    plugintest::CToolMachine::Get();
    kestest::CTempFolder folder;
    // A missing file is an ordinary start and logs nothing. Every file that is there but yields no
    // record logs one line, even the well-formed empty list.
    const struct {
        const char* what;
        const char* text;  // null: no file
        int errorLines;
    } kCases[] = {
        {"missing", nullptr, 0},
        {"not JSON", "{\"info\":[", 1},
        {"info not an array", R"({"info":{"uid":1}})", 1},
        {"uid not a number", R"({"info":[{"uid":"1","name":"x"}]})", 1},
        {"name not a text", R"({"info":[{"uid":1,"name":7}]})", 1},
        {"record not an object", R"({"info":[3]})", 1},
        {"empty", R"({"info":[]})", 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // Named after the case, so each row has a file of its own and the missing one is truly
        // absent.
        std::wstring path = folder.WFile(std::string(c.what) + ".dat");
        if (c.text != nullptr) {
            CRawDataFile(c.text).WriteTo(path);
        }
        // Opened only after the file is written, because WriteTo calls LoadFile as well and its
        // lines must not be counted.
        Loglane::CCaptureSink log;
        CPluginManager manager;
        EXPECT_FALSE(manager.LoadPlugins(path));
        EXPECT_TRUE(manager.GetLocalInfo().GetItems().empty());
        int errors = 0;
        for (const std::string& line : log.Lines()) {
            errors += line.find("LoadFile") != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(c.errorLines, errors);
        // One rejected row holds a record of uid 1. Nothing of it may reach the helper, which
        // keeps its own code as uid, an empty name and a folder it finds by itself.
        CCodeBlockHelper& helper = CCodeBlockHelper::GetInstance();
        EXPECT_EQ(PLUGIN_STATE_IDLE, helper.GetState());
        EXPECT_EQ(1, helper.GetLocalItem().uid);
        EXPECT_EQ(L"", helper.GetLocalItem().name);
        EXPECT_NE(L"", std::wstring(helper.GetInstallFolder()));
    }
}

TEST(PluginManagerTest, RecordsGoToTheirHelpersAndCodesAreResolvedThroughTheRegistry) {
    plugintest::CToolMachine::Get();
    kestest::CTempFolder folder;
    std::wstring path = folder.WFile("vplugins.dat");
    // The record of uid 5 has no version on purpose, for the update checks below.
    CRawDataFile(R"({"info":[{"uid":1,"name":"Code::Blocks","ver":"1.2","installPath":"/x"},)"
                 R"({"uid":5,"name":"VS Code"}]})")
        .WriteTo(path);
    CPluginManager manager;
    ASSERT_TRUE(manager.LoadPlugins(path));
    CCodeBlockHelper& codeBlocks = CCodeBlockHelper::GetInstance();
    EXPECT_EQ(L"1.2", codeBlocks.GetLocalItem().ver);
    EXPECT_EQ(L"Code::Blocks", codeBlocks.GetDisplayName());
    // Without an installed version, an update is due exactly when one is offered.
    CVsCodePluginHelper& vsCode = CVsCodePluginHelper::GetInstance();
    EXPECT_EQ(L"", vsCode.GetLocalItem().ver);
    // Nothing installed and nothing offered means no update; offering 1.80 against the empty
    // version makes one due.
    EXPECT_EQ(0, vsCode.NeedUpdate());
    CPluginServerInfo offered;
    offered.version = L"1.80";
    vsCode.SetServerInfo(offered);
    EXPECT_EQ(1, vsCode.NeedUpdate());
    // The helper is shared by the whole program, so the offer is taken back before other tests use
    // it.
    vsCode.SetServerInfo(CPluginServerInfo());

    IPluginManager& face = manager;
    EXPECT_EQ(&codeBlocks, face.GetPlugin(1));
    // No helper has code 4, so opening and closing it both answer 0 and the page hears nothing.
    // Closing the idle code 1 still counts as success.
    EXPECT_EQ(nullptr, face.GetPlugin(4));
    plugintest::CRecordingPage page;
    EXPECT_EQ(0, face.OpenPlugin(4, PluginHostInfo(), &page));
    EXPECT_EQ(0, face.ClosePlugin(4));
    EXPECT_EQ(1, face.ClosePlugin(1));  // idle: nothing to do
    EXPECT_EQ(1, face.CloseAllPlugins());
    EXPECT_TRUE(page.Sequence().empty());
}

}  // namespace
