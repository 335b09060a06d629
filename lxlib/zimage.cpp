/*
 * A widget that stretches a QImage over its area, with an optional zoom window into the picture, a
 * dashed red selection frame the user can drag, and bottom and right border strips whose grey bars
 * show the zoomed part. mousePressEvent picks a mode (moving the frame, a zoom band, panning or
 * none), and the move and release events act on that mode until the button is released. m_zoom,
 * where empty means the whole picture, is shared by painting, panning and toBitmap; a scaled
 * pixmap is kept until the window or the size changes.
 */
#include "zimage.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

TZImage::TZImage(QWidget *parent)
    : QWidget(parent)
{
    resize(100, 100);
    // Mouse tracking lets mouseMoveEvent switch the cursor over the frame while no button is held.
    setMouseTracking(true);
    // The attribute is possible because paintEvent first fills the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TZImage::SetBitmap(const QImage &bitmap)
{
    // A new picture resets the zoom and drops the cached pixmap.
    m_bitmap = bitmap;
    m_zoom = QRect();
    m_cache = QPixmap();
    update();
}

void TZImage::SetShowBorder(bool show)
{
    m_showBorder = show;
    update();
}

void TZImage::SetBorderWidth(int width)
{
    m_borderWidth = qMax(0, width);
    update();
}

void TZImage::SetKeepAspect(bool keep)
{
    m_keepAspect = keep;
    update();
}

QRect TZImage::ZoomWindow() const
{
    return m_zoom.isEmpty() ? m_bitmap.rect() : m_zoom;
}

void TZImage::SetZoomWindow(const QRect &window)
{
    // Clipped to the picture: on a 100x100 picture the window (80,80,50,50) becomes (80,80,20,20),
    // and a window wholly outside becomes empty, which shows the whole picture.
    m_zoom = window.intersected(m_bitmap.rect());
    update();
}

QRect TZImage::DestRect() const
{
    QRect dest = rect();
    // The border strips are taken from the right and bottom edges: a 200x150 widget with width 16
    // draws the picture at 184x134.
    if (m_showBorder)
        dest.adjust(0, 0, -m_borderWidth, -m_borderWidth);
    return dest;
}

void TZImage::DblClick()
{
    m_zoom = QRect();
    update();
}

QRect TZImage::limitFrame(const QRect &frame) const
{
    // The frame stays over the picture as far as it fits.
    const QRect dest = DestRect();
    QRect limited = frame;
    // Right and bottom are fixed before left and top, so a frame larger than the picture area ends
    // at the left and top edges.
    if (limited.right() > dest.right())
        limited.moveRight(dest.right());
    if (limited.bottom() > dest.bottom())
        limited.moveBottom(dest.bottom());
    if (limited.left() < dest.left())
        limited.moveLeft(dest.left());
    if (limited.top() < dest.top())
        limited.moveTop(dest.top());
    return limited;
}

void TZImage::SetSelRect(const QRect &rect)
{
    if (rect == m_sel)
        return;
    // Both the old and the new areas are repainted with a 2-pixel margin for the 2-pixel pen.
    update(m_sel.adjusted(-2, -2, 2, 2));
    m_sel = rect;
    update(m_sel.adjusted(-2, -2, 2, 2));
}

void TZImage::SetSelPos(const QPoint &pos)
{
    SetSelRect(QRect(pos, m_sel.size()));
}

QRect TZImage::aspectWindow(const QRect &dest)
{
    QRect window = ZoomWindow();
    // Aspect is only corrected for an explicit zoom; the whole picture is always stretched to
    // fill.
    if (!m_keepAspect || window.isEmpty() || dest.isEmpty() || m_zoom.isEmpty())
        return window;
    // Widen or heighten the window around its centre to the destination's proportions.
    const double destAspect = double(dest.width()) / dest.height();
    const QPoint centre = window.center();
    // For example, a 200x100 area (aspect 2) turns a 50x50 window into 100x50 around the same
    // centre.
    if (double(window.width()) / window.height() < destAspect)
        window.setWidth(qRound(window.height() * destAspect));
    else
        window.setHeight(qRound(window.width() / destAspect));
    window.moveCenter(centre);
    // Only the left and top edges are pushed back inside the picture, with a beep.
    if (window.left() < 0 || window.top() < 0) {
        QApplication::beep();
        window.moveTo(qMax(0, window.left()), qMax(0, window.top()));
    }
    // The corrected window is stored, so later paints, toBitmap and panning start from it.
    m_zoom = window;
    return window;
}

void TZImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect dest = DestRect();
    painter.fillRect(rect(), palette().window());
    if (!m_bitmap.isNull() && !dest.isEmpty()) {
        const QRect window = aspectWindow(dest);
        if (m_cache.isNull() || m_cacheWindow != window || m_cacheSize != dest.size()) {
            // Stretching a large picture costs more than a frame move may, so the result is
            // kept until the zoom or the size changes.
            m_cache = QPixmap::fromImage(m_bitmap.copy(window).scaled(
                    dest.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            m_cacheWindow = window;
            m_cacheSize = dest.size();
        }
        painter.drawPixmap(dest.topLeft(), m_cache);
        // Each bar is placed by the picture-to-area scale: a 1000-pixel-wide picture in a
        // 500-pixel area with the window at 200, 400 wide, gives a bar at x 100, 200 wide.
        if (m_showBorder && m_borderWidth > 0) {
            const QColor bar(0xC0, 0xC0, 0xC0);
            const QRect bottom(dest.left(), dest.bottom() + 1, dest.width(), m_borderWidth);
            const QRect right(dest.right() + 1, dest.top(), m_borderWidth, dest.height());
            painter.fillRect(bottom, Qt::white);
            painter.fillRect(right, Qt::white);
            const double sx = double(dest.width()) / m_bitmap.width();
            const double sy = double(dest.height()) / m_bitmap.height();
            painter.fillRect(QRectF(dest.left() + window.left() * sx,
                                    bottom.top() + 1,
                                    window.width() * sx,
                                    m_borderWidth - 2),
                             bar);
            painter.fillRect(QRectF(right.left() + 1,
                                    dest.top() + window.top() * sy,
                                    m_borderWidth - 2,
                                    window.height() * sy),
                             bar);
            // This corner square is the spot where mousePressEvent resets the zoom.
            painter.fillRect(QRect(right.left(), bottom.top(), m_borderWidth, m_borderWidth), bar);
        }
    }
    QPen pen(Qt::red, 2, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Inset by 1 so the 2-pixel pen stays inside the selection rectangle; the frame is drawn even
    // without a picture.
    painter.drawRect(m_sel.adjusted(1, 1, -1, -1));
    if (m_mode == Mode::ZoomBand) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = QRect(m_start, m_current).normalized();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

QPointF TZImage::toBitmap(const QPoint &pos) const
{
    const QRect dest = DestRect();
    const QRect window = ZoomWindow();
    // Maps linearly by the window-to-area ratio: with the area 500 wide at x 0 and the window at
    // 200, 400 wide, x 250 maps to 200 + 250 × 0.8 = 400.
    return QPointF(window.left() + double(pos.x() - dest.left()) * window.width() / dest.width(),
                   window.top() + double(pos.y() - dest.top()) * window.height() / dest.height());
}

void TZImage::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_start = m_current = pos;
    const QRect dest = DestRect();
    // The checks go in order: the frame, the corner square, a press outside the picture area or
    // with zoom disabled or no picture, the left button for a zoom band, and any other button for
    // panning.
    if (m_sel.contains(pos)) {
        m_mode = Mode::MovingFrame;
    } else if (m_showBorder
               && QRect(dest.right() + 1, dest.bottom() + 1, m_borderWidth, m_borderWidth)
                          .contains(pos)) {
        DblClick();
    } else if (!dest.contains(pos) || !m_allowZoom || m_bitmap.isNull()) {
        m_mode = Mode::None;
    } else if (event->button() == Qt::LeftButton) {
        m_mode = Mode::ZoomBand;
        // The grab keeps mouse events coming here while the band is dragged outside the widget.
        grabMouse();
    } else {
        m_mode = Mode::Panning;
        setCursor(Qt::ClosedHandCursor);
    }
}

void TZImage::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // The delta is taken from the last handled position; m_current is updated at the end, or in
    // the ZoomBand case before its early return.
    const QPoint delta = pos - m_current;
    switch (m_mode) {
    case Mode::None:
        setCursor(m_sel.contains(pos) ? Qt::OpenHandCursor : Qt::ArrowCursor);
        break;
    case Mode::MovingFrame:
        if (event->buttons() & Qt::LeftButton) {
            const QRect moved = limitFrame(m_sel.translated(delta));
            if (moved != m_sel) {
                // SelMove fires only when the clamped frame actually moved.
                SetSelRect(moved);
                emit SelMove(this);
            }
        }
        break;
    case Mode::ZoomBand:
        m_current = pos;
        update();
        return;
    case Mode::Panning: {
        const QRect dest = DestRect();
        QRect window = ZoomWindow();
        // The drag is converted to picture pixels and subtracted, so the picture follows the
        // cursor: a 400-pixel window over a 500-pixel area turns a 50-pixel drag into 40. The
        // window is then kept within the picture.
        const int dx = qRound(double(delta.x()) * window.width() / dest.width());
        const int dy = qRound(double(delta.y()) * window.height() / dest.height());
        window.translate(-dx, -dy);
        window.moveLeft(qBound(0, window.left(), qMax(0, m_bitmap.width() - window.width())));
        window.moveTop(qBound(0, window.top(), qMax(0, m_bitmap.height() - window.height())));
        m_zoom = window;
        // repaint paints at once instead of waiting for the event loop.
        if (m_forceRepaint)
            repaint();
        else
            update();
        break;
    }
    }
    m_current = pos;
}

void TZImage::mouseReleaseEvent(QMouseEvent *event)
{
    const Mode mode = m_mode;
    // The mode is reset first, so every branch ends the gesture whatever it does.
    m_mode = Mode::None;
    switch (mode) {
    case Mode::MovingFrame:
        emit SelPosChange(this);
        break;
    case Mode::ZoomBand: {
        releaseMouse();
        const QRect dest = DestRect();
        QPoint end = event->position().toPoint();
        end.setX(qBound(dest.left(), end.x(), dest.right()));
        end.setY(qBound(dest.top(), end.y(), dest.bottom()));
        // The end point is clamped to the picture area. A band dragged leftwards resets the zoom,
        // one less than 5 pixels wide is ignored, and its height is not checked.
        if (end.x() < m_start.x()) {
            DblClick();
        } else if (end.x() - m_start.x() >= 5) {
            const QPointF a = toBitmap(m_start), b = toBitmap(end);
            SetZoomWindow(QRectF(a, b).normalized().toRect());
        }
        update();
        break;
    }
    case Mode::Panning:
        unsetCursor();
        break;
    case Mode::None:
        break;
    }
}

void TZImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The zoom is reset only when double-click is enabled, and the event is still passed on to
    // QWidget.
    if (m_dblClkEnable)
        DblClick();
    QWidget::mouseDoubleClickEvent(event);
}

void TZImage::leaveEvent(QEvent *event)
{
    unsetCursor();
    QWidget::leaveEvent(event);
}
