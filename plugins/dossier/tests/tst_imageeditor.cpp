/*
 * Checks TImageEditor's rounding, the zoom chosen when a picture is loaded, the cap on the
 * control's size, cropping through the frame, saving by file extension, the JPEG result, and how
 * damaged data and files are treated. Pictures are solid-colour images encoded in memory; results
 * are decoded back with LoadPictureEx so their sizes can be compared.
 */
#include "imageeditor.h"

#include <lxlib/lxerror.h>
#include <lxlib/uedbr.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QImage picture(int width, int height)
{
    // A solid fill makes every pixel equal, so a single recoloured pixel can be located after
    // cropping.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(90, 160, 60));
    return image;
}

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray data;
    // The writer fills the byte array through an in-memory buffer; a failed write leaves it empty.
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return data;
}

QImage decoded(const QByteArray &data)
{
    QImage image;
    LoadPictureEx(data, image);
    return image;
}

} // namespace

TEST(ImageEditor, RoundsHalvesToTheEvenNeighbour)
{
    // Halves go to the even neighbour (2.5 gives 2, 175.5 gives 176, -0.5 gives 0); other values
    // round to the nearest integer, so 2.6 gives 3.
    const std::pair<double, int> cases[]
            = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {174.5, 174}, {175.5, 176}, {-0.5, 0}, {2.6, 3}};
    for (const auto &[x, expected] : cases)
        EXPECT_EQ(TImageEditor::Rnd(x), expected) << x;
}

TEST(ImageEditor, FitSetsTheZoomThroughTheBar)
{
    const struct
    {
        QSize picture;
        int bar;
        double zoom;
        QSize control;
        QSize crop;
        const char *resolution;
    } cases[] = {
            // The frame spans the picture: zoom 0.5, the bar at 50.
            {{280, 350}, 50, 0.5, {140, 175}, {280, 350}, "Разрешение: 280x350"},
            // 1.75 asked for; the bar stops at 110.
            {{100, 100}, 110, 1.1, {110, 110}, {127, 159}, "Разрешение: 127x159"},
            // 1.0 exactly: the bar does not move, the zoom stays.
            {{140, 175}, 100, 1.0, {140, 175}, {140, 175}, "Разрешение: 140x175"},
            // 175 / 3000 = 0.0583: the bar at 6.
            {{4000, 3000}, 6, 0.06, {240, 180}, {2333, 2917}, "Разрешение: 2333x2917"},
            // Below the bar's minimum: 5.
            {{8000, 7000}, 5, 0.05, {400, 350}, {2800, 3500}, "Разрешение: 2800x3500"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height());
        TImageEditor editor;
        editor.LoadFromField(encoded(picture(c.picture.width(), c.picture.height()), "BMP"));
        EXPECT_EQ(editor.ZoomBar(), c.bar);
        EXPECT_DOUBLE_EQ(editor.Zoom(), c.zoom);
        EXPECT_EQ(editor.ControlSize(), c.control);
        EXPECT_EQ(editor.Crop().size(), c.crop);
        EXPECT_EQ(editor.ResolutionText(), QString::fromUtf8(c.resolution));
    }
}

TEST(ImageEditor, AControlBeyond2048ShowsThePartAtTheZoom)
{
    TImageEditor editor;
    // At bar 100 a 3000-pixel width is capped to a 2048-pixel control showing the left 2048
    // picture pixels. At bar 50 the 1500-pixel control shows the whole picture.
    editor.SetPicture(picture(3000, 1000));
    editor.SetZoomBar(100);
    EXPECT_EQ(editor.ControlSize(), QSize(2048, 1000));
    EXPECT_EQ(editor.VisiblePart(), QRect(0, 0, 2048, 1000));
    editor.SetZoomBar(50);
    EXPECT_EQ(editor.ControlSize(), QSize(1500, 500));
    EXPECT_EQ(editor.VisiblePart(), QRect(0, 0, 3000, 1000));
}

