/*
 * Drives keyboard, mouse and focus handling for the card's property tree, so that only field rows'
 * value cells become current and edits start and end under the tree's control. BeginEdit opens a
 * row's control through the view's edit, which calls the delegate. EndEdit asks the row's editor
 * to Apply and keeps the edit open when that throws; closeControl then closes the delegate editor
 * and clears m_editing. AcceptEdit and TabFromEdit end an edit and then move to the row found by
 * FocusableIndex. An edit also ends when the application's focus moves to another widget in the
 * same window, and the caption column's right edge can be dragged.
 */
#include "propstree.h"

#include "basefield.h"
#include "dossier.h"
#include "propsmodel.h"

#include <lxlib/lxerror.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

TPropsTree::TPropsTree(QWidget *parent)
    : QTreeView(parent)
{
    // With no edit triggers the view never opens an editor by itself; only BeginEdit does, by
    // passing AllEditTriggers to edit.
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectItems);
    setTabKeyNavigation(true);
    setUniformRowHeights(false);
    setAllColumnsShowFocus(false);
    setExpandsOnDoubleClick(false);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    header()->setStretchLastSection(true);
    header()->setSectionsMovable(false);
    // Watches every focus change in the application, not only this tree's, so a click on another
    // widget of the window can end the edit.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        focusLeft(now);
    });
}

TPropsModel *TPropsTree::Props() const
{
    return qobject_cast<TPropsModel *>(model());
}

TBaseField *TPropsTree::EditingField() const
{
    const TPropsNode *node = m_editing.isValid() ? Props()->Node(m_editing) : nullptr;
    return node ? node->editor.get() : nullptr;
}

QModelIndex TPropsTree::FocusableIndex(const QModelIndex &from, bool forward) const
{
    TPropsModel *props = Props();
    if (!props)
        return {};
    // The walk runs on column 0 because indexBelow and indexAbove step through the shown rows,
    // skipping the children of collapsed sections.
    QModelIndex row = from.isValid() ? from.siblingAtColumn(0) : QModelIndex();
    auto step = [&](const QModelIndex &index) {
        if (!index.isValid()) {
            if (!forward) {
                // The last visible row.
                QModelIndex last = props->index(props->rowCount() - 1, 0);
                // Going backward from nothing starts at the deepest last row still shown: while
                // the last row is an expanded section with rows, take its last child.
                while (last.isValid() && isExpanded(last) && props->rowCount(last) > 0)
                    last = props->index(props->rowCount(last) - 1, 0, last);
                return last;
            }
            return props->index(0, 0);
        }
        return forward ? indexBelow(index) : indexAbove(index);
    };
    // Sections are passed over and the first field row met gives its value cell. For example,
    // moving forward from a section's last field skips the next section header and lands on that
    // section's first field.
    for (row = step(row); row.isValid(); row = step(row)) {
        const TPropsNode *node = props->Node(row);
        if (node && !node->section)
            return row.siblingAtColumn(TPropsModel::ValueColumn);
    }
    return {};
}

QModelIndex TPropsTree::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    QModelIndex target;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        target = FocusableIndex(current, false);
        break;
    case MoveDown:
    case MoveNext:
        target = FocusableIndex(current, true);
        break;
    case MoveHome:
        target = FocusableIndex({}, true);
        break;
    case MoveEnd:
        target = FocusableIndex({}, false);
        break;
    case MovePageUp:
    case MovePageDown: {
        // Page moves keep the view's own paging and then settle on a field row, searching on in
        // the page's direction when the paged row is a section.
        const QModelIndex base = QTreeView::moveCursor(action, modifiers);
        const TPropsNode *node = Props() ? Props()->Node(base) : nullptr;
        if (node && !node->section)
            target = base.siblingAtColumn(TPropsModel::ValueColumn);
        else
            target = FocusableIndex(base, action == MovePageDown);
        break;
    }
    default:
        break;
    }
    // Where no target exists, the cursor stays where it is.
    return target.isValid() ? target : current;
}

