#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

class TBaseField;
class TPropsModel;

// The tree of the card's rows (its "VST"). The focus stays on field rows' value cells; Enter
// and F2 start editing the current row, Up and Down move like Shift+Tab and Tab, a click on a
// value cell starts editing it. Within a pixel of the caption column's right edge the mouse
// drags that column's width.
class TPropsTree : public QTreeView
{
    Q_OBJECT

public:
    explicit TPropsTree(QWidget *parent = nullptr);

    TPropsModel *Props() const;

    // Starts editing the field row of the index (its value cell); an active edit of another
    // row is ended first. False when that fails or the row has nothing to edit.
    bool BeginEdit(const QModelIndex &index, bool byClick);
    // Ends the active edit writing its value; false (the edit goes on, the error shown) when
    // the value cannot be written.
    bool EndEdit();
    void CancelEdit();
    // Hides the active edit's control writing nothing (the record is read again).
    void DropEdit();
    bool Editing() const { return m_editing.isValid(); }
    QModelIndex EditingIndex() const { return m_editing; }
    TBaseField *EditingField() const;

    // The value cell of the next (or previous) field row below (above) the index, skipping
    // sections and collapsed rows; invalid when there is none. From an invalid index: the
    // first (last) one.
    QModelIndex FocusableIndex(const QModelIndex &from, bool forward) const;

    // Enter in an editor: end the edit, move to the next field row and edit it.
    void AcceptEdit();
    // Tab in an editor: end the edit and move the focus.
    void TabFromEdit(bool backward);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void drawRow(QPainter *painter,
                 const QStyleOptionViewItem &options,
                 const QModelIndex &index) const override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    bool nearSplitter(int x) const;
    void closeControl(bool focusTree);
    void focusLeft(QWidget *now);

    QPersistentModelIndex m_editing;
    bool m_dragging = false;
    bool m_closing = false;
};
