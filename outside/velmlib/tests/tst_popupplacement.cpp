/*
 * Checks that PopupPlacement, given a control rectangle, a pop-up size, a screen rectangle and an
 * alignment, returns the pop-up's top-left point. The cases follow an order of preference: below
 * the control, then above it when below would cross the screen's bottom, then beside it when
 * neither fits. Sideways, the pop-up is pushed back inside the screen. A second test repeats edge
 * cases on screens away from the origin, so positions must be measured from the screen's own
 * edges.
 */
#include <velmlib/popupplacement.h>

#include <gtest/gtest.h>

namespace {

// A screen of 1000 by 800 and a pop-up of 300 by 200 unless a case says otherwise.
TEST(PopupPlacement, FollowsTheRulesOfBelowAboveAndBeside)
{
    const QRect screen(0, 0, 1000, 800);
    // Expected points follow from the control: at x 500 with width 200, right alignment gives 700
    // - 300 = 400, centring gives 500 + (200 - 300) / 2 = 450, and below gives y 100 + 20 = 120.
    const struct
    {
        const char *name;
        QRect control;
        QSize popup;
        TPopupAlignment alignment;
        QPoint expected;
    } cases[] = {
            {"below, right-aligned",
             {500, 100, 200, 20},
             {300, 200},
             TPopupAlignment::Right,
             {400, 120}},
            {"below, left-aligned",
             {500, 100, 200, 20},
             {300, 200},
             TPopupAlignment::Left,
             {500, 120}},
            {"below, centred",
             {500, 100, 200, 20},
             {300, 200},
             TPopupAlignment::Centre,
             {450, 120}},
            {"below, exactly to the screen's bottom",
             {500, 580, 200, 20},
             {300, 200},
             TPopupAlignment::Right,
             {400, 600}},
            {"right-aligned past the left edge is pushed in",
             {10, 100, 100, 20},
             {300, 200},
             TPopupAlignment::Right,
             {0, 120}},
            {"left-aligned past the right edge is pushed in",
             {900, 100, 80, 20},
             {300, 200},
             TPopupAlignment::Left,
             {700, 120}},
            {"above when there is no room below",
             {500, 700, 200, 20},
             {300, 200},
             TPopupAlignment::Right,
             {400, 500}},
            {"above, exactly from the screen's top",
             {500, 650, 200, 20},
             {300, 650},
             TPopupAlignment::Left,
             {500, 0}},
            {"beside: top at the control's top",
             {500, 300, 200, 100},
             {300, 450},
             TPopupAlignment::Right,
             {700, 300}},
            {"beside: bottom at the control's bottom",
             {500, 400, 200, 300},
             {300, 450},
             TPopupAlignment::Right,
             {700, 250}},
            {"beside: taller than the screen goes to its top",
             {500, 100, 200, 20},
             {300, 900},
             TPopupAlignment::Right,
             {700, 0}},
            {"beside, left of the control when the right has no room",
             {800, 300, 150, 100},
             {300, 450},
             TPopupAlignment::Right,
             {500, 300}},
            {"beside, right of the control when neither side has room",
             {100, 300, 850, 100},
             {300, 450},
             TPopupAlignment::Left,
             {950, 300}},
    };
    // In the beside cases a 450-high pop-up fits neither below nor above, so it goes right of the
    // control at x 700. With the control from 400 to 700, top alignment would end at 850, past
    // 800, so its bottom meets 700 and y is 250.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint at = PopupPlacement(c.control, c.popup, screen, c.alignment);
        EXPECT_EQ(at.x(), c.expected.x());
        EXPECT_EQ(at.y(), c.expected.y());
    }
}

TEST(PopupPlacement, KeepsToAScreenThatDoesNotStartAtTheOrigin)
{
    // On this screen 1110 - 300 = 810 lies left of x 1000, so the pop-up is pushed to 1000. On the
    // lower screen 1520 + 200 passes its bottom at 1600, so the pop-up goes above at 1500 - 200 =
    // 1300.
    const QRect second(1000, 0, 1000, 800);
    EXPECT_EQ(PopupPlacement({1010, 100, 100, 20}, {300, 200}, second, TPopupAlignment::Right),
              QPoint(1000, 120));
    EXPECT_EQ(PopupPlacement({1900, 100, 80, 20}, {300, 200}, second, TPopupAlignment::Left),
              QPoint(1700, 120));
    const QRect lower(0, 800, 1000, 800);
    EXPECT_EQ(PopupPlacement({500, 810, 200, 20}, {300, 200}, lower, TPopupAlignment::Right),
              QPoint(400, 830));
    EXPECT_EQ(PopupPlacement({500, 1500, 200, 20}, {300, 200}, lower, TPopupAlignment::Right),
              QPoint(400, 1300));
}

} // namespace
