// The live client's UI application over the program's res folder, with its
// classes, real-window handler and message-loop factory installed.
#pragma once

#include <gtest/gtest.h>

#include "CSouiRealWndHandler.h"
#include "RegisterLiveUiClasses.h"
#include "SMsgLoopFactory.h"
#include "souistd.h"

namespace uitest {

// Gives each test a fresh SApplication and deletes it afterwards, so that factories and handlers
// registered in one test do not reach the next. Layouts are read from the source tree. A derived
// fixture calls this SetUp before it creates windows, and destroys them before this TearDown.
inline SOUI::SStringW ProgramResDir() {
    return SOUI::S_CA2W(std::string(KES_SOURCE_DIR) + "/res");
}

class LiveUiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        app = new SOUI::SApplication(nullptr, nullptr, L"SOUIHOST");
        SOUI::IResProvider* res = nullptr;
        ASSERT_TRUE(SOUI::CreateResProvider(SOUI::RES_FILE, reinterpret_cast<SOUI::IObjRef**>(&res)));
        SOUI::SStringW dir = ProgramResDir();
        ASSERT_TRUE(res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0));
        app->GetResProviderMgr()->AddResProvider(res, L"uidef:xml_init");
        res->Release();
        RegisterLiveUiClasses(app);
        SOUI::CSouiRealWndHandler* handler = new SOUI::CSouiRealWndHandler();
        app->SetRealWndHandler(handler);
        // Gives up only the reference held here; the application keeps its own, as with the
        // resource provider and the loop factory.
        handler->Release();
        KESTRIN::SMsgLoopFactory* loops = new KESTRIN::SMsgLoopFactory();
        app->SetMsgLoopFactory(loops);
        loops->Release();
    }
    void TearDown() override { delete app; }

    SOUI::SApplication* app = nullptr;
};

}  // namespace uitest
