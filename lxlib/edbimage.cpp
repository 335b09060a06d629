/*
 * Shows and edits the picture held in a blob field reached through a TBlobFieldLink. LoadPicture
 * decodes the field's value with LoadPictureEx into m_picture and m_format, and m_loaded stops it
 * from decoding again until RecordChanged clears the state. Clipboard edits go through setPicture,
 * which sets m_modified, and UpdateRecord then encodes them with SavePicture in the kept format.
 * paintEvent picks one of three states from these flags: a bracketed label before loading, the
 * failure message, or the picture drawn by PaintPicture.
 */
#include "edbimage.h"

#include "blobfieldlink.h"
#include "lxerror.h"
#include "lxnls.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionFrame>

// Strong focus lets a click or Tab give the control the keyboard, which the clipboard keys need;
// paintEvent fills the background itself.
TEDBImage::TEDBImage(QWidget *parent)
    : QWidget(parent)
{
    resize(105, 105);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
}

// RecordChanged drops what the previous link showed; with a null link an empty QVariant is then
// decoded.
void TEDBImage::SetDataLink(TBlobFieldLink *link)
{
    m_link = link;
    RecordChanged();
}

// Turning the option on loads at once; turning it off keeps a picture already loaded.
void TEDBImage::SetAutoDisplay(bool autoDisplay)
{
    if (m_autoDisplay == autoDisplay)
        return;
    m_autoDisplay = autoDisplay;
    if (autoDisplay)
        LoadPicture();
}

void TEDBImage::SetBorderStyle(bool single)
{
    m_border = single;
    update();
}

void TEDBImage::SetCenter(bool center)
{
    m_center = center;
    update();
}

void TEDBImage::SetShrinkToFit(bool shrink)
{
    m_shrinkToFit = shrink;
    update();
}

void TEDBImage::SetZoomToFit(bool zoom)
{
    m_zoomToFit = zoom;
    update();
}

// On an LxError the picture is emptied but m_loaded is still set, so paintEvent shows the message,
// and the data are not decoded again until RecordChanged.
void TEDBImage::LoadPicture()
{
    if (m_loaded)
        return;
    m_message.clear();
    m_modified = false;
    QImage picture;
    TPictureFormat format = TPictureFormat::None;
    try {
        format = LoadPictureEx(m_link ? m_link->Value() : QVariant(), picture, OnLoadCustomImage);
    } catch (const LxError &error) {
        picture = QImage();
        format = TPictureFormat::None;
        m_message = error.message();
    }
    m_picture = picture;
    m_format = format;
    m_loaded = true;
    update();
    if (!m_message.isEmpty())
        emit LoadFailed(m_message);
}

// An unwritten edit is dropped here, so the owner must call UpdateRecord before the record moves.
void TEDBImage::RecordChanged()
{
    m_picture = QImage();
    m_format = TPictureFormat::None;
    m_loaded = false;
    m_modified = false;
    m_message.clear();
    if (m_autoDisplay)
        LoadPicture();
    update();
}

// m_modified is cleared before encoding, so a failed encoding ends the pending edit too; an empty
// picture, as a cut leaves, is written as a null value.
void TEDBImage::UpdateRecord()
{
    if (!m_modified || !m_link)
        return;
    m_modified = false;
    if (m_picture.isNull()) {
        m_link->SetValue(QVariant());
        return;
    }
    QByteArray data;
    try {
        data = SavePicture(m_picture, m_format);
    } catch (const LxError &) {
        m_link->SetValue(QVariant());
        return;
    }
    m_link->SetValue(data);
}

bool TEDBImage::canEdit() const
{
    return m_link && !m_readOnly && m_link->CanModify();
}

// The field is not written here; each caller in this file calls UpdateRecord right after.
void TEDBImage::setPicture(const QImage &picture, TPictureFormat format)
{
    m_picture = picture;
    m_format = format;
    m_loaded = true;
    m_modified = true;
    m_message.clear();
    update();
    emit PictureChanged();
}

void TEDBImage::CopyToClipboard()
{
    if (!m_picture.isNull())
        QApplication::clipboard()->setImage(m_picture);
}

// The picture is copied before it is cleared, and UpdateRecord then writes a null value because
// the picture is empty.
void TEDBImage::CutToClipboard()
{
    if (!canEdit())
        return;
    CopyToClipboard();
    setPicture(QImage(), TPictureFormat::None);
    UpdateRecord();
}

