// The combo box: items with data, selection in code and by the user, and the
// selection event only for the user's choice.
#include <vector>

#include "SComboBox.h"
#include "SUiDriver.h"
#include "SouiTestSupport.h"

using namespace SOUI;

namespace {

// Takes one combo box in a host window through inserting, finding, selecting and clearing items.
// The host's event map collects selection events, so the test can tell SetCurSel, which must raise
// none, from a choice made through SUiDriver, which must raise one.
class ComboBoxTest : public souitest::AppFixture {};

class ComboHost : public SHostWnd {
public:
    ComboHost() : SHostWnd(L"LAYOUT:XML_NESTED") {}
    std::vector<int> chosen;
    // The cast relies on the map below, which routes only EVT_CB_SELCHANGE here.
    void OnSel(EventArgs* evt) { chosen.push_back(static_cast<EventCBSelChange*>(evt)->nCurSel); }

    EVENT_MAP_BEGIN()
    EVENT_NAME_HANDLER(L"devices", EVT_CB_SELCHANGE, OnSel)
    EVENT_MAP_END()
};

TEST_F(ComboBoxTest, ItemsSelectionAndTheUsersChoice) {
    ComboHost host;
    ASSERT_NE(host.Create(nullptr, WS_POPUP, 0, 0, 0, 400, 300), nullptr);
    host.CreateChildren(L"<combobox name=\"devices\" pos=\"10,10,@210,@30\"/>");
    SComboBox* combo = host.FindChildByName2<SComboBox>(L"devices");
    ASSERT_NE(combo, nullptr);
    // The @ marks a size and not a coordinate: @210 from x = 10 gives a width of 210.
    EXPECT_EQ(combo->GetClientRect().Width(), 210);
    EXPECT_EQ(combo->InsertItem(0, L" Mic", 0, 0), 0);
    EXPECT_EQ(combo->InsertItem(5, L" Headset", 0, 1), 1);  // past the end: appended
    // Inserting in front shifts the others: First 0, Mic 1, Headset 2.
    EXPECT_EQ(combo->InsertItem(0, L" First", 0, 7), 0);
    EXPECT_EQ(combo->GetCount(), 3);
    EXPECT_EQ(combo->GetLBText(1), SStringW(L" Mic"));
    EXPECT_EQ(combo->GetItemData(0), 7);
    EXPECT_EQ(combo->GetLBText(3), SStringW());
    EXPECT_EQ(combo->FindString(L" Headset"), 2);
    // The leading space is part of the text, so the search does not match without it.
    EXPECT_EQ(combo->FindString(L"Headset"), -1);

    EXPECT_EQ(combo->GetCurSel(), -1);
    EXPECT_TRUE(combo->SetCurSel(1));  // in code: no event
    EXPECT_EQ(combo->GetWindowText(), SStringW(L" Mic"));
    EXPECT_FALSE(combo->SetCurSel(3));
    EXPECT_TRUE(host.chosen.empty());

    EXPECT_TRUE(SUiDriver::SelectItem(&host, L"devices", 2));
    EXPECT_EQ(host.chosen, std::vector<int>{2});
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_FALSE(SUiDriver::SelectItem(&host, L"devices", 3));
    combo->EnableWindow(FALSE);
    // A disabled box refuses even a valid index, and the event count stays at one.
    EXPECT_FALSE(SUiDriver::SelectItem(&host, L"devices", 0));
    EXPECT_EQ(host.chosen.size(), 1u);

    combo->ResetContent();
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_EQ(combo->GetCurSel(), -1);
    host.DestroyWindow();
}

}  // namespace
