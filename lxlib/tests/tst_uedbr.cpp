/*
 * Tests the picture helpers. PictureFormatOf and LoadPictureEx classify data by its leading bytes,
 * load it into a QImage and throw LxError with a message for anything they refuse.
 * LoadPictureFile, Rescale and SavePicture are tested as well. Inputs are built in memory by
 * encoding a one-colour sample with QImageWriter, then cut short or patched so their headers claim
 * another size. Every refused input must leave the output picture null, so a caller never keeps an
 * old image after a failed load.
 */
#include <lxlib/lxerror.h>
#include <lxlib/uedbr.h>

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// One flat colour, so every encoder gives a valid picture of a known size.
QImage sample(int width = 40, int height = 50)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    return image;
}

// Returns the bytes Qt's writer produces for the named format, kept in memory.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return data;
}

// A JPEG whose frame header claims the size given; the pixels stay those of a small picture.
QByteArray jpegClaiming(int width, int height)
{
    QByteArray data = encoded(sample(), "JPEG");
    // Finds the SOF0 marker. In that segment the two length bytes and one precision byte follow
    // the marker, so the height sits at offset 5 and the width at 7, both big-endian.
    const qsizetype sof = data.indexOf(QByteArrayLiteral("\xFF\xC0"));
    EXPECT_GT(sof, 0);
    // The 16-bit fields hold sizes up to 65535, so 20000 and 16000 fit.
    qToBigEndian<quint16>(quint16(height), data.data() + sof + 5);
    qToBigEndian<quint16>(quint16(width), data.data() + sof + 7);
    return data;
}

QByteArray bmpClaiming(int width, int height)
{
    QByteArray data = encoded(sample(), "BMP");
    // In a BMP the info header's width and height are little-endian 32-bit values at file offsets
    // 18 and 22.
    qToLittleEndian<qint32>(width, data.data() + 18);
    qToLittleEndian<qint32>(height, data.data() + 22);
    return data;
}

} // namespace

TEST(LoadPictureEx, ChoosesTheGraphicByTheFirstBytes)
{
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    const struct
    {
        const char *name;
        QByteArray data;
        TPictureFormat format;
        QSize size;
    } cases[] = {
            {"bitmap", encoded(sample(), "BMP"), TPictureFormat::Bitmap, {40, 50}},
            {"jpeg", encoded(sample(), "JPEG"), TPictureFormat::Jpeg, {40, 50}},
            {"icon", encoded(icon, "ICO"), TPictureFormat::Icon, {32, 32}},
            {"null", QByteArray(), TPictureFormat::None, {0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PictureFormatOf(c.data), c.format);
        // Starts as a 1×1 image, so the "null" case shows the picture is replaced by an empty one
        // rather than left as it was.
        QImage picture(1, 1, QImage::Format_RGB32);
        // Null data is passed as an invalid QVariant, not as a QVariant holding an empty array.
        EXPECT_EQ(LoadPictureEx(c.data.isNull() ? QVariant() : QVariant(c.data), picture),
                  c.format);
        EXPECT_EQ(picture.size(), c.size);
    }
}

TEST(LoadPictureEx, RefusesWhatIsNotAPictureWithAMessage)
{
    const QByteArray jpeg = encoded(sample(400, 500), "JPEG");
    QByteArray random(3000, '\0');
    // A fixed filler: byte i is (i × 7919 + 13) mod 251 + 3, which stays within 3..253 (16 at i =
    // 0, 154 at i = 1), so no byte is zero.
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251 + 3);
    // The "huge" cases keep the small sample's pixels and patch only the header, so the refusal
    // comes from the claimed size.
    const struct
    {
        const char *name;
        QByteArray data;
        const char *message;
    } cases[] = {
            {"random bytes", random, "не являются изображением известного формата"},
            {"two bytes", QByteArrayLiteral("BM"), "не являются изображением известного формата"},
            {"truncated jpeg", jpeg.left(jpeg.size() / 2), "JPEG обрезано"},
            {"jpeg signature only",
             QByteArrayLiteral("\xFF\xD8\xFF\xE0garbage\xFF\xD9"),
             "поврежден"},
            {"truncated bitmap", encoded(sample(), "BMP").left(80), "BMP обрезано"},
            {"placeable metafile", QByteArrayLiteral("\xD7\xCD\xC6\x9A\0\0\0\0\0\0"), "метафайл"},
            {"huge jpeg", jpegClaiming(20000, 20000), "слишком велико (20000 x 20000"},
            {"huge bitmap", bmpClaiming(20000, 20000), "слишком велико (20000 x 20000"},
            {"huge in pixels", jpegClaiming(16000, 16000), "слишком велико"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a real picture, so the isNull check below shows that a failed load clears
        // the caller's image.
        QImage picture = sample();
        try {
            LoadPictureEx(c.data, picture);
            ADD_FAILURE() << "loaded";
        } catch (const LxError &error) {
            // Messages are checked by fragment, since the full text may add detail.
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message)))
                    << error.message().toStdString();
        }
        EXPECT_TRUE(picture.isNull());
    }
}

