#pragma once

#include "lxlib_global.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

#include <functional>

class QIODevice;

// The picture loader of the data-aware picture control: the graphic of a blob is chosen by its
// first two bytes, its size is read from its header and refused when too large before a pixel is
// decoded.

enum class TPictureFormat {
    None,         // null or empty
    Bitmap,       // "BM"
    Jpeg,         // FF D8
    Metafile,     // D7 CD, a placeable metafile: recognised, not drawn
    Icon,         // 00 00
    GraphicField, // 01 00: whatever the image readers recognise
    Unknown
};

// Pictures above these are refused: a photo needs a fraction of it, and decoding more would
// take memory the program cannot spare.
constexpr int MaxPictureSide = 16384;
constexpr qint64 MaxPicturePixels = 64LL * 1000 * 1000;

// Given the blob as a stream at position 0, may decode a picture of a format not recognised.
using TLoadCustomImageEvent = std::function<bool(QIODevice &stream, QImage &picture)>;

// The format by the first two bytes; contents shorter than 3 bytes are Unknown, empty ones None.
LXLIB_EXPORT TPictureFormat PictureFormatOf(const QByteArray &data);
// "BMP", "JPEG", "ICO" for the image readers and writers; empty for the others.
LXLIB_EXPORT QByteArray PictureFormatName(TPictureFormat format);

// Loads a blob value into the picture and returns its format. A null or empty value clears the
// picture (None). Raises LxError with a message for the user when the data are not a picture
// the program can show (unknown or unsupported format, damaged or truncated data, a picture too
// large); the picture is then null.
LXLIB_EXPORT TPictureFormat LoadPictureEx(const QVariant &value,
                                          QImage &picture,
                                          const TLoadCustomImageEvent &onLoadCustomImage = {});
// The same for a file; messages name the file.
LXLIB_EXPORT TPictureFormat LoadPictureFile(const QString &fileName, QImage &picture);

// The picture encoded in the format (Bitmap, Jpeg or Icon; anything else as JPEG), JPEG at the
// quality given (1 to 100). Raises LxError when it cannot be encoded.
LXLIB_EXPORT QByteArray SavePicture(const QImage &picture,
                                    TPictureFormat format,
                                    int jpegQuality = 75);

// The rectangle in which a picture of this size fits rect with its aspect ratio kept, centred;
// rect itself for an empty picture.
LXLIB_EXPORT QRect Rescale(const QRect &rect, const QSize &picture);
