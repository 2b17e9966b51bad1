// The UI set-up of the rewards tests: an application over the program's own
// res folder with the rewards' classes, the notify centre, the multimedia
// timer held (tests step it), a temporary folder, and message pumping.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ApngTestFiles.h"
#include "CApngAniPlayer.h"
#include "CBlocksAnimationWnd.h"
#include "CPlayAnimationWnd.h"
#include "KesWideText.h"
#include "MmTimerTesting.h"
#include "SSkinAPNG.h"
#include "souistd.h"

class RewardsUiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        app = new SOUI::SApplication(nullptr, nullptr, L"SOUIHOST");
        app->RegisterSkinClass<SOUI::SSkinAPNG>();
        app->RegisterWindowClass<CApngAniPlayer>();
        app->RegisterWindowClass<CPlayAnimationWnd>();
        app->RegisterWindowClass<CBlocksAnimationWnd>();
        SOUI::SAutoRefPtr<SOUI::IResProvider> res;
        ASSERT_TRUE(SOUI::CreateResProvider(SOUI::RES_FILE, reinterpret_cast<SOUI::IObjRef**>(&res)));
        SOUI::SStringW dir = SOUI::S_CA2W(std::string(KES_SOURCE_DIR) + "/res");
        ASSERT_TRUE(res->Init(reinterpret_cast<WPARAM>(dir.c_str()), 0));
        app->GetResProviderMgr()->AddResProvider(res);
        res->Release();
        res.Detach();
        center = new SOUI::SNotifyCenter;
        KesMmTimerTesting::Hold(true);
        char tmpl[] = "/tmp/rewardsuiXXXXXX";
        tmp = mkdtemp(tmpl);
    }
    void TearDown() override {
        delete root;
        root = nullptr;
        Pump();
        KesMmTimerTesting::Hold(false);
        delete center;
        delete app;
        std::filesystem::remove_all(tmp);
    }
    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&msg);
        }
    }
    // One multimedia tick (10 ms) and the UI's work on it.
    static void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            KesMmTimerTesting::Step(10);
            Pump();
        }
    }
    std::wstring Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        ApngTestFiles::WriteFile(tmp + "/" + name, bytes);
        return KesWin32::Utf8ToWide(tmp + "/" + name);
    }
    // A root window of the given size holding the layout text.
    SOUI::SWindow* MakeRoot(const wchar_t* xml, int w = 200, int h = 200) {
        root = new SOUI::SWindow;
        root->CreateChildren(xml);
        root->Move(SOUI::CRect(0, 0, w, h));
        return root;
    }

    SOUI::SApplication* app = nullptr;
    SOUI::SNotifyCenter* center = nullptr;
    SOUI::SWindow* root = nullptr;
    std::string tmp;
};

// An APNG of solid frames with the given delays (num/den pairs).
inline std::vector<uint8_t> SolidFrames(const std::vector<std::pair<uint16_t, uint16_t>>& delays,
                                        uint32_t w = 8, uint32_t h = 6) {
    ApngTestFiles::WImage im;
    im.width = w;
    im.height = h;
    for (size_t k = 0; k < delays.size(); ++k) {
        ApngTestFiles::WFrame f;
        f.w = w;
        f.h = h;
        f.delayNum = delays[k].first;
        f.delayDen = delays[k].second;
        for (uint32_t i = 0; i < w * h; ++i) {
            f.raw.insert(f.raw.end(), {uint8_t(40 * k), uint8_t(200 - 30 * k), 7, 255});
        }
        im.frames.push_back(f);
    }
    return ApngTestFiles::Write(im);
}
