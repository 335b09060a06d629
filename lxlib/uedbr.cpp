/*
 * Turns picture blobs and picture files into QImages, and QImages back into encoded bytes.
 * LoadPictureEx chooses the format from the first two bytes with PictureFormatOf. It then runs
 * checks for the chosen format: the JPEG end marker, and the size and length from the bitmap
 * header. Next, decode asks one image reader for the declared size, refuses a picture that is too
 * large, and decodes with a fresh reader and an allocation limit. Formats that are not recognised
 * go to the caller's callback. LoadPictureFile wraps this for files, SavePicture encodes in the
 * reverse direction, and Rescale fits a picture into a rectangle.
 */
#include "uedbr.h"

#include "lxerror.h"
#include "lxnls.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

namespace {

QString tooLarge(const QSize &size)
{
    return LxTr("Изображение слишком велико (%1 x %2 точек) и не может быть загружено.")
            .arg(size.width())
            .arg(size.height());
}

// A JPEG stream ends with its EOI marker; libjpeg fills a cut-off picture with grey and calls
// it success, so the marker is looked for first.
bool jpegComplete(const QByteArray &data)
{
    // Requires the marker past index 2, because the start marker FF D8 sits at index 0: for the
    // four bytes FF D8 FF D9, lastIndexOf gives 2 and the data counts as incomplete.
    return data.lastIndexOf(QByteArrayLiteral("\xFF\xD9")) > 2;
}

void checkSize(const QSize &size)
{
    // An invalid size, from a reader that could not tell, passes, and decoding decides. The pixel
    // count catches pictures whose sides are each allowed: 16384 x 4000 = 65,536,000 pixels, which
    // is over 64,000,000.
    if (size.isValid()
        && (size.width() > MaxPictureSide || size.height() > MaxPictureSide
            || qint64(size.width()) * size.height() > MaxPicturePixels))
        throw LxError(tooLarge(size));
}

// The bitmap's header, read here because the image reader refuses a bitmap whose sizes do not
// agree without saying how large it claimed to be.
void checkBitmapHeader(const QByteArray &data)
{
    // 26 bytes reach the end of the height field, which is 4 bytes at offset 22.
    if (data.size() < 26)
        throw LxError(LxTr("Изображение повреждено и не может быть загружено."));
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    const quint32 fileSize = qFromLittleEndian<quint32>(bytes + 2);
    const quint32 headerSize = qFromLittleEndian<quint32>(bytes + 14);
    QSize size;
    // A 12-byte header is the old core header with unsigned 16-bit sizes. Larger headers hold
    // signed 32-bit sizes, where a negative height means the rows are stored top-down, hence qAbs.
    if (headerSize == 12)
        size = QSize(qFromLittleEndian<quint16>(bytes + 18),
                     qFromLittleEndian<quint16>(bytes + 20));
    else
        size = QSize(qAbs(qFromLittleEndian<qint32>(bytes + 18)),
                     qAbs(qFromLittleEndian<qint32>(bytes + 22)));
    checkSize(size);
    // The reader fills a cut-off bitmap with black and calls it success.
    if (fileSize > quint32(data.size()))
        throw LxError(LxTr("Изображение BMP обрезано или повреждено."));
}

QImage decode(QIODevice &device, const QByteArray &formatName)
{
    {
        // Some readers (icons) cannot read after being asked the size, so a reader of its own.
        QImageReader header(&device, formatName);
        // With no format name given, as for a graphic field, the reader identifies the format from
        // the content.
        header.setDecideFormatFromContent(formatName.isEmpty());
        checkSize(header.size());
    }
    // The header reader may have advanced the device, so decoding starts again from byte 0.
    device.seek(0);
    QImageReader reader(&device, formatName);
    reader.setDecideFormatFromContent(formatName.isEmpty());
    if (!reader.canRead())
        throw LxError(LxTr("Данные не являются изображением или повреждены."));
    // The limit is in megabytes: 64,000,000 x 4 bytes / 1,048,576 = 244, plus 1 gives 245 MB,
    // enough for 32-bit pixels of the largest picture allowed.
    reader.setAllocationLimit(int(MaxPicturePixels * 4 / (1024 * 1024)) + 1);
    QImage image;
    // A reader can report success and still leave a null image, so both outcomes are refused.
    if (!reader.read(&image) || image.isNull())
        throw LxError(LxTr("Изображение повреждено и не может быть загружено: %1")
                              .arg(reader.errorString()));
    return image;
}

} // namespace

TPictureFormat PictureFormatOf(const QByteArray &data)
{
    if (data.isEmpty())
        return TPictureFormat::None;
    if (data.size() < 3)
        return TPictureFormat::Unknown;
    // Only the first two bytes decide, although at least three are required.
    const auto b0 = quint8(data[0]), b1 = quint8(data[1]);
    if (b0 == 'B' && b1 == 'M')
        return TPictureFormat::Bitmap;
    if (b0 == 0xFF && b1 == 0xD8)
        return TPictureFormat::Jpeg;
    if (b0 == 0xD7 && b1 == 0xCD)
        return TPictureFormat::Metafile;
    if (b0 == 0x00 && b1 == 0x00)
        return TPictureFormat::Icon;
    if (b0 == 0x01 && b1 == 0x00)
        return TPictureFormat::GraphicField;
    return TPictureFormat::Unknown;
}