void TPropsTree::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The focus rests only on a field row's value cell.
    const TPropsNode *node = Props() ? Props()->Node(current) : nullptr;
    if (current.isValid()
        && (!node || node->section || current.column() != TPropsModel::ValueColumn)) {
        // A caption cell is moved to its own value cell; a section or an index without a node
        // sends the cursor back to the previous index.
        const QModelIndex fixed = node && !node->section
                                          ? current.siblingAtColumn(TPropsModel::ValueColumn)
                                          : QModelIndex(previous);
        // Deferred to the event loop so the correction runs after this change completes; the
        // persistent index stays valid if rows shift meanwhile.
        QTimer::singleShot(
                0, this, [this, fixed = QPersistentModelIndex(fixed)] { setCurrentIndex(fixed); });
    }
    QTreeView::currentChanged(current, previous);
}

bool TPropsTree::BeginEdit(const QModelIndex &index, bool byClick)
{
    const TPropsNode *node = Props() ? Props()->Node(index) : nullptr;
    if (!node || node->section || !node->editor)
        return false;
    const QModelIndex cell = index.siblingAtColumn(TPropsModel::ValueColumn);
    if (m_editing.isValid()) {
        // Calling BeginEdit again on the row being edited does nothing more.
        if (m_editing == cell)
            return true;
        // An edit that cannot be written stays open, and the new row is not begun.
        if (!EndEdit())
            return false;
    }
    setCurrentIndex(cell);
    scrollTo(cell);
    // edit goes through the delegate's createEditor and fails when the editor shows no control.
    if (!edit(cell, AllEditTriggers, nullptr))
        return false;
    // Set only after the control is open, so EditingField stays null if opening fails.
    m_editing = cell;
    TBaseField *editor = node->editor.get();
    if (QWidget *control = editor->Control())
        control->setFocus(Qt::OtherFocusReason);
    editor->AfterBeginEdit(byClick);
    viewport()->update();
    return true;
}

bool TPropsTree::EndEdit()
{
    TBaseField *editor = EditingField();
    if (!editor) {
        // Clears a leftover index whose row has no editor.
        m_editing = QPersistentModelIndex();
        return true;
    }
    try {
        editor->Apply();
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        // The error is shown only when the card has a handler, and the focus goes back to the
        // control so the value can be corrected.
        if (editor->Card().ShowError)
            editor->Card().ShowError(message);
        if (QWidget *control = editor->Control())
            control->setFocus(Qt::OtherFocusReason);
        return false;
    }
    closeControl(true);
    return true;
}

void TPropsTree::CancelEdit()
{
    if (TBaseField *editor = EditingField())
        editor->Cancel();
    closeControl(true);
}

void TPropsTree::DropEdit()
{
    closeControl(false);
}

void TPropsTree::closeControl(bool focusTree)
{
    if (!m_editing.isValid())
        return;
    const QModelIndex cell = m_editing;
    // m_editing is cleared and m_closing raised before the delegate editor closes. Hiding the
    // control moves the focus, and these two checks keep focusLeft from ending this edit a second
    // time.
    m_editing = QPersistentModelIndex();
    m_closing = true;
    if (TBaseField *editor = Props()->Node(cell)->editor.get(); editor && editor->Control())
        closeEditor(editor->Control(), QAbstractItemDelegate::NoHint);
    m_closing = false;
    if (focusTree)
        setFocus(Qt::OtherFocusReason);
    // Repaints the cell so the painted display text takes the hidden control's place.
    update(cell);
}

void TPropsTree::AcceptEdit()
{
    // Captured before EndEdit clears m_editing.
    const QModelIndex from = m_editing;
    if (!EndEdit())
        return;
    const QModelIndex next = FocusableIndex(from, true);
    if (next.isValid())
        BeginEdit(next, false);
}

