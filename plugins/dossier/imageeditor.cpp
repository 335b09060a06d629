/*
 * Holds the photo being edited and the geometry tying it to a fixed-size frame. The zoom is either
 * the zoom bar's position divided by 100 or the value Fit computes. The displayed control is the
 * picture scaled by the zoom and capped at MaxControlSide, and the frame's position in control
 * pixels maps back to a crop rectangle in picture pixels. The crop is taken from the picture,
 * padded with white wherever the frame leaves it, and JPEG-encoded at m_quality for the size
 * display and the field's result. Each load replaces the picture and fits it.
 */
#include "imageeditor.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/uedbr.h>

#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <cfenv>
#include <cmath>

// Forces round-half-to-even whatever the current mode is, so 2.5 gives 2 and 3.5 gives 4, then
// restores the caller's mode.
int TImageEditor::Rnd(double x)
{
    // nearbyint rounds in the current mode, which is to-nearest-even unless someone changed it.
    const int mode = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    std::fesetround(mode);
    return int(r);
}

void TImageEditor::SetPicture(const QImage &picture)
{
    // Converting to RGB32 makes each pixel four bytes, which the pointer arithmetic in CropView
    // relies on.
    m_picture = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_RGB32);
}

void TImageEditor::SetZoomBar(int position)
{
    m_zoomBar = qBound(MinZoomBar, position, MaxZoomBar);
    m_zoom = m_zoomBar / 100.0;
}

void TImageEditor::Fit()
{
    if (Empty())
        return;
    // The larger ratio makes the picture cover the frame both ways. For a picture twice the
    // frame's height and three times its width, the zoom is 1/2: the height fits exactly and the
    // width overflows.
    const double zoom = qMax(double(FrameHeight) / m_picture.height(),
                             double(FrameWidth) / m_picture.width());
    m_zoom = zoom;
    // The exact fitted zoom is kept while the rounded bar position matches the bar. A bar that
    // moves, including one clamped to its range, resets the zoom to bar / 100 through SetZoomBar.
    const int bar = qBound(MinZoomBar, Rnd(zoom * 100), MaxZoomBar);
    // Only a bar that moves sets the zoom from its position.
    if (bar != m_zoomBar)
        SetZoomBar(bar);
}

QSize TImageEditor::ControlSize() const
{
    if (Empty())
        return QSize(0, 0);
    return QSize(qMin(MaxControlSide, Rnd(m_picture.width() * m_zoom)),
                 qMin(MaxControlSide, Rnd(m_picture.height() * m_zoom)));
}

QRect TImageEditor::VisiblePart() const
{
    if (Empty())
        return {};
    // A control cut at the limit shows the picture's top-left part at the zoom, so that the
    // frame and the crop keep meaning the same pixels.
    const QSize control = ControlSize();
    // The capped control divided by the zoom gives the picture pixels on view, limited to the
    // picture's own size.
    return QRect(0,
                 0,
                 qMin(m_picture.width(), Rnd(control.width() / m_zoom)),
                 qMin(m_picture.height(), Rnd(control.height() / m_zoom)));
}

QRect TImageEditor::CropRect() const
{
    // Control pixels are divided by the zoom: at zoom 0.5, a frame at (10, 20) crops from picture
    // pixel (20, 40) and covers twice the frame's size.
    return QRect(Rnd(m_framePos.x() / m_zoom),
                 Rnd(m_framePos.y() / m_zoom),
                 Rnd(FrameWidth / m_zoom),
                 Rnd(FrameHeight / m_zoom));
}

QImage TImageEditor::Crop() const
{
    if (Empty())
        return {};
    const QRect source = CropRect();
    if (m_picture.rect().contains(source))
        return m_picture.copy(source);
    // A frame reaching past the picture gives a white image with the overlap drawn at its offset;
    // if that image cannot be allocated, the result is empty.
    QImage crop(source.size(), QImage::Format_RGB32);
    if (crop.isNull())
        return {};
    crop.fill(Qt::white);
    const QRect inside = source.intersected(m_picture.rect());
    if (!inside.isEmpty()) {
        QPainter painter(&crop);
        painter.drawImage(inside.topLeft() - source.topLeft(), m_picture, inside);
    }
    return crop;
}

QImage TImageEditor::CropView() const
{
    if (Empty())
        return {};
    // A frame inside the picture is read straight from the picture's memory: copying a crop
    // of several megapixels first would cost a third of its encoding again.
    const QRect source = CropRect();
    if (!m_picture.rect().contains(source))
        return Crop();
    // The view shares m_picture's memory and stride without copying, so it is valid only while the
    // picture is unchanged; each pixel is 4 bytes after the RGB32 conversion.
    return QImage(m_picture.constBits() + qsizetype(source.top()) * m_picture.bytesPerLine()
                          + qsizetype(source.left()) * 4,
                  source.width(),
                  source.height(),
                  m_picture.bytesPerLine(),
                  m_picture.format());
}

QByteArray TImageEditor::CompressedCrop() const
{
    const QImage crop = CropView();
    return crop.isNull() ? QByteArray() : SavePicture(crop, TPictureFormat::Jpeg, m_quality);
}

QString TImageEditor::SizeText(qsizetype bytes) const
{
    return LxTr("Размер: %1 байт").arg(bytes);
}

QString TImageEditor::ResolutionText() const
{
    return LxTr("Разрешение: %1x%2").arg(Rnd(FrameWidth / m_zoom)).arg(Rnd(FrameHeight / m_zoom));
}

void TImageEditor::LoadFromField(const QVariant &value)
{
    // The old picture is cleared first, so the editor is left empty if LoadPictureEx throws.
    m_picture = QImage();
    QImage picture;
    LoadPictureEx(value, picture);
    SetPicture(picture);
    Fit();
}

void TImageEditor::LoadFromFile(const QString &fileName)
{
    QImage picture;
    LoadPictureFile(fileName, picture);
    m_fileName = fileName;
    SetPicture(picture);
    // A new file puts the frame back at the origin; a load from the field keeps the frame's
    // position.
    m_framePos = QPoint(0, 0);
    Fit();
}

void TImageEditor::SaveToFile(const QString &fileName) const
{
    if (Empty())
        return;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const bool jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    // A .jpg or .jpeg name saves the compressed crop; any other suffix saves the whole picture as
    // a bitmap, not the crop.
    const QByteArray data
            = jpeg ? CompressedCrop() : SavePicture(m_picture, TPictureFormat::Bitmap);
    QFile file(fileName);
    // A failed open, a short write or a failed flush raises LxError with the file's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush())
        throw LxError(
                LxTr("Не удалось записать файл \"%1\": %2").arg(fileName, file.errorString()));
}

QVariant TImageEditor::Result() const
{
    // An empty editor gives a null QVariant rather than an empty byte array.
    return Empty() ? QVariant() : QVariant(CompressedCrop());
}