TEST(ImageEditor, TheCropFollowsTheFrameAndIsWhiteOutsideThePicture)
{
    QImage source = picture(400, 400);
    source.setPixelColor(200, 100, Qt::red);
    TImageEditor editor;
    editor.SetPicture(source);
    editor.SetZoomBar(50);
    // At zoom 0.5 the frame covers 280x350 picture pixels starting at the red pixel, so the red
    // pixel lands at the crop's origin. The crop runs past the 400x400 picture, where it is white.
    editor.SetFramePos({100, 50}); // display pixels: picture (200, 100)
    EXPECT_EQ(editor.CropRect(), QRect(200, 100, 280, 350));
    const QImage crop = editor.Crop();
    EXPECT_EQ(crop.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(crop.pixelColor(279, 349), QColor(Qt::white)); // beyond the picture
}

TEST(ImageEditor, SavingToBmpWritesTheWholePictureToJpegTheFrame)
{
    QTemporaryDir dir;
    TImageEditor editor;
    editor.SetPicture(picture(600, 500));
    editor.SetZoomBar(100);
    const struct
    {
        const char *name;
        TPictureFormat format;
        QSize size;
    } cases[] = {
            {"whole.bmp", TPictureFormat::Bitmap, {600, 500}},
            {"whole.BMP", TPictureFormat::Bitmap, {600, 500}},
            {"framed.jpg", TPictureFormat::Jpeg, {140, 175}},
            {"framed.JPEG", TPictureFormat::Jpeg, {140, 175}},
    };
    // The extension is matched in any letter case. Bitmap files get the whole 600x500 picture;
    // JPEG files get the frame, which at zoom 1 is 140x175.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        editor.SaveToFile(dir.filePath(c.name));
        QFile file(dir.filePath(c.name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray data = file.readAll();
        EXPECT_EQ(PictureFormatOf(data), c.format);
        EXPECT_EQ(decoded(data).size(), c.size);
    }
    EXPECT_THROW(editor.SaveToFile(dir.filePath("no/such/folder.jpg")), LxError);
}

TEST(ImageEditor, TheResultIsJpegOfTheFrameOrNull)
{
    TImageEditor editor;
    EXPECT_TRUE(editor.Result().isNull());
    for (const char *format : {"BMP", "JPEG"}) {
        // Loaded BMP or JPEG alike, the result is a JPEG of the frame: 140x175 at zoom 0.5 covers
        // the whole 280x350 picture.
        editor.LoadFromField(encoded(picture(280, 350), format));
        const QByteArray result = editor.Result().toByteArray();
        EXPECT_EQ(PictureFormatOf(result), TPictureFormat::Jpeg) << format;
        EXPECT_EQ(decoded(result).size(), QSize(280, 350));
    }
    // A higher quality gives more bytes.
    QImage detailed = picture(140, 175);
    // A varied pattern makes the JPEG size depend on quality, so the comparison between qualities
    // has something to measure.
    for (int y = 0; y < 175; ++y)
        for (int x = 0; x < 140; ++x)
            detailed.setPixel(x, y, qRgb((x * 37) % 256, (y * 53) % 256, (x * y) % 256));
    editor.SetPicture(detailed);
    editor.SetZoomBar(100);
    editor.SetQuality(10);
    const qsizetype low = editor.CompressedCrop().size();
    editor.SetQuality(95);
    EXPECT_GT(editor.CompressedCrop().size(), low);
    editor.Clear();
    EXPECT_TRUE(editor.Empty());
    EXPECT_TRUE(editor.Result().isNull());
}

TEST(ImageEditor, DataOrFilesThatAreNoPictureLeaveItAsTheRuleSays)
{
    TImageEditor editor;
    editor.SetPicture(picture(50, 50));
    // Damaged field data throws and empties the editor.
    EXPECT_THROW(editor.LoadFromField(QByteArray("\xFF\xD8 truncated")), LxError);
    EXPECT_TRUE(editor.Empty()); // the field's damage empties the picture

    editor.SetPicture(picture(50, 50));
    QTemporaryDir dir;
    const QString bad = dir.filePath("photo.jpg");
    QFile file(bad);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // A file that is no picture throws an error naming the path, but the earlier picture stays and
    // no file name is recorded.
    try {
        editor.LoadFromFile(bad);
        ADD_FAILURE();
    } catch (const LxError &error) {
        EXPECT_TRUE(error.message().contains(bad));
    }
    EXPECT_EQ(editor.Picture().size(), QSize(50, 50)); // a file's fault keeps the picture
    EXPECT_TRUE(editor.FileName().isEmpty());
}