TEST(LoadPictureEx, AsksTheCustomLoaderForAnUnknownFormat)
{
    const QByteArray png = encoded(sample(), "PNG");
    QImage picture;
    int calls = 0;
    // The loader must get the stream at position 0, so probing the format consumes nothing; its
    // bool result decides whether the load succeeds.
    const TLoadCustomImageEvent custom = [&](QIODevice &stream, QImage &result) {
        ++calls;
        EXPECT_EQ(stream.pos(), 0);
        return result.load(&stream, "PNG");
    };
    // PNG is not one of the recognised formats, so the result is Unknown and the custom loader
    // runs exactly once.
    EXPECT_EQ(LoadPictureEx(png, picture, custom), TPictureFormat::Unknown);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(picture.size(), QSize(40, 50));
}

TEST(LoadPictureFile, NamesTheFileItCannotRead)
{
    QTemporaryDir dir;
    // A Cyrillic name checks that the file name reaches the message intact.
    const QString missing = dir.filePath("нет.jpg");
    const QString garbage = dir.filePath("garbage.jpg");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    // One file does not exist and the other holds plain text; both errors must name the file.
    for (const QString &name : {missing, garbage}) {
        QImage picture;
        try {
            LoadPictureFile(name, picture);
            ADD_FAILURE() << "loaded " << name.toStdString();
        } catch (const LxError &error) {
            EXPECT_TRUE(error.message().contains(name)) << error.message().toStdString();
        }
    }
}

TEST(Rescale, FitsThePictureCentredWithItsAspect)
{
    const struct
    {
        QRect rect;
        QSize picture;
        QRect result;
    } cases[] = {
            {{0, 0, 100, 100}, {200, 100}, {0, 25, 100, 50}},     // wider: full width
            {{0, 0, 100, 100}, {100, 200}, {25, 0, 50, 100}},     // taller: full height
            {{10, 20, 112, 140}, {280, 350}, {10, 20, 112, 140}}, // same ratio
            {{0, 0, 101, 100}, {300, 100}, {0, 33, 101, 33}}, // truncated: 101*100/300, (100-33)/2
            {{0, 0, 100, 100}, {3, 7}, {29, 0, 42, 100}},     // 100*3/7 = 42, (100-42)/2 = 29
            {{5, 5, 50, 60}, {}, {5, 5, 50, 60}},             // empty picture: the rectangle
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rescale(c.rect, c.picture), c.result)
                << c.picture.width() << "x" << c.picture.height();
}

TEST(SavePicture, KeepsTheFormatItIsGiven)
{
    // Unknown is expected to be saved as JPEG data.
    for (const TPictureFormat format :
         {TPictureFormat::Bitmap, TPictureFormat::Jpeg, TPictureFormat::Unknown}) {
        const QByteArray data = SavePicture(sample(), format, 60);
        EXPECT_EQ(PictureFormatOf(data),
                  format == TPictureFormat::Bitmap ? TPictureFormat::Bitmap : TPictureFormat::Jpeg);
    }
}