void TEDBImage::PasteFromClipboard()
{
    if (!canEdit())
        return;
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime || !mime->hasImage())
        return;
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    if (image.isNull())
        return;
    // A pasted picture is kept as a bitmap unless the field held a JPEG.
    setPicture(image,
               m_format == TPictureFormat::Jpeg ? TPictureFormat::Jpeg : TPictureFormat::Bitmap);
    UpdateRecord();
}

// The file is decoded before SetValue, so a file that is not a picture throws with the field
// untouched; the raw bytes are stored, so m_modified stays false.
void TEDBImage::LoadFromFile(const QString &fileName)
{
    if (!m_link)
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(LxTr("Не удалось открыть файл \"%1\": %2").arg(fileName, file.errorString()));
    const QByteArray data = file.readAll();
    QImage picture;
    TPictureFormat format;
    try {
        format = LoadPictureEx(data, picture, OnLoadCustomImage);
    } catch (const LxError &error) {
        throw LxError(QStringLiteral("%1\n%2").arg(fileName, error.message()));
    }
    m_link->SetValue(data);
    m_picture = picture;
    m_format = format;
    m_loaded = true;
    m_modified = false;
    m_message.clear();
    update();
    emit PictureChanged();
}

// An unchanged picture is saved as the field's own bytes, a changed one encoded again in m_format;
// a short write counts as a failure.
void TEDBImage::SaveToFile(const QString &fileName) const
{
    if (!m_loaded || !m_link || m_picture.isNull())
        return;
    const QByteArray data
            = m_modified ? SavePicture(m_picture, m_format) : m_link->Value().toByteArray();
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        throw LxError(
                LxTr("Не удалось записать файл \"%1\": %2").arg(fileName, file.errorString()));
}

// Example: a 200x50 picture in a 100x100 area is both larger (200 > 100) and smaller (50 < 100),
// so either fit option rescales it; with neither and center set, a centred 200x50 rectangle is
// drawn and the clip cuts its sides.
void TEDBImage::PaintPicture(QPainter &painter,
                             const QRect &area,
                             const QImage &picture,
                             bool center,
                             bool shrinkToFit,
                             bool zoomToFit)
{
    if (picture.isNull())
        return;
    const QSize size = picture.size();
    const bool larger = size.width() > area.width() || size.height() > area.height();
    const bool smaller = size.width() < area.width() || size.height() < area.height();
    QRect target;
    if ((shrinkToFit && larger) || (zoomToFit && smaller)) {
        target = Rescale(area, size);
    } else if (center) {
        target = QRect(QPoint(), size);
        target.moveCenter(area.center());
    } else {
        target = QRect(area.topLeft(), size);
    }
    // save and restore keep the clip and render hint out of the caller's painter.
    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture);
    painter.restore();
}

void TEDBImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QRect area = rect();
    painter.fillRect(area, palette().base());
    if (m_border) {
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.rect = area;
        frame.lineWidth = 1;
        frame.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
        area.adjust(2, 2, -2, -2);
    }
    if (!m_loaded) {
        const QString label = m_link ? m_link->DisplayLabel() : objectName();
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("(%1)").arg(label));
    } else if (!m_message.isEmpty()) {
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
        painter.drawText(
                area.adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap, m_message);
    } else {
        PaintPicture(painter, area, m_picture, m_center, m_shrinkToFit, m_zoomToFit);
    }
    if (hasFocus()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// Only Ctrl and Shift are compared, so Ctrl+Alt+C still copies, while Ctrl+Shift+C matches no case
// and goes on to QWidget.
void TEDBImage::keyPressEvent(QKeyEvent *event)
{
    const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    const int key = event->key();
    if ((mods == Qt::ControlModifier && key == Qt::Key_C)
        || (mods == Qt::ControlModifier && key == Qt::Key_Insert))
        CopyToClipboard();
    else if ((mods == Qt::ControlModifier && key == Qt::Key_V)
             || (mods == Qt::ShiftModifier && key == Qt::Key_Insert))
        PasteFromClipboard();
    else if ((mods == Qt::ControlModifier && key == Qt::Key_X)
             || (mods == Qt::ShiftModifier && key == Qt::Key_Delete))
        CutToClipboard();
    else
        QWidget::keyPressEvent(event);
}

void TEDBImage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(event);
}

// LoadPicture returns at once when a picture is loaded, so this matters only while nothing is, as
// with AutoDisplay off.
void TEDBImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    LoadPicture();
    QWidget::mouseDoubleClickEvent(event);
}
