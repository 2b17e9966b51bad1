// The skin pool's scale rule and the rich edits' process-wide menu.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "SRicheditMenuDef.h"
#include "SSkinPool.h"

using namespace SOUI;

TEST(SkinPool, NormalizeScaleSnapsToTheNearestSupportedScale) {
    struct Case {
        int scale;
        int expected;
    } cases[] = {
        {100, 100}, {125, 125}, {300, 300},  // supported scales stay
        {0, 100},   {75, 100},  {-40, 100},  // below the smallest
        {112, 100}, {113, 125}, {137, 125}, {138, 150},
        {180, 200}, {175, 150}, {225, 200}, {275, 250},  // half-way: the smaller one
        {350, 300}, {600, 300},                          // above the largest
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SSkinPool::NormalizeScale(c.scale), c.expected) << c.scale;
    }
}

TEST(RicheditMenuDef, KeepsItsOwnCopyOfTheMenuElement) {
    SRicheditMenuDef& menuDef = SRicheditMenuDef::getSingleton();
    EXPECT_EQ(&menuDef, SRicheditMenuDef::getSingletonPtr());
    {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(
            "<editmenu itemHeight=\"26\"><item id=\"1\">cut</item><item id=\"2\">copy</item></editmenu>"));
        menuDef.SetMenuXml(doc.child("editmenu"));
    }
    // The caller's document is gone; the menu is still there.
    pugi::xml_node menu = menuDef.GetMenuXml();
    EXPECT_STREQ(menu.name(), "editmenu");
    EXPECT_EQ(menu.attribute("itemHeight").as_int(), 26);
    EXPECT_STREQ(menu.last_child().child_value(), "copy");

    menuDef.SetMenuXml(pugi::xml_node());
    EXPECT_TRUE(menuDef.GetMenuXml().empty());
}
