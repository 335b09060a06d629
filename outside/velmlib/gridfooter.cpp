/*
 * Draws a footer row under a table view with one framed cell per shown column and bold,
 * right-aligned text from the Text callback. Cells are placed from the horizontal header on every
 * paint, so they follow column widths, moves and horizontal scrolling.
 */
#include "gridfooter.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>

TGridFooter::TGridFooter(QTableView *grid, QWidget *parent)
    : QWidget(parent)
    , m_grid(grid)
{
    QHeaderView *header = grid->horizontalHeader();
    // Positions are worked out again on each paint, so any header geometry change or scroll only
    // needs a repaint.
    const auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, this, repaint);
    connect(header, &QHeaderView::sectionMoved, this, repaint);
    connect(header, &QHeaderView::geometriesChanged, this, repaint);
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QSize TGridFooter::sizeHint() const
{
    return {100, fontMetrics().height() + 8};
}

void TGridFooter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    QHeaderView *header = m_grid->horizontalHeader();
    // The grid's cells start after its frame and its vertical header.
    const int origin = mapFrom(window(), m_grid->viewport()->mapTo(window(), QPoint(0, 0))).x();
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    for (int visual = 0; visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        // sectionViewportPosition already includes the scroll offset, so a column scrolled off to
        // the left gets a position before origin. Below, a cell that ends before origin is
        // skipped.
        const QRect cell(origin + header->sectionViewportPosition(column),
                         0,
                         header->sectionSize(column),
                         height() - 1);
        if (cell.right() < origin)
            continue;
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(cell);
        // With no Text callback set, every cell is drawn empty but still framed.
        const QString text = Text ? Text(column) : QString();
        if (!text.isEmpty()) {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }
}
