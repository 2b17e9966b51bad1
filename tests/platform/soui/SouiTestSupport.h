// A UI application over the small resource folder beside these tests.
#pragma once

#include <gtest/gtest.h>

#include "souistd.h"
#include "SMessageBoxScript.h"
#include "SUiDriver.h"

namespace souitest {

inline SOUI::SStringW FixtureResDir() {
    return SOUI::S_CA2W(std::string(KES_SOURCE_DIR) + "/tests/platform/soui/res");
}

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        app = new SOUI::SApplication(nullptr, nullptr, L"SOUIHOST");
        SOUI::SAutoRefPtr<SOUI::IResProvider> res;
        ASSERT_TRUE(SOUI::CreateResProvider(SOUI::RES_FILE, reinterpret_cast<SOUI::IObjRef**>(&res)));
        SOUI::SStringW dir = FixtureResDir();
        ASSERT_TRUE(res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0));
        app->GetResProviderMgr()->AddResProvider(res);
        res->Release();  // the creation reference; the manager keeps its own
        res.Detach();
    }
    void TearDown() override { delete app; }

    SOUI::SApplication* app = nullptr;
};

// A container that only gives a scale, for trees without a native window.
class ScaleContainer : public SOUI::ISwndContainer {
public:
    explicit ScaleContainer(int scale) : m_scale(scale) {}
    BOOL OnFireEvent(SOUI::EventArgs&) override { return FALSE; }
    HWND GetHostHwnd() override { return nullptr; }
    int GetScale() const override { return m_scale; }

private:
    int m_scale;
};

}  // namespace souitest
