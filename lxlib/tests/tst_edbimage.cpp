/*
 * Tests the database picture control against an in-memory blob field. It covers loading on link or
 * on demand, rewriting a changed picture in the format it was stored in, reporting data that are
 * not a picture, clipboard keys, file load and save, and painting scaled to fit. MemoryField takes
 * the place of a real field. Each test can set its value directly, make it read-only and count how
 * often the control writes back.
 */
#include <lxlib/blobfieldlink.h>
#include <lxlib/edbimage.h>
#include <lxlib/lxerror.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A blob field held in memory.
class MemoryField : public TBlobFieldLink
{
public:
    QVariant Value() const override { return value; }
    // Refuses by throwing LxError when modifiable is false. writes counts only the stores that
    // went through.
    void SetValue(const QVariant &v) override
    {
        if (!modifiable)
            throw LxError("read-only");
        value = v;
        ++writes;
    }
    bool CanModify() const override { return modifiable; }
    QString DisplayLabel() const override { return QStringLiteral("Фото"); }

    QVariant value;
    bool modifiable = true;
    int writes = 0;
};

// The format name chooses the writer. The returned bytes are the whole encoded file, as a blob
// field would hold it.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return data;
}

QImage sample(QColor colour = QColor(200, 40, 40))
{
    QImage image(60, 80, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

class EDBImageTest : public ::testing::Test
{
protected:
    // field is declared before image, so image is destroyed first and never outlives the field it
    // links to.
    MemoryField field;
    TEDBImage image;
};

} // namespace

TEST_F(EDBImageTest, AChangedPictureIsWrittenBackInItsOwnFormat)
{
    // After a blue picture is pasted over a red one, the stored bytes must still be BMP for BMP
    // and JPEG for JPEG. Blue is checked within 3 because JPEG is lossy.
    for (const char *format : {"BMP", "JPEG"}) {
        SCOPED_TRACE(format);
        field.value = encoded(sample(), format);
        image.SetDataLink(&field);
        ASSERT_TRUE(image.Loaded());
        QApplication::clipboard()->setImage(sample(Qt::blue));
        image.PasteFromClipboard();
        const QByteArray written = field.value.toByteArray();
        EXPECT_EQ(PictureFormatOf(written),
                  QByteArray(format) == "BMP" ? TPictureFormat::Bitmap : TPictureFormat::Jpeg);
        QImage back;
        LoadPictureEx(written, back);
        EXPECT_NEAR(back.pixelColor(5, 5).blue(), 255, 3);
    }
}

TEST_F(EDBImageTest, DataThatAreNotAPictureLeaveItEmptyWithTheReason)
{
    QStringList failures;
    QObject::connect(&image, &TEDBImage::LoadFailed, [&](const QString &m) { failures << m; });
    // Plain text and a JPEG cut to its first 100 bytes: each counts as loaded but leaves no
    // picture and sets a message. Each emits LoadFailed once, so 2 in all.
    for (const QByteArray &data :
         {QByteArray("random bytes, no picture"), encoded(sample(), "JPEG").left(100)}) {
        field.value = data;
        image.SetDataLink(&field);
        EXPECT_TRUE(image.Loaded());
        EXPECT_TRUE(image.Picture().isNull());
        EXPECT_FALSE(image.LoadMessage().isEmpty());
        image.grab(); // paints the message, does not crash
    }
    EXPECT_EQ(failures.size(), 2);
    // A 0-byte blob is no picture and no fault.
    field.value = QByteArray("");
    // RecordChanged reads the field again. An empty blob gives no picture and no message, and
    // nothing is written back.
    image.RecordChanged();
    EXPECT_TRUE(image.Picture().isNull());
    EXPECT_TRUE(image.LoadMessage().isEmpty());
    EXPECT_EQ(field.writes, 0);
}

TEST_F(EDBImageTest, WithoutAutoDisplayTheLabelShowsUntilDoubleClicked)
{
    field.value = encoded(sample(), "BMP");
    image.SetAutoDisplay(false);
    image.SetDataLink(&field);
    EXPECT_FALSE(image.Loaded());
    QTest::mouseDClick(&image, Qt::LeftButton);
    EXPECT_TRUE(image.Loaded());
    EXPECT_EQ(image.Picture().size(), QSize(60, 80));
}

TEST_F(EDBImageTest, ClipboardKeysAndReadOnlyField)
{
    field.value = encoded(sample(), "BMP");
    image.SetDataLink(&field);
    QApplication::clipboard()->clear();
    // Ctrl+Insert copies, Shift+Delete and Ctrl+X cut, and Shift+Insert pastes. A cut that goes
    // through empties the field to a null value.
    QTest::keyClick(&image, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->image().size(), QSize(60, 80));

    field.modifiable = false;
    QTest::keyClick(&image, Qt::Key_Delete, Qt::ShiftModifier); // cut refused
    EXPECT_FALSE(image.Picture().isNull());
    EXPECT_EQ(field.writes, 0);

    field.modifiable = true;
    QTest::keyClick(&image, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(image.Picture().isNull());
    EXPECT_TRUE(field.value.isNull());
    QTest::keyClick(&image, Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(image.Picture().size(), QSize(60, 80));
    EXPECT_FALSE(field.value.isNull());
}

TEST_F(EDBImageTest, LoadFromFileAndSaveToFile)
{
    QTemporaryDir dir;
    const QString in = dir.filePath("in.jpg");
    const QByteArray jpeg = encoded(sample(), "JPEG");
    QFile file(in);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(jpeg);
    file.close();
    image.SetDataLink(&field);
    image.LoadFromFile(in);
    // A file that is already a picture is stored byte for byte, not encoded again, and it is saved
    // back the same way.
    EXPECT_EQ(field.value.toByteArray(), jpeg);
    const QString out = dir.filePath("out.jpg");
    image.SaveToFile(out);
    QFile saved(out);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), jpeg);

    // A file that is not a picture is refused, naming it, and the field keeps its value.
    const QString bad = dir.filePath("bad.jpg");
    QFile badFile(bad);
    ASSERT_TRUE(badFile.open(QIODevice::WriteOnly));
    badFile.write("nonsense");
    badFile.close();
    try {
        image.LoadFromFile(bad);
        // Reached only when LoadFromFile did not throw.
        ADD_FAILURE();
    } catch (const LxError &error) {
        EXPECT_TRUE(error.message().contains(bad));
    }
    EXPECT_EQ(field.value.toByteArray(), jpeg);
}

TEST(EDBImagePaint, ShrinkAndZoomToFitTogetherAlwaysFit)
{
    const QRect area(0, 0, 100, 100);
    // With shrink and zoom both on, every size must reach two opposite edges of the 100x100 area.
    // For 400x200 the wider side reaches 100 and spans the width. For 20x80 the taller side
    // reaches 100 and spans the height.
    for (const QSize size : {QSize(50, 25), QSize(400, 200), QSize(20, 80)}) {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::black);
        QImage canvas(area.size(), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        TEDBImage::PaintPicture(painter, area, picture, true, true, true);
        painter.end();
        const QRect fit = Rescale(area, size);
        EXPECT_EQ(canvas.pixelColor(fit.center()), QColor(Qt::black));
        // Touches two opposite edges of the area.
        const bool spansWidth = canvas.pixelColor(0, 50) == QColor(Qt::black)
                                && canvas.pixelColor(99, 50) == QColor(Qt::black);
        const bool spansHeight = canvas.pixelColor(50, 0) == QColor(Qt::black)
                                 && canvas.pixelColor(50, 99) == QColor(Qt::black);
        EXPECT_TRUE(spansWidth || spansHeight) << size.width() << "x" << size.height();
    }
}
