#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IBinderObj.h"

namespace {

using KESTRIN::IBinderObj;

// Every handled event goes into one journal shared by the objects of a test,
// so the order across partners shows.
struct Journal {
    std::vector<std::string> lines;
};

class Recorder : public KESTRIN::IRenderWnd {
public:
    Recorder(Journal& journal, std::string name, int answer)
        : m_journal(journal), m_name(std::move(name)), m_answer(answer) {}
    int OnBinderEvent(int type, intptr_t arg, void* data) override {
        m_journal.lines.push_back(m_name + ":" + std::to_string(type) + "," + std::to_string(arg) +
                                  (data ? ",data" : ""));
        return m_answer;
    }

private:
    Journal& m_journal;
    std::string m_name;
    int m_answer;
};

// A control bar implements the control side through two interfaces that meet
// in one binder object.
class Bar : public KESTRIN::IVideoControlWnd {
public:
    int OnBinderEvent(int, intptr_t, void*) override { return 7; }
    void ShowControlBar() override { shown = true; }
    void HideControlBar() override { shown = false; }
    bool shown = false;
};

TEST(Binder, UnboundObjectHandlesItsOwnEventsOnly) {
    Journal j;
    Recorder p(j, "P", 5);
    int payload = 0;
    EXPECT_EQ(5, p.SendBinderEvent(3, 42, &payload));
    EXPECT_EQ((std::vector<std::string>{"P:3,42,data"}), j.lines);
    EXPECT_EQ(nullptr, p.GetBinderPartner());
}

TEST(Binder, BoundEventReachesPartnerFirstAndAnswersOwnResult) {
    Journal j;
    Recorder p(j, "P", 1), q(j, "Q", 2);
    ASSERT_TRUE(p.Bind(&q));
    EXPECT_EQ(&q, p.GetBinderPartner());
    EXPECT_EQ(&p, q.GetBinderPartner());
    EXPECT_EQ(1, p.SendBinderEvent(4, 9, nullptr));
    EXPECT_EQ(2, q.SendBinderEvent(5, 0, nullptr));
    EXPECT_EQ((std::vector<std::string>{"Q:4,9", "P:4,9", "P:5,0", "Q:5,0"}), j.lines);
    // OnBinderEvent itself never crosses to the partner.
    j.lines.clear();
    p.OnBinderEvent(0, 1, nullptr);
    EXPECT_EQ((std::vector<std::string>{"P:0,1"}), j.lines);
}

TEST(Binder, NullAndSecondBindKeepTheFirstPartner) {
    Journal j;
    Recorder p(j, "P", 0), q(j, "Q", 0), r(j, "R", 0);
    EXPECT_FALSE(p.Bind(nullptr));
    EXPECT_EQ(nullptr, p.GetBinderPartner());
    ASSERT_TRUE(p.Bind(&q));
    EXPECT_TRUE(p.Bind(&r));
    EXPECT_EQ(&q, p.GetBinderPartner());
    EXPECT_EQ(nullptr, r.GetBinderPartner());
}

TEST(Binder, BindingToAnAlreadyBoundObjectIsOneSided) {
    Journal j;
    Recorder p(j, "P", 0), q(j, "Q", 0), r(j, "R", 0);
    ASSERT_TRUE(q.Bind(&r));
    EXPECT_TRUE(p.Bind(&q));
    EXPECT_EQ(&q, p.GetBinderPartner());
    EXPECT_EQ(&r, q.GetBinderPartner());
    p.SendBinderEvent(1, 0, nullptr);
    q.SendBinderEvent(2, 0, nullptr);
    EXPECT_EQ((std::vector<std::string>{"Q:1,0", "P:1,0", "R:2,0", "Q:2,0"}), j.lines);
}

TEST(Binder, SidesAndDefaults) {
    Journal j;
    Recorder render(j, "R", 0);
    Bar bar;
    EXPECT_TRUE(render.IsRenderSide());
    EXPECT_FALSE(bar.IsRenderSide());

    class RenderWindow : public KESTRIN::IVideoRenderWnd {
    } window;
    EXPECT_TRUE(window.IsRenderSide());
    int out = 11;
    EXPECT_EQ(0, window.OnBinderEvent(1, 2, nullptr));
    EXPECT_EQ(0, window.QueryBinder(1, nullptr, &out));
    EXPECT_EQ(11, out);

    // The bar and the render window under it pair through their one binder
    // object each; an event sent to the bar reaches the render window first.
    ASSERT_TRUE(bar.Bind(&window));
    EXPECT_EQ(7, bar.SendBinderEvent(0, 0, nullptr));
    EXPECT_EQ(static_cast<IBinderObj*>(&bar), window.GetBinderPartner());
    bar.ShowControlBar();
    EXPECT_TRUE(bar.shown);
}

}  // namespace