void TPropsTree::TabFromEdit(bool backward)
{
    const QModelIndex from = m_editing;
    if (!EndEdit())
        return;
    const QModelIndex next = FocusableIndex(from, !backward);
    // Only the current cell moves; unlike AcceptEdit, the next row is not opened for editing.
    if (next.isValid())
        setCurrentIndex(next);
}

void TPropsTree::focusLeft(QWidget *now)
{
    // A click elsewhere in the window ends the edit as Enter would; another window (a
    // message box, the history pop-up, a list's drop-down) leaves it open.
    if (m_closing || !m_editing.isValid() || !now || now->window() != window())
        return;
    TBaseField *editor = EditingField();
    QWidget *control = editor ? editor->Control() : nullptr;
    if (!control || now == control || control->isAncestorOf(now))
        return;
    // The check is repeated once the event loop has run, using the edit and focus as they are
    // then. A focus change that has come back to the control, or an edit already ended meanwhile,
    // therefore does nothing.
    QTimer::singleShot(0, this, [this] {
        TBaseField *editor = EditingField();
        QWidget *control = editor ? editor->Control() : nullptr;
        QWidget *focus = QApplication::focusWidget();
        if (control && focus && focus != control && !control->isAncestorOf(focus)
            && focus->window() == window())
            EndEdit();
    });
}

void TPropsTree::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        // Enter and F2 on a current cell start editing it; the key is consumed either way.
        if (currentIndex().isValid())
            BeginEdit(currentIndex(), false);
        event->accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Left and Right are swallowed, so they neither expand or collapse sections nor move
        // between columns.
        event->accept();
        return;
    default:
        QTreeView::keyPressEvent(event);
    }
}

bool TPropsTree::nearSplitter(int x) const
{
    const int edge = columnViewportPosition(TPropsModel::CaptionColumn)
                     + columnWidth(TPropsModel::CaptionColumn);
    // True within one pixel either side of the edge: with the caption column at 0 and 120 wide, x
    // from 119 to 121.
    return qAbs(x - edge) <= 1;
}

void TPropsTree::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && nearSplitter(pos.x())) {
        // A drag begins without passing the press to the view, so it neither selects a row nor
        // starts an edit.
        m_dragging = true;
        return;
    }
    const QModelIndex index = indexAt(pos);
    const TPropsNode *node = Props() ? Props()->Node(index) : nullptr;
    if (!node || event->button() != Qt::LeftButton) {
        QTreeView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    if (node->section) {
        // A left click anywhere on a section row toggles it.
        setExpanded(index.siblingAtColumn(0), !isExpanded(index.siblingAtColumn(0)));
        return;
    }
    if (index.column() == TPropsModel::ValueColumn)
        BeginEdit(index, true);
    else if (!Editing() || EndEdit())
        setCurrentIndex(index.siblingAtColumn(TPropsModel::ValueColumn));
}

void TPropsTree::mouseMoveEvent(QMouseEvent *event)
{
    const int x = event->position().toPoint().x();
    if (m_dragging) {
        setColumnWidth(TPropsModel::CaptionColumn,
                       qMax(10, x + 1 - columnViewportPosition(TPropsModel::CaptionColumn)));
        return;
    }
    if (nearSplitter(x))
        viewport()->setCursor(Qt::SplitHCursor);
    else
        viewport()->unsetCursor();
    QTreeView::mouseMoveEvent(event);
}

void TPropsTree::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_dragging) {
        m_dragging = false;
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void TPropsTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A second click on a row only repeats the first.
    event->accept();
}

void TPropsTree::drawRow(QPainter *painter,
                         const QStyleOptionViewItem &options,
                         const QModelIndex &index) const
{
    const TPropsNode *node = Props() ? Props()->Node(index) : nullptr;
    if (node && node->section)
        painter->fillRect(QRect(0, options.rect.y(), viewport()->width(), options.rect.height()),
                          QColor(0xC0, 0xC0, 0xC0));
    QTreeView::drawRow(painter, options, index);
}
