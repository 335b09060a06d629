/*
 * Checks the text form of a dock arrangement: comma-separated name=value items with quoting, and a
 * whole arrangement written by GetAsString and read back by Parse. The round trip must give an
 * arrangement equal to the original. Broken or foreign text must make Parse return no value rather
 * than part of one.
 */
#include <lxlib/dockarrangement.h>

#include <gtest/gtest.h>

namespace {

// Builds an arrangement with the awkward cases in it: a floating window at a negative Left, a
// client name holding a comma and quotes, tab groups naming windows that are not clients, and a
// second panel with no clients and width 0.
TDockArrangement sample()
{
    TDockArrangement arrangement;
    TDockArrangement::Window loose{"fmTest", -20, 30, 300, 150, false, true};
    arrangement.floating << loose;
    TDockArrangement::Panel left;
    left.name = "pnLeft";
    left.clients << TDockArrangement::Window{"dpFavorites", 0, 60, 240, 300, true, false}
                 << TDockArrangement::Window{"dpFilter, \"main\"", 0, 360, 240, 400, false, false};
    left.width = 240;
    left.height = 700;
    left.iWidth = 260;
    left.layout.docked = {"dpFavorites", "dpFilter, \"main\""};
    left.layout.sizes = {300, 400};
    left.layout.tabGroups = {{"dpA", "dpB"}};
    left.layout.activeTab = "dpB";
    arrangement.panels << left;
    TDockArrangement::Panel empty;
    empty.name = "pnRight";
    empty.width = 0;
    arrangement.panels << empty;
    return arrangement;
}

TEST(DockArrangement, CommaTextQuotesWhatItMustAndReadsItBack)
{
    struct Case
    {
        TDockArrangement::Items items;
        QString text;
    };
    // An item is quoted whole, name included, once its value holds a blank, a comma, a quote or a
    // line break. Quotes inside are doubled, so say "hi" is written as say ""hi"". An item with an
    // empty value is left out of the text, as the last case shows.
    const QList<Case> cases{
            {{{"A", "1"}, {"B", "two"}}, "A=1,B=two"},
            {{{"A", "x y"}}, "\"A=x y\""},
            {{{"A", "x,y"}}, "\"A=x,y\""},
            {{{"A", "say \"hi\""}}, "\"A=say \"\"hi\"\"\""},
            {{{"A", "line\nnext"}}, "\"A=line\nnext\""},
            {{{"Empty", ""}, {"B", "1"}}, "B=1"},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        EXPECT_EQ(TDockArrangement::CommaText(test.items), test.text);
        // Empty values never reach the text, so the items read back are the originals less those.
        TDockArrangement::Items expected;
        for (const auto &item : test.items)
            if (!item.second.isEmpty())
                expected << item;
        EXPECT_EQ(TDockArrangement::SplitCommaText(test.text), expected);
    }
    // Unquoted blanks separate items too; an open quotation or an item without a name is
    // broken.
    EXPECT_EQ(TDockArrangement::SplitCommaText("A=1 B=2"),
              (TDockArrangement::Items{{"A", "1"}, {"B", "2"}}));
    EXPECT_FALSE(TDockArrangement::SplitCommaText("\"A=1").has_value());
    EXPECT_FALSE(TDockArrangement::SplitCommaText("=1").has_value());
    EXPECT_FALSE(TDockArrangement::SplitCommaText("loose").has_value());
}

TEST(DockArrangement, TheTextComesBackWholeInThePartsOrder)
{
    const TDockArrangement arrangement = sample();
    const QString text = arrangement.GetAsString();
    // The text starts with the floating windows' part, quoted because its value holds commas, and
    // ends with the version item.
    EXPECT_TRUE(text.startsWith("\"FloatingDockForms=")) << text.toStdString();
    EXPECT_LT(text.indexOf("FloatingDockForms"), text.indexOf("DockPanels"));
    EXPECT_TRUE(text.endsWith("Version=1"));
    EXPECT_FALSE(text.contains("PageControlHosts")); // empty, so left out
    const auto parsed = TDockArrangement::Parse(text);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, arrangement);
    // Window texts name their items in order, booleans as TRUE and FALSE.
    EXPECT_TRUE(text.contains("Left=-20,Top=30,Width=300,Height=150,Visible=FALSE,Floating=TRUE"))
            << text.toStdString();
}

TEST(DockArrangement, ABrokenOrForeignTextGivesNothing)
{
    const QString good = sample().GetAsString();
    QString foreignData = good;
    // 12 is the length of "DockingData=", so data is the index of the first character of that
    // value. Eight characters there are overwritten with other hex digits, which keeps the text
    // well formed but no longer matching.
    const qsizetype data = foreignData.indexOf("DockingData=") + 12;
    foreignData.replace(data, 8, "DEADBEEF");
    QString oddHex = good;
    oddHex.replace(oddHex.indexOf("DockingData=") + 12, 1, "Z");
    for (const QString &text : {QString(),
                                QString("Version=2"),
                                QString("DockPanels=pnLeft"),
                                QString(good).replace("Version=1", "Version=0"),
                                good.left(good.size() / 2),
                                foreignData,
                                oddHex}) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(TDockArrangement::Parse(text).has_value());
    }
    // Missing numbers and booleans read as the defaults.
    const auto bare = TDockArrangement::Parse("\"FloatingDockForms=fmA=Width=x\",Version=1");
    ASSERT_TRUE(bare.has_value());
    ASSERT_EQ(bare->floating.size(), 1);
    // Width=x is no number, so Width falls back to 200 like the unset Height. Left and Top read 0,
    // Visible reads true and Floating reads false.
    EXPECT_EQ(bare->floating.first(),
              (TDockArrangement::Window{"fmA", 0, 0, 200, 200, true, false}));
}

} // namespace
