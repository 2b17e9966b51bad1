#include "SControlCenter.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "CLoginLogic.h"
#include "CUILogic.h"
#include "CWebRequest.h"
#include "KestrinMain.h"
#include "RegisterUIClasses.h"
#include "SImageMaskWnd.h"
#include "SComMgr.h"
#include "SObjectInfo.h"
#include "STranslator.h"
#include "SystemProbes.h"

TEST(ControlCenter, LifeAndClientFacts) {
    KesWin32::SystemProbeValues probes;
    probes.adapters = std::vector<KesWin32::ProbeAdapter>{{"eth0", {0x00, 0x1A, 0x2B, 0x03, 0x04, 0x05}}};
    probes.nativeArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    KesWin32::SetSystemProbesForTesting(probes);

    SControlCenter::Destroy();  // nothing to destroy: no effect
    ASSERT_EQ(SControlCenter::GetInstance(), nullptr);
    SControlCenter* center = SControlCenter::Create();
    ASSERT_NE(center, nullptr);
    CLoginLogic* login = center->GetLoginLogic();
    EXPECT_EQ(SControlCenter::Create(), center);
    EXPECT_EQ(center->GetLoginLogic(), login);  // nothing made twice
    EXPECT_NE(center->GetWebRequest(), nullptr);
    EXPECT_NE(center->GetWebRequestUtil(), nullptr);
    EXPECT_NE(center->GetDownloader(), nullptr);
    EXPECT_NE(center->GetUploader(), nullptr);
    EXPECT_NE(center->GetUILogic(), nullptr);
    EXPECT_EQ(center->GetUILogic()->GetCurrentWnd(), nullptr);
    EXPECT_NE(login->GetConfig(), nullptr);
    EXPECT_EQ(login->GetRole(), 0);
    EXPECT_EQ(login->GetLoginState(), 4);

    // The facts worker fills the three machine facts; this test program has
    // no version note.
    login->WaitClientFacts();
    EXPECT_TRUE(login->HasClientFacts());
    CDataCenter* data = center->GetDataCenter();
    EXPECT_EQ(data->GetRegMacAddrText(), L"0-1A-2B-3-4-5");
    EXPECT_EQ(data->GetOsBitText(), L"32");
    EXPECT_FALSE(data->GetOsNameText().empty());
    EXPECT_EQ(data->GetFileVersionText(), L"0.0.0.1");

    EXPECT_FALSE(center->IsStopped());
    center->Exit();
    EXPECT_TRUE(center->IsStopped());
    SControlCenter::Destroy();
    EXPECT_EQ(SControlCenter::GetInstance(), nullptr);
    KesWin32::SetSystemProbesForTesting(KesWin32::SystemProbeValues());
}

