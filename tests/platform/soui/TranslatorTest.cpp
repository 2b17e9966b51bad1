// The translator as the application applies it: a language installed in the
// application's translator turns the layouts' texts (and texts set later)
// into the language, in the context of the host's layout or in none; an
// edit box's text is data and stays; without a translator nothing changes.
#include <gtest/gtest.h>

#include "SouiTestSupport.h"
#include "STranslator.h"

namespace souitest {
namespace {

const char kLanguage[] = R"(<language name="lang_test">
  <context name="">
    <message><source>登录</source><translation>Log in</translation></message>
    <message><source>关闭</source><translation>Close</translation></message>
  </context>
  <context name="TRWND">
    <message><source>账号</source><translation>Account</translation></message>
  </context>
  <context name="ELSEWHERE">
    <message><source>密码</source><translation>Password</translation></message>
  </context>
</language>)";

class TranslatorTest : public AppFixture {
protected:
    void InstallLanguage() {
        SOUI::SAutoRefPtr<SOUI::ITranslatorMgr> translator(new SOUI::STranslatorMgr(), false);
        pugi::xml_document table;
        ASSERT_TRUE(table.load_string(kLanguage));
        SOUI::SAutoRefPtr<SOUI::ITranslator> language;
        ASSERT_TRUE(translator->CreateTranslator(reinterpret_cast<SOUI::ITranslator**>(&language)));
        ASSERT_TRUE(language->Load(table.child("language")));
        ASSERT_TRUE(translator->InstallTranslator(language));
        app->SetTranslator(translator);
    }
    static SOUI::SStringW Text(SOUI::SHostWnd& host, const wchar_t* name) {
        return host.FindChildByName(name)->GetWindowText();
    }
};

TEST_F(TranslatorTest, LayoutTextsAndLaterTextsComeInTheInstalledLanguage) {
    InstallLanguage();
    SOUI::SHostWnd host(L"LAYOUT:XML_TRANSLATED");
    ASSERT_NE(host.Create(nullptr, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(Text(host, L"inContext"), L"Account");
    EXPECT_EQ(Text(host, L"anyContext"), L"Log in");
    EXPECT_EQ(host.FindChildByName(L"anyContext")->GetToolTipText(), L"Close");
    // Another layout's message is not this one's.
    EXPECT_EQ(Text(host, L"otherContext"), L"密码");
    EXPECT_EQ(Text(host, L"typed"), L"登录");
    host.FindChildByName(L"otherContext")->SetWindowText(L"关闭");
    EXPECT_EQ(Text(host, L"otherContext"), L"Close");
    host.FindChildByName(L"typed")->SetWindowText(L"关闭");
    EXPECT_EQ(Text(host, L"typed"), L"关闭");
    host.DestroyWindow();

    app->SetTranslator(nullptr);
    SOUI::SHostWnd plain(L"LAYOUT:XML_TRANSLATED");
    ASSERT_NE(plain.Create(nullptr, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(Text(plain, L"inContext"), L"账号");
    EXPECT_EQ(Text(plain, L"anyContext"), L"登录");
    plain.DestroyWindow();
}

}  // namespace
}  // namespace souitest