QByteArray PictureFormatName(TPictureFormat format)
{
    switch (format) {
    case TPictureFormat::Bitmap:
        return QByteArrayLiteral("BMP");
    case TPictureFormat::Jpeg:
        return QByteArrayLiteral("JPEG");
    case TPictureFormat::Icon:
        return QByteArrayLiteral("ICO");
    default:
        return {};
    }
}

TPictureFormat LoadPictureEx(const QVariant &value,
                             QImage &picture,
                             const TLoadCustomImageEvent &onLoadCustomImage)
{
    // Cleared first, so the picture stays null on every path that throws or returns None.
    picture = QImage();
    if (value.isNull())
        return TPictureFormat::None;
    // A value that converts to empty bytes is reported as None by PictureFormatOf and returns
    // without an error.
    QByteArray data = value.toByteArray();
    QBuffer stream(&data);
    stream.open(QIODevice::ReadOnly);
    const TPictureFormat format = PictureFormatOf(data);
    switch (format) {
    case TPictureFormat::None:
        return format;
    case TPictureFormat::Metafile:
        throw LxError(LxTr("Формат изображения (метафайл) не поддерживается."));
    case TPictureFormat::Jpeg:
        if (!jpegComplete(data))
            throw LxError(LxTr("Изображение JPEG обрезано или повреждено."));
        picture = decode(stream, PictureFormatName(format));
        return format;
    case TPictureFormat::Bitmap:
        checkBitmapHeader(data);
        picture = decode(stream, PictureFormatName(format));
        return format;
    case TPictureFormat::Icon:
        picture = decode(stream, PictureFormatName(format));
        return format;
    case TPictureFormat::GraphicField:
        // An empty format name lets decode pick any format the readers recognise from the content.
        picture = decode(stream, {});
        return format;
    case TPictureFormat::Unknown:
        break;
    }
    // The callback gets the stream at position 0. Its result is accepted only if it returns true
    // and also leaves a non-null picture; that result is reported as Unknown.
    if (onLoadCustomImage && onLoadCustomImage(stream, picture) && !picture.isNull())
        return TPictureFormat::Unknown;
    // Clears anything a callback left behind after it failed.
    picture = QImage();
    throw LxError(LxTr("Данные не являются изображением известного формата."));
}

TPictureFormat LoadPictureFile(const QString &fileName, QImage &picture)
{
    picture = QImage();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(LxTr("Не удалось открыть файл \"%1\": %2").arg(fileName, file.errorString()));
    try {
        // Passes no callback, so a file in a format that is not recognised is always refused.
        const TPictureFormat format = LoadPictureEx(file.readAll(), picture);
        // An empty file is an error here, unlike an empty blob.
        if (format == TPictureFormat::None)
            throw LxError(LxTr("Файл пуст."));
        return format;
    } catch (const LxError &error) {
        // Every LxError, including the "empty file" error above, is thrown again with the file
        // name on a line of its own before the message.
        throw LxError(QStringLiteral("%1\n%2").arg(fileName, error.message()));
    }
}

QByteArray SavePicture(const QImage &picture, TPictureFormat format, int jpegQuality)
{
    QByteArray name = PictureFormatName(format);
    // None, Metafile, GraphicField and Unknown have no writer name, so they are saved as JPEG.
    if (name.isEmpty())
        name = QByteArrayLiteral("JPEG");
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, name);
    if (name == "JPEG")
        writer.setQuality(qBound(1, jpegQuality, 100));
    // JPEG has no alpha; a transparent picture goes on white.
    QImage image = picture;
    if (name == "JPEG" && image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        // The temporary painter is destroyed at the end of this statement, which finishes the
        // drawing before flat is copied.
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    if (!writer.write(image))
        throw LxError(LxTr("Не удалось сохранить изображение: %1").arg(writer.errorString()));
    return data;
}

QRect Rescale(const QRect &rect, const QSize &picture)
{
    if (picture.isEmpty())
        return rect;
    const int w = rect.width(), h = rect.height();
    const int pw = picture.width(), ph = picture.height();
    // Compares pw/ph with w/h without rounding.
    if (qint64(pw) * h > qint64(w) * ph) {
        const int height = int(qint64(w) * ph / pw);
        return QRect(rect.left(), rect.top() + (h - height) / 2, w, height);
    }
    // The picture is taller or equally proportioned. For a 200x100 rectangle and a 100x400
    // picture, the width is 100*100/400 = 25 and the left moves right by (200-25)/2 = 87.
    const int width = int(qint64(h) * pw / ph);
    return QRect(rect.left() + (w - width) / 2, rect.top(), width, h);
}
