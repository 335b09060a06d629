/*
 * Tree widget that lets items be dragged and dropped but leaves the decision and the work to the
 * owner's CanDrop and Drop callbacks. Drag moves are accepted only when CanDrop approves the item
 * under the pointer and the indicator position. A drop never moves items itself.
 */
#include "orderstree.h"

#include <QDragMoveEvent>
#include <QDropEvent>

TOrdersTree::TOrdersTree(QWidget *parent)
    : QTreeWidget(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
}

// Maps Qt's indicator to the three positions the callbacks know; OnItem and OnViewport both become
// On, so a drop on empty space arrives as On with a null target.
TOrdersTree::Position TOrdersTree::position() const
{
    switch (dropIndicatorPosition()) {
    case QAbstractItemView::AboveItem:
        return Position::Above;
    case QAbstractItemView::BelowItem:
        return Position::Below;
    default:
        return Position::On;
    }
}

void TOrdersTree::dragEnterEvent(QDragEnterEvent *event)
{
    QTreeWidget::dragEnterEvent(event);
    // Accepted from any source, so that dragMoveEvent is reached and CanDrop judges each position.
    event->accept();
}

void TOrdersTree::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeWidget::dragMoveEvent(event);
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    if (CanDrop && CanDrop(qobject_cast<QWidget *>(event->source()), target, position()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TOrdersTree::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    const Position where = position();
    QWidget *source = qobject_cast<QWidget *>(event->source());
    // The window rebuilds the tree itself; the view must not move any item.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // The base dropEvent is not called, so the view's drag state and the drawn indicator are
    // cleared here.
    setState(QAbstractItemView::NoState);
    viewport()->update();
    // CanDrop is asked again at the drop's own position before Drop runs; with either callback
    // unset the drop does nothing.
    if (CanDrop && Drop && CanDrop(source, target, where))
        Drop(source, target, where);
}
