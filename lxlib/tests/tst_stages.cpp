/*
 * Tests TStages, a widget that shows a list of stage texts with state pictures and derives each
 * stage's state (waiting, running or completed) from a single running index. The state tests set
 * the items and the index, then read StageState back. The layout tests compare StageBottoms, width
 * and height against sizes computed with bold QFontMetrics, so they assume every stage is drawn in
 * the widget's font made bold. The remaining tests check that SetItems resizes the widget, keeping
 * its right edge when right-aligned and its width under word wrap, and that painting uses the
 * running and waiting colours.
 */
#include <lxlib/stages.h>

#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Three stage texts shared by several tests; the layout tests measure them rather than rely on
// what they say.
const QStringList kThree = {QStringLiteral("Обновление версии 5.0.1.1 до версии 5.0.1.2"),
                            QStringLiteral("Обновление версии 5.0.1.2 до версии 5.0.1.3"),
                            QStringLiteral("Обновление версии 5.0.1.3 до версии 5.0.1.4")};

} // namespace

TEST(StagesTest, StatesFollowTheRunningIndex)
{
    struct Case
    {
        int running;
        std::vector<TStage> states;
    };
    // Stages before the running index are completed, the stage at it is running and the ones after
    // it are waiting. -1 leaves all three waiting, and 3, one past the last stage, marks all of
    // them completed.
    const Case cases[] = {
            {-1, {stgWaiting, stgWaiting, stgWaiting}},
            {0, {stgRunning, stgWaiting, stgWaiting}},
            {1, {stgCompleted, stgRunning, stgWaiting}},
            {3, {stgCompleted, stgCompleted, stgCompleted}},
    };
    TStages stages;
    stages.SetItems(kThree);
    for (const Case &c : cases) {
        stages.SetRunningIndex(c.running);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(stages.StageState(i), c.states[i])
                    << "running " << c.running << " stage " << i;
    }
    // Reset returns the index to -1.
    stages.Reset();
    EXPECT_EQ(stages.RunningIndex(), -1);
    EXPECT_EQ(stages.StageState(0), stgWaiting);
}