TEST(ControlCenter, SessionDataHandsOutCopies) {
    CDataCenter data;
    CLoginRecord account;
    account.useraccount = L"u1";
    data.SetCurrentAccount(account);
    data.SetToken(L"t1");
    EXPECT_EQ(data.GetToken(), L"t1");
    EXPECT_EQ(data.GetCurrentAccount().logintoken, L"t1");
    EXPECT_STREQ(data.GetExtraValue(), L"t1");
    data.SetExtraValue(L"t2");
    EXPECT_EQ(data.GetCurrentAccount().logintoken, L"t2");

    EXPECT_EQ(data.GetVersionCheck().kind, 0);
    EXPECT_EQ(data.GetVersionCheck().count, 0);
    EXPECT_EQ(data.GetIfVtsUser(), 1);

    std::set<int> codes = {99};
    data.AddNextIdeMode(L"scratch");
    EXPECT_EQ(data.GetIdeModePluginCodes(codes), 0);
    EXPECT_EQ(codes, std::set<int>{99});
    data.AddIdeModePlugin(L"scratch", 3);
    data.AddIdeModePlugin(L"scratch", 4);
    data.AddIdeModePlugin(L"python", 7);
    data.AddNextIdeMode(L"scratch");  // listed once
    EXPECT_EQ(data.GetNextIdeModes().size(), 1u);
    EXPECT_EQ(data.GetIdeModePluginCodes(codes), 1);
    EXPECT_EQ(codes, (std::set<int>{3, 4, 99}));
    EXPECT_EQ(data.FindIdeModePlugins(L"nope"), nullptr);
    ASSERT_NE(data.FindIdeModePlugins(L"python"), nullptr);
    data.ClearIdeModeConf();
    EXPECT_EQ(data.FindIdeModePlugins(L"python"), nullptr);

    // Writers on other threads while this one reads: every read is a whole
    // value, never a string being changed.
    std::vector<std::thread> writers;
    for (int w = 0; w < 3; ++w) {
        writers.emplace_back([&data, w] {
            for (int i = 0; i < 2000; ++i) {
                data.SetSecret(std::wstring(static_cast<size_t>(i % 64), static_cast<wchar_t>(L'a' + w)));
                data.SetRegMacAddr(L"0-1-2-3-4-5");
                data.SetToken(L"token");
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        std::wstring secret = data.GetSecret();
        for (wchar_t c : secret) {
            ASSERT_EQ(c, secret[0]);
        }
        (void)data.GetRegMacAddrText();
        (void)data.GetCurrentAccount();
    }
    for (auto& writer : writers) {
        writer.join();
    }
}

TEST(ControlCenter, RestartIsAWholeArgument) {
    struct Case {
        const wchar_t* line;
        bool restart;
    } cases[] = {
        {L"Kestrin restart", true},    {L"\"C:\\k\\Kestrin.exe\" restart", true},
        {L"Kestrin restarted", false}, {L"Kestrin kestrinstudent://lessionName=restart", false},
        {L"Kestrin", false},           {L"restart", false},  // the program's own name is no switch
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasRestartSwitch(c.line), c.restart) << c.line;
    }
}

TEST(ControlCenter, UiClassesUnderTheirNames) {
    using namespace SOUI;
    SApplication app(nullptr, nullptr, L"SOUIHOST");
    RegisterUIClasses(&app);
    const struct {
        const wchar_t* name;
        int type;
    } rows[] = {
        {L"imagemask", Window},
        {L"gifplayer", Window},
        {L"gif", Skin},
        {L"apng", Skin},
        {L"hostwnd", Window},
        {L"webLoadingWnd", Window},
        {L"pluginWrapWnd", Window},
    };
    for (const auto& row : rows) {
        SObjectInfo info(row.name, row.type);
        ASSERT_TRUE(app.HasFactory(info));
        SObject* object = app.CreateObject(info);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetObjectType(), row.type);
        delete object;
    }
    SWindow* mask = app.CreateWindowByName(L"imagemask");
    ASSERT_NE(sobj_cast<SImageMaskWnd>(mask), nullptr);
    mask->SetAttribute(L"mask", L"skin_round");
    EXPECT_EQ(sobj_cast<SImageMaskWnd>(mask)->GetMaskName(), L"skin_round");
    delete mask;
}

TEST(ControlCenter, TranslationTableOfTheResources) {
    using namespace SOUI;
    pugi::xml_document table;
    ASSERT_TRUE(table.load_file((std::string(KES_SOURCE_DIR) + "/res/lang_cn.xml").c_str()));
    SComMgr loader;
    SAutoRefPtr<ITranslatorMgr> translator;
    ASSERT_TRUE(loader.CreateTranslator(reinterpret_cast<IObjRef**>(&translator)));
    SAutoRefPtr<ITranslator> language;
    ASSERT_TRUE(translator->CreateTranslator(reinterpret_cast<ITranslator**>(&language)));
    EXPECT_FALSE(language->Load(table.child("resource")));
    ASSERT_TRUE(language->Load(table.child("language")));
    EXPECT_EQ(language->Name(), L"lang_cn");
    ASSERT_TRUE(translator->InstallTranslator(language));
    ASSERT_TRUE(translator->InstallTranslator(language));  // the same name replaces
    EXPECT_EQ(translator->GetTranslatorCount(), 1);
    EXPECT_EQ(translator->Tr(L"\u767b\u5f55", L"KESTRINLOGIN"), L"Log in");    // a message of no context
    EXPECT_EQ(translator->Tr(L"\u5bc6\u7801", L"KESTRINLOGIN"), L"Password");  // of its own context
    EXPECT_EQ(translator->Tr(L"\u5bc6\u7801", L"KESTRIN_MAIN"), L"\u5bc6\u7801");
    EXPECT_EQ(translator->Tr(L"unknown", L""), L"unknown");
    EXPECT_TRUE(translator->UninstallTranslator(L"lang_cn"));
    EXPECT_EQ(translator->Tr(L"\u767b\u5f55", L""), L"\u767b\u5f55");
}
