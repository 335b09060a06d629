/*
 * A read-only photo cell. LoadValue decodes the card's value with LoadPictureEx into a pixmap
 * scaled to PictureSize; if decoding throws, it keeps and logs the error's message instead. Paint
 * right-aligns the pixmap within the cell less a one-pixel margin. Without a picture, Paint draws
 * an outlined box holding the message or the "no photo" text. The column is the field's own name,
 * and SetReadOnly ignores its argument.
 */
#include "inplimagefield.h"

#include "dossier.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/uedbr.h>
#include <velmlib/lxfield.h>

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

TInplImageField::TInplImageField(TDossier &card, const TLxField &field, QWidget *tree)
    : TBaseField(card, field, tree)
{
    SetReadOnly(true);
}

QString TInplImageField::Column() const
{
    return Field().GetName();
}

void TInplImageField::SetReadOnly(bool)
{
    TBaseField::SetReadOnly(true);
}

QSize TInplImageField::PictureSize()
{
    // The photo box's size on an 8-point font of 13 pixels' line height, scaled to this one.
    const double scale = qMax(1.0, QFontMetrics(QApplication::font()).height() / 13.0);
    return QSize(qRound(112 * scale), qRound(140 * scale));
}

void TInplImageField::LoadValue()
{
    m_picture = QPixmap();
    m_message.clear();
    QImage image;
    try {
        LoadPictureEx(Card().Value(Column()), image);
    } catch (const LxError &error) {
        // The card goes on without the picture; the cell says why.
        m_message = error.message();
        Log(QStringLiteral("%1 %2: %3").arg(Column(), Card().StudentId().toString(), m_message),
            elWarning);
    }
    if (!image.isNull())
        m_picture = QPixmap::fromImage(
                image.scaled(PictureSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    TBaseField::LoadValue();
}

// Nothing to place, because this cell shows no control.
void TInplImageField::SetBounds(const QRect &) {}

void TInplImageField::Paint(QPainter &painter, const QRect &cell) const
{
    const QRect area = cell.adjusted(0, 1, -1, -1);
    if (m_picture.isNull()) {
        // An empty frame of the photo's size says where the photo goes.
        const QSize box = PictureSize().boundedTo(area.size());
        // right() + 1 - width puts the box flush with the area's right edge, and boundedTo keeps
        // it inside a smaller cell.
        const QRect frame(area.right() - box.width() + 1, area.top(), box.width(), box.height());
        painter.save();
        painter.setPen(QColor(0xA0, 0xA0, 0xA0));
        painter.drawRect(frame.adjusted(0, 0, -1, -1));
        painter.drawText(frame.adjusted(2, 2, -2, -2),
                         Qt::AlignCenter | Qt::TextWordWrap,
                         m_message.isEmpty() ? LxTr("Нет фотографии") : m_message);
        painter.restore();
        return;
    }
    const QSize size = m_picture.size().boundedTo(area.size());
    const QRect target(area.right() - size.width() + 1, area.top(), size.width(), size.height());
    painter.drawPixmap(target, m_picture);
}
