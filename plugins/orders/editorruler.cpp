/*
 * Draws a paragraph ruler: a scale band and three small marker widgets for the first-line, left
 * and right indents, converting between points and pixels at 4/3 pixels a point. SetIndents stores
 * the indents and places the markers through Place, and a resize places them again. The ruler
 * filters its markers' mouse events. A press starts a drag, moves make the marker follow the
 * cursor, and a release turns the marker's position back into points in Drop and emits
 * IndentsDropped. Drop does not change the stored indents; only a later SetIndents does.
 */
#include "editorruler.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// 96 pixels an inch over 72 points an inch.
constexpr double pixelsPerPoint = 4.0 / 3.0;

// Truncates toward zero: 10 pt gives 13.33, so 13 px; -10 pt gives -13 px.
int pixels(double points)
{
    return int(std::trunc(points * pixelsPerPoint));
}

// Truncates too: 13 px gives 9.75, so 9 pt, which means a round trip can lose a point (10 pt to 13
// px to 9 pt).
int points(double pixels)
{
    return int(std::trunc(pixels / pixelsPerPoint));
}

// A marker: a small shape that points at the scale.
class MarkerShape : public QWidget
{
public:
    MarkerShape(bool pointsDown, QWidget *parent)
        : QWidget(parent)
        , m_down(pointsDown)
    {
        setFixedSize(TEditorRuler::MarkerWidth, 9);
        setCursor(Qt::SizeHorCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(palette().color(QPalette::WindowText));
        p.setBrush(palette().color(QPalette::Button));
        const double w = width() - 1, h = height() - 1;
        QPolygonF shape;
        // The down marker has a flat top and its tip at the bottom centre; the up marker is its
        // mirror image. Sizes are one less than the widget so the outline stays inside it.
        if (m_down)
            shape << QPointF(0, 0) << QPointF(w, 0) << QPointF(w, h / 2) << QPointF(w / 2, h)
                  << QPointF(0, h / 2);
        else
            shape << QPointF(w / 2, 0) << QPointF(w, h / 2) << QPointF(w, h) << QPointF(0, h)
                  << QPointF(0, h / 2);
        p.drawPolygon(shape);
    }

private:
    bool m_down;
};

} // namespace

// The first-line marker sits above the band (band rows 9 to 16) and points down. The other two
// start at row 16 and point up, so their 9-pixel height ends at row 24 inside the 26-pixel ruler.
TEditorRuler::TEditorRuler(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(26);
    m_markers[FirstIndent] = new MarkerShape(true, this);
    m_markers[LeftIndent] = new MarkerShape(false, this);
    m_markers[RightIndent] = new MarkerShape(false, this);
    m_markers[FirstIndent]->move(0, 1);
    m_markers[LeftIndent]->move(0, 26 - 10);
    m_markers[RightIndent]->move(0, 26 - 10);
    for (QWidget *m : m_markers)
        m->installEventFilter(this);
    Place();
}

// During a drag the markers are not moved, so an update cannot pull a marker out from under the
// cursor.
void TEditorRuler::SetIndents(int first, int left, int right)
{
    m_first = first;
    m_left = left;
    m_right = right;
    if (!m_dragging)
        Place();
}

int TEditorRuler::MarkerLeft(Marker marker) const
{
    return m_markers[marker]->x();
}

// The +2 is the band's left edge (6) less half a marker (4), so a marker's centre lies at the band
// edge plus the indent. Example: first 10, left 20, right 0 and width 400 give first x 15, left x
// pixels(30)+2 = 42, and right x 400-6-pixels(6) = 386.
void TEditorRuler::Place()
{
    m_markers[FirstIndent]->move(pixels(m_first) + 2, m_markers[FirstIndent]->y());
    m_markers[LeftIndent]->move(pixels(m_left + m_first) + 2, m_markers[LeftIndent]->y());
    m_markers[RightIndent]->move(width() - 6 - pixels(m_right + 6), m_markers[RightIndent]->y());
}

void TEditorRuler::resizeEvent(QResizeEvent *)
{
    Place();
}

void TEditorRuler::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    // The band is inset 6 pixels on each side; the outline is shrunk by one pixel so its right and
    // bottom edges fall inside the band.
    const QRect band(6, 9, width() - 12, 8);
    p.fillRect(band, palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(band.adjusted(0, 0, -1, -1));
    p.setPen(palette().color(QPalette::WindowText));
    // a tick every quarter centimetre, a longer one every centimetre
    const double perCentimetre = 72 / 2.54 * pixelsPerPoint;
    // 72/2.54 points a centimetre times 4/3 is about 37.8 px, so ticks fall about every 9.45 px
    // from the band edge. Every fourth tick (i % 4 == 0) is 3 px long, the others 1 px, and the
    // loop stops before the band's right edge.
    for (int i = 1; 6 + i * perCentimetre / 4 < width() - 6; ++i) {
        const int x = 6 + int(i * perCentimetre / 4);
        p.drawLine(x, 12, x, i % 4 ? 13 : 15);
    }
}

bool TEditorRuler::eventFilter(QObject *watched, QEvent *event)
{
    // index is 3 for an object that is not a marker; such objects, and everything while read-only,
    // get the default handling. follow maps the global cursor position into ruler coordinates
    // because the event's own position is relative to the marker.
    const int index
            = int(std::find(m_markers.begin(), m_markers.end(), watched) - m_markers.begin());
    if (index >= 3 || m_readOnly)
        return QWidget::eventFilter(watched, event);
    QWidget *marker = m_markers[size_t(index)];
    auto follow = [&](QMouseEvent *e) {
        const int x = mapFromGlobal(e->globalPosition().toPoint()).x();
        marker->move(x - m_dragOffset, marker->y());
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (e->button() != Qt::LeftButton)
            break;
        // The offset is half the marker, so the marker's centre jumps under the cursor on press,
        // wherever it was grabbed. Consuming the event keeps the marker from handling it too.
        m_dragOffset = marker->width() / 2;
        follow(e);
        m_dragging = true;
        return true;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            follow(static_cast<QMouseEvent *>(event));
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            // The drag ends before Drop, so a receiver of IndentsDropped that calls SetIndents
            // gets its markers placed again.
            m_dragging = false;
            Drop(Marker(index));
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TEditorRuler::Drop(Marker marker)
{
    // Each position is the marker's centre (x + offset) less the band start 6, converted to
    // points. Example: the first marker at x 15 gives 13 px, so 9 pt.
    int first = m_first, left = m_left, right = m_right;
    const int leftMarker = m_markers[LeftIndent]->x();
    switch (marker) {
    case FirstIndent:
        // Example: the first marker dropped at x 40 gives points(38) = 28; the left marker still
        // at x 42 gives points(40) = 30, so left becomes 2.
        first = points(m_markers[FirstIndent]->x() + m_dragOffset - 6);
        // the left marker keeps its place: the left indent is taken from the new first line
        left = points(leftMarker + m_dragOffset - 6) - first;
        break;
    case LeftIndent:
        left = points(leftMarker + m_dragOffset - 6) - first;
        break;
    case RightIndent:
        // Example: width 400 and x 386 give 400-386+4-2 = 16 px, so 12 pt, less 12, which is 0.
        // This matches Place for a right indent of 0.
        right = points(width() - m_markers[RightIndent]->x() + m_dragOffset - 2) - 12;
        break;
    }
    emit IndentsDropped(first, left, right);
}
