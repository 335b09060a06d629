/*
 * Draws and measures the stage list: every change of content goes through contentChanged, which
 * recalculates the size when AutoSize or WordWrap asks for it and then repaints. drawStages runs
 * in two modes with one code path, measuring (null painter) to fill m_bottoms and the enclosing
 * rectangle, and painting, which places each stage at the bottoms that measurement recorded.
 * calculateSize turns the measured rectangle into the widget's geometry and guards itself against
 * the resize it causes.
 */
#include "stages.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

TCustomStages::TCustomStages(QWidget *parent)
    : QWidget(parent)
{
    // All three state colours start as the palette's window text colour.
    const QColor text = palette().color(QPalette::WindowText);
    for (QColor &color : m_colors)
        color = text;
    resize(65, 17);
    // Sets the picture offset from the font before any measuring happens.
    fontChanged();
}

void TCustomStages::SetItems(const QStringList &items)
{
    m_items = items;
    contentChanged();
}

void TCustomStages::SetRunningIndex(int index)
{
    if (index == m_runningIndex)
        return;
    m_runningIndex = index;
    contentChanged();
}

void TCustomStages::Reset()
{
    m_runningIndex = -1;
    contentChanged();
}

void TCustomStages::SetInterspace(int pixels)
{
    // Negative gaps are clamped to 0.
    pixels = std::max(pixels, 0);
    if (pixels == m_interspace)
        return;
    m_interspace = pixels;
    contentChanged();
}

void TCustomStages::SetSpacing(int pixels)
{
    pixels = std::max(pixels, 0);
    if (pixels == m_spacing)
        return;
    m_spacing = pixels;
    contentChanged();
}

void TCustomStages::setColor(TStage state, const QColor &color)
{
    if (m_colors[state] == color)
        return;
    m_colors[state] = color;
    update();
}

void TCustomStages::SetAutoSize(bool on)
{
    if (on == m_autoSize)
        return;
    m_autoSize = on;
    calculateSize();
}

void TCustomStages::SetWordWrap(bool on)
{
    if (on == m_wordWrap)
        return;
    m_wordWrap = on;
    contentChanged();
}

void TCustomStages::SetAlignment(Qt::Alignment alignment)
{
    // Only the horizontal bits are kept; textFlags always adds AlignTop.
    alignment &= Qt::AlignHorizontal_Mask;
    if (alignment == m_alignment)
        return;
    m_alignment = alignment;
    update();
}

void TCustomStages::SetTransparent(bool on)
{
    if (on == m_transparent)
        return;
    m_transparent = on;
    update();
}

TStage TCustomStages::StageState(int index) const
{
    // E.g. running index 2: stages 0 and 1 are completed, 2 runs, the rest wait; an index of -1
    // makes every stage wait.
    if (index > m_runningIndex)
        return stgWaiting;
    return index == m_runningIndex ? stgRunning : stgCompleted;
}

QSize TCustomStages::sizeHint() const
{
    // The hint is the size calculateSize last set, so layouts keep it.
    return size();
}

void TCustomStages::contentChanged()
{
    if (m_autoSize || m_wordWrap)
        calculateSize();
    update();
}

