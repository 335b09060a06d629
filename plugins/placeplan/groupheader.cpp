/*
 * Draws a horizontal header in which a run of sections splits in two. The lower half of each
 * grouped section holds its own caption, and the upper half holds its slice of one shared cell
 * spanning all visible sections of the run. SetGroup stores the run and repaints, and sizeHint
 * adds a line of height for the upper row.
 */
#include "groupheader.h"

#include <QPainter>
#include <QStyleOptionHeader>

TGroupHeader::TGroupHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setDefaultAlignment(Qt::AlignCenter);
}

void TGroupHeader::SetGroup(int first, int last, const QString &caption)
{
    m_first = first;
    m_last = last;
    m_caption = caption;
    updateGeometry();
    viewport()->update();
}

bool TGroupHeader::grouped(int logicalIndex) const
{
    return logicalIndex >= m_first && logicalIndex <= m_last;
}

QSize TGroupHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    const int line = fontMetrics().height() + 8;
    // Example: with a font height of 14, line is 22, and a base height of 20 becomes 22 + 22 = 44,
    // so each half fits a line of text.
    size.setHeight(qMax(size.height(), line) + line);
    return size;
}

QRect TGroupHeader::groupRect(int height) const
{
    int left = INT_MAX;
    int right = INT_MIN;
    // Hidden sections are skipped, so the shared cell covers only the columns shown.
    for (int index = m_first; index <= m_last; ++index) {
        if (isSectionHidden(index))
            continue;
        const int x = sectionViewportPosition(index);
        left = qMin(left, x);
        right = qMax(right, x + sectionSize(index));
    }
    // When no section in the run is visible, left stays INT_MAX, above right, and the rectangle is
    // null.
    return left < right ? QRect(left, 0, right - left, height) : QRect();
}

void TGroupHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!grouped(logicalIndex) || m_caption.isEmpty()) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const int upper = rect.height() / 2;
    QRect lower = rect;
    lower.setTop(rect.top() + upper);
    painter->save();
    QHeaderView::paintSection(painter, lower, logicalIndex);
    painter->restore();

    // The shared caption: each section paints its part of the run's cell.
    const QRect band = groupRect(upper);
    if (band.isNull())
        return;
    painter->save();
    // Clipping to this section's upper half means each section paints only its own slice of the
    // shared cell, so the caption appears once across the run.
    painter->setClipRect(QRect(rect.left(), rect.top(), rect.width(), upper));
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = band.translated(0, rect.top());
    option.section = logicalIndex;
    option.text = m_caption;
    option.textAlignment = Qt::AlignCenter;
    option.position = QStyleOptionHeader::OnlyOneSection;
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();
}