TEST(StagesTest, LayoutEdgeCases)
{
    struct Case
    {
        const char *what;
        QStringList items;
        int interspace;
        int spacing;
        int expectInterspace;
        int expectSpacing;
    };
    // Negative Interspace and Spacing read back as 0. An empty text still takes one bold line.
    const Case cases[] = {
            {"defaults", kThree, 8, 4, 8, 4},
            {"negative gaps become 0", kThree, -5, -3, 0, 0},
            {"an empty stage takes a line",
             {QStringLiteral("A"), QString(), QStringLiteral("C")},
             6,
             2,
             6,
             2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TStages stages;
        stages.SetInterspace(c.interspace);
        stages.SetSpacing(c.spacing);
        stages.SetItems(c.items);
        EXPECT_EQ(stages.Interspace(), c.expectInterspace);
        EXPECT_EQ(stages.Spacing(), c.expectSpacing);

        QFont bold = stages.font();
        bold.setBold(true);
        const int line = QFontMetrics(bold).height();
        const std::vector<int> &bottoms = stages.StageBottoms();
        ASSERT_EQ(bottoms.size(), size_t(c.items.size()));
        // Each stage is one bold line, the next one Interspace below it.
        for (size_t i = 0; i < bottoms.size(); ++i) {
            // If a bold line is 17 high and Interspace is 8, the bottoms are 17, 42 and 67 and the
            // height is 75.
            const int top = i == 0 ? 0 : bottoms[i - 1] + c.expectInterspace;
            EXPECT_EQ(bottoms[i], top + line) << "stage " << i;
        }
        // The height reaches where a further stage would start.
        EXPECT_EQ(stages.height(), bottoms.back() + c.expectInterspace);
        // The widest text, after the picture and the spacing.
        int widest = 0;
        // An empty text is measured as a single space, as the widget is expected to size it.
        for (const QString &text : c.items)
            widest = std::max(widest,
                              QFontMetrics(bold).horizontalAdvance(
                                      text.isEmpty() ? QStringLiteral(" ") : text));
        // Allows 2 pixels either way for rounding between the widget's measurement and this one.
        EXPECT_NEAR(stages.width(), TStages::PictureSize + c.expectSpacing + widest, 2);
    }
}

TEST(StagesTest, RunningAStageKeepsTheSize)
{
    TStages stages;
    stages.SetItems(kThree);
    const QSize before = stages.size();
    // Covers -1 and the past-the-end 3 as well. The running stage is painted differently, but that
    // must not change the widget's size.
    for (int running = -1; running <= 3; ++running) {
        stages.SetRunningIndex(running);
        EXPECT_EQ(stages.size(), before) << "running " << running;
    }
}

TEST(StagesTest, RightAlignedAutoSizeKeepsTheRightEdge)
{
    QWidget parent;
    parent.resize(800, 200);
    TStages stages(&parent);
    stages.SetAlignment(Qt::AlignRight);
    stages.SetItems({QStringLiteral("Короткий")});
    // Puts the right edge at x 499, since geometry().right() is x + width − 1.
    stages.move(500 - stages.width(), 10);
    const int right = stages.geometry().right();
    // The longer text widens the widget; with AlignRight it grows to the left, so right() stays
    // put.
    stages.SetItems({QStringLiteral("Гораздо более длинный текст этапа")});
    EXPECT_EQ(stages.geometry().right(), right);
    EXPECT_GT(stages.width(), 100);
}

TEST(StagesTest, WordWrapKeepsTheWidthAndGrowsTheHeight)
{
    TStages stages;
    // The 120-pixel width set here is kept, and the long text wraps onto more than one bold line.
    stages.resize(120, 17);
    stages.SetWordWrap(true);
    stages.SetItems({QStringLiteral("Обновление версии 5.0.1.1 до версии 5.0.1.2")});
    EXPECT_EQ(stages.width(), 120);
    QFont bold = stages.font();
    bold.setBold(true);
    EXPECT_GT(stages.height(), QFontMetrics(bold).height());
}

TEST(StagesTest, PicturesAreSharpAtTheDevicePixelRatioAndDiffer)
{
    TStages stages;
    QImage images[3];
    // The state values double as indexes into images, so the loop relies on the three states being
    // 0, 1 and 2.
    for (int state = stgWaiting; state <= stgCompleted; ++state) {
        const QPixmap picture = stages.StatePicture(TStage(state));
        EXPECT_EQ(picture.deviceIndependentSize().toSize(), QSize(16, 16));
        // The physical width scales with the device pixel ratio (for example 32 at ratio 2), so
        // the picture is drawn at full resolution rather than stretched.
        EXPECT_EQ(picture.width(), qRound(16 * stages.devicePixelRatioF()));
        images[state] = picture.toImage();
    }
    // Only neighbouring states are compared with each other.
    EXPECT_NE(images[0], images[1]);
    EXPECT_NE(images[1], images[2]);
}

TEST(StagesTest, PaintsTheRunningStageInItsColour)
{
    TStages stages;
    // Wide repeated glyphs give many text pixels to count.
    stages.SetItems({QStringLiteral("ЖЖЖЖЖЖЖЖ"), QStringLiteral("ЖЖЖЖЖЖЖЖ")});
    stages.SetRunningColor(Qt::red);
    stages.SetWaitingColor(Qt::blue);
    stages.SetRunningIndex(0);
    QImage image(stages.size(), QImage::Format_ARGB32);
    stages.render(&image);
    const int firstBottom = stages.StageBottoms()[0];
    int red = 0;
    int blue = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Skips the leftmost 20 columns, so only pixels further right, where the texts are
        // expected, are counted.
        for (int x = 20; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                y < firstBottom ? ++red : red -= 1000;
            if (c.blue() > 200 && c.red() < 80 && c.green() < 80)
                y >= firstBottom ? ++blue : blue -= 1000;
        }
    }
    EXPECT_GT(red, 0);
    EXPECT_GT(blue, 0);
}