int TCustomStages::textFlags() const
{
    int flags = Qt::TextExpandTabs | int(m_alignment) | Qt::AlignTop;
    if (m_wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

void TCustomStages::fontChanged()
{
    const QFontMetrics metrics(font());
    // Centres the picture on the first text line, e.g. a font height of 20 gives (20 - 16) / 2 =
    // 2.
    m_pictureOffset = (metrics.height() - PictureSize) / 2;
}

void TCustomStages::calculateSize()
{
    // setGeometry below raises resizeEvent, which would otherwise call back into this method.
    if (m_calculating)
        return;
    m_calculating = true;
    const QRect measured = drawStages(nullptr, rect());
    if (m_autoSize || m_wordWrap) {
        QRect geometry = this->geometry();
        // Wrapped texts follow the width they are given.
        const int width = m_autoSize && !m_wordWrap ? measured.right() + 1 : geometry.width();
        const bool rightEdgeStays = (m_alignment & Qt::AlignRight) != 0;
        if (rightEdgeStays)
            geometry.setLeft(geometry.left() - (width - geometry.width()));
        else
            geometry.setWidth(width);
        geometry.setHeight(std::max(measured.bottom() + 1, 0));
        setGeometry(geometry);
        updateGeometry();
    }
    m_calculating = false;
}

QRect TCustomStages::drawStages(QPainter *painter, const QRect &start)
{
    const bool measuring = painter == nullptr;
    if (measuring)
        m_bottoms.assign(m_items.size(), 0);
    // Without AutoSize the control keeps its size.
    QRect result = m_autoSize ? QRect(start.topLeft(), QSize(0, 0)) : start;
    int top = start.top();
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect stage(start.left(), top, start.width(), start.height());
        const QRect drawn = drawStage(painter, i, stage, StageState(i));
        if (measuring) {
            m_bottoms[i] = drawn.bottom() + 1;
            if (m_autoSize)
                result = result.united(drawn);
        }
        // Painting reuses the measured bottoms, so a stage drawn in regular weight keeps the line
        // height it was measured with in bold.
        const int bottom = size_t(i) < m_bottoms.size() ? m_bottoms[i] : drawn.bottom() + 1;
        top = bottom + m_interspace;
    }
    if (measuring && m_autoSize)
        result.setBottom(m_items.isEmpty() ? start.top() - 1 : top - 1);
    return result;
}

QRect TCustomStages::drawStage(QPainter *painter, int index, const QRect &rect, TStage state)
{
    const bool measuring = painter == nullptr;
    QRect textRect = rect;
    // Text starts after the picture and the spacing, 16 + 4 = 20 pixels by default.
    textRect.setLeft(rect.left() + PictureSize + m_spacing);

    QFont stageFont = font();
    stageFont.setBold(measuring || state == stgRunning);
    const QFontMetrics metrics(stageFont);

    QString text = m_items.at(index);
    if (measuring && text.isEmpty())
        text = QStringLiteral(" ");

    // Without wrapping a text takes its natural width, which AutoSize follows.
    QRect bounds
            = m_wordWrap ? textRect : QRect(textRect.topLeft(), QSize(1 << 20, textRect.height()));
    const QRect needed
            = metrics.boundingRect(bounds, textFlags() & ~int(Qt::AlignHorizontal_Mask), text);
    if (!m_wordWrap)
        textRect.setWidth(needed.width());
    textRect.setHeight(needed.height());

    const bool enabled = isEnabled();
    if (!measuring) {
        // The text area spans the control when painting, so alignment has room to act.
        QRect paintRect(rect.left() + PictureSize + m_spacing,
                        rect.top(),
                        std::max(rect.width() - PictureSize - m_spacing, 0),
                        needed.height());
        painter->drawPixmap(QPoint(rect.left(), rect.top() + m_pictureOffset), StatePicture(state));
        painter->setFont(stageFont);
        if (!enabled) {
            // A disabled stage is drawn twice: light offset by one pixel, then dark on top.
            painter->setPen(palette().color(QPalette::Light));
            painter->drawText(paintRect.translated(1, 1), textFlags(), text);
            painter->setPen(palette().color(QPalette::Dark));
        } else {
            painter->setPen(m_colors[state]);
        }
        painter->drawText(paintRect, textFlags(), text);
    }
    QRect result = textRect;
    result.setLeft(rect.left());
    if (!enabled)
        result.adjust(0, 0, 1, 1);
    return result;
}

QPixmap TCustomStages::StatePicture(TStage state) const
{
    const qreal ratio = devicePixelRatioF();
    // The pixmap holds device pixels but is painted in logical units: a ratio of 2 gives 32 by 32
    // pixels for a 16-unit picture.
    QPixmap pixmap(QSize(PictureSize, PictureSize) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1.5 inset keeps the 1.5-wide outline of the waiting circle inside the pixmap.
    const QRectF box(1.5, 1.5, PictureSize - 3, PictureSize - 3);
    switch (state) {
    case stgWaiting:
        painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(box);
        break;
    case stgRunning: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x1e, 0x64, 0xc8));
        painter.drawEllipse(box);
        QPainterPath arrow;
        arrow.moveTo(6.0, 4.5);
        arrow.lineTo(11.5, 8.0);
        arrow.lineTo(6.0, 11.5);
        arrow.closeSubpath();
        painter.setBrush(Qt::white);
        painter.drawPath(arrow);
        break;
    }
    case stgCompleted: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2e, 0x8b, 0x3e));
        painter.drawEllipse(box);
        QPen tick(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(tick);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(
                QPolygonF({QPointF(4.5, 8.2), QPointF(7.0, 10.7), QPointF(11.5, 5.5)}));
        break;
    }
    }
    return pixmap;
}

void TCustomStages::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!m_transparent)
        painter.fillRect(rect(), palette().color(backgroundRole()));
    // Bottoms are stale when the items changed without a measurement, which happens when neither
    // AutoSize nor WordWrap is on.
    if (m_bottoms.size() != size_t(m_items.size()))
        drawStages(nullptr, rect());
    drawStages(&painter, rect());
}

void TCustomStages::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        // The picture offset is updated before remeasuring so the new size uses it.
        fontChanged();
        contentChanged();
        break;
    case QEvent::EnabledChange:
    case QEvent::LayoutDirectionChange:
        contentChanged();
        break;
    default:
        break;
    }
}

void TCustomStages::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    emit MouseEnter();
}

void TCustomStages::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit MouseLeave();
}

void TCustomStages::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Wrapped texts take another height at another width.
    if (m_wordWrap && !m_calculating)
        calculateSize();
}
