/*
 * Tests TZImage's mouse handling with simulated Qt mouse events on a 400 by 400 bitmap shown in a
 * 200 by 200 destination, so one display pixel covers two bitmap pixels. A left-button band sets
 * the zoom window, a right-button drag pans it, a click in the corner strip resets it, and a left
 * drag inside the selection frame moves the frame.
 */
#include <lxlib/zimage.h>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ZImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QImage bitmap(400, 400, QImage::Format_RGB32);
        bitmap.fill(Qt::darkGreen);
        image.SetBitmap(bitmap);
        image.resize(207, 207); // a 200 by 200 destination and the 7-pixel strips
        // The frame starts at 150,150 in display pixels, away from the points the band test
        // presses, so those presses draw bands instead of moving the frame.
        image.SetSelRect(QRect(150, 150, 40, 40));
    }

    // A full press, move and release with the left button; the move is needed so the widget sees
    // the drag before the release.
    void band(QPoint from, QPoint to)
    {
        QTest::mousePress(&image, Qt::LeftButton, {}, from);
        QTest::mouseMove(&image, to);
        QTest::mouseRelease(&image, Qt::LeftButton, {}, to);
    }

    TZImage image;
};

} // namespace

TEST_F(ZImageTest, AZoomBandBecomesTheWindowUnlessTooNarrowOrLeftwards)
{
    EXPECT_EQ(image.DestRect(), QRect(0, 0, 200, 200));
    band({10, 10}, {14, 60}); // 4 pixels wide: nothing
    EXPECT_EQ(image.ZoomWindow(), QRect(0, 0, 400, 400));
    band({10, 10}, {60, 60});
    // The 50-pixel display square from 10,10 doubles into the bitmap: the origin becomes 20,20 and
    // the side 100.
    EXPECT_EQ(image.ZoomWindow(), QRect(20, 20, 100, 100));
    band({60, 10}, {10, 60}); // leftwards: the whole picture again
    EXPECT_EQ(image.ZoomWindow(), QRect(0, 0, 400, 400));
}

TEST_F(ZImageTest, PanningStaysInsideTheBitmapAndTheCornerResets)
{
    image.SetZoomWindow(QRect(100, 100, 100, 100));
    QTest::mousePress(&image, Qt::RightButton, {}, {50, 50});
    QTest::mouseMove(&image, {10, 10}); // 40 display pixels = 20 bitmap pixels
    QTest::mouseRelease(&image, Qt::RightButton, {}, {10, 10});
    // Dragging up-left by 40 display pixels moves the window 20 bitmap pixels down-right: 100 + 20
    // = 120.
    EXPECT_EQ(image.ZoomWindow(), QRect(120, 120, 100, 100));
    // The same drag twice: 120 - 95 = 25 the first time, then 25 - 95 = -70, which is clamped to
    // 0.
    for (const QPoint expected : {QPoint(25, 25), QPoint(0, 0)}) {
        QTest::mousePress(&image, Qt::RightButton, {}, {10, 10});
        QTest::mouseMove(&image, {199, 199}); // 189 display pixels = 95 bitmap pixels
        QTest::mouseRelease(&image, Qt::RightButton, {}, {199, 199});
        EXPECT_EQ(image.ZoomWindow(), QRect(expected, QSize(100, 100)));
    }
    // The point 203,203 lies beyond the 200 by 200 destination in both directions, in the corner
    // where the two strips meet.
    QTest::mouseClick(&image, Qt::LeftButton, {}, {203, 203});
    EXPECT_EQ(image.ZoomWindow(), QRect(0, 0, 400, 400));
}

TEST_F(ZImageTest, TheFrameMovesWithTheMouseKeepingItsSize)
{
    QSignalSpy moved(&image, &TZImage::SelPosChange);
    image.SetSelPos({10, 20});
    EXPECT_EQ(image.SelRect(), QRect(10, 20, 40, 40));
    EXPECT_EQ(image.GetSelPos(), QPoint(10, 20));
    QTest::mousePress(&image, Qt::LeftButton, {}, {20, 30});
    QTest::mouseMove(&image, {50, 45});
    QTest::mouseRelease(&image, Qt::LeftButton, {}, {50, 45});
    // The press at 20,30 falls inside the frame at 10,20, and the mouse moves by 30,15, so the
    // frame goes to 40,35 with its 40 by 40 size kept.
    EXPECT_EQ(image.SelRect(), QRect(40, 35, 40, 40));
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(image.ZoomWindow(), QRect(0, 0, 400, 400)); // no band was drawn
    // Renders the widget so that painting runs with the moved frame; nothing is checked on the
    // result.
    image.grab();
}
