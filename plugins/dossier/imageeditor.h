#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariant>

// The photo editor without its widgets: the working picture, the zoom (display pixels per
// picture pixel) with its bar, the fixed 140 by 175 frame over the displayed picture, the JPEG
// quality, and what the frame cuts out of the picture. The stored photo is always the JPEG of
// that cut.
class TImageEditor
{
public:
    static constexpr int FrameWidth = 140;
    static constexpr int FrameHeight = 175;
    // The image control never grows beyond this many display pixels in either direction.
    static constexpr int MaxControlSide = 2048;
    static constexpr int MinZoomBar = 5;
    static constexpr int MaxZoomBar = 110;

    // Rounds to the nearest integer, halves to the even neighbour.
    static int Rnd(double x);

    const QImage &Picture() const { return m_picture; }
    bool Empty() const { return m_picture.isNull(); }
    // Replaces the picture (a scan): the zoom stays, the frame stays where it was.
    void SetPicture(const QImage &picture);

    double Zoom() const { return m_zoom; }
    int ZoomBar() const { return m_zoomBar; }
    // The user moved the zoom bar (limited to 5 to 110): zoom = position / 100.
    void SetZoomBar(int position);
    // The zoom at which the frame spans the picture in one direction, through the bar.
    void Fit();

    int Quality() const { return m_quality; }
    void SetQuality(int quality) { m_quality = qBound(1, quality, 100); }

    QRect Frame() const { return QRect(m_framePos, QSize(FrameWidth, FrameHeight)); }
    void SetFramePos(const QPoint &pos) { m_framePos = pos; }

    // The image control's size at the current zoom (limited to 2048 each way), and the part of
    // the picture it shows (all of it unless the limit cut it).
    QSize ControlSize() const;
    QRect VisiblePart() const;

    // The framed part in picture pixels; outside the picture it is white.
    QRect CropRect() const;
    QImage Crop() const;
    // The same pixels without a copy while the frame lies inside the picture; valid until the
    // picture changes.
    QImage CropView() const;
    // The crop as JPEG at the current quality; empty for an empty picture.
    QByteArray CompressedCrop() const;
    // "Размер: %d байт" and "Разрешение: %dx%d" as the status bar shows them.
    QString SizeText(qsizetype bytes) const;
    QString ResolutionText() const;

    // The card's PHOTO value. Raises LxError, leaving the picture empty, when the data are no
    // picture the editor can show.
    void LoadFromField(const QVariant &value);
    // A picture file (JPEG or BMP, recognised by its content). The frame goes to (0, 0) and the
    // picture is fitted. LxError naming the file when it cannot be read; the picture stays.
    void LoadFromFile(const QString &fileName);
    QString FileName() const { return m_fileName; }
    // ".jpg" or ".jpeg" (any case): the crop as JPEG at the current quality; anything else: the
    // whole picture as a bitmap. LxError naming the file when it cannot be written.
    void SaveToFile(const QString &fileName) const;
    void Clear() { m_picture = QImage(); }

    // What "Сохранить и закрыть" writes into PHOTO: the crop's JPEG, null for no picture.
    QVariant Result() const;

private:
    QImage m_picture;
    double m_zoom = 1.0;
    int m_zoomBar = 100;
    int m_quality = 50;
    QPoint m_framePos{0, 0};
    QString m_fileName;
};
