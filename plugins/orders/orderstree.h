#pragma once

#include <QTreeWidget>

#include <functional>

// The orders tree: orders and their sections. Drops are judged and carried out by the window
// through the two functions: where a drop lands (the item under it and the position of the
// indicator) and what is dragged (an item of this tree or of another, the template tree).
class TOrdersTree : public QTreeWidget
{
    Q_OBJECT

public:
    enum class Position { On, Above, Below };

    explicit TOrdersTree(QWidget *parent = nullptr);

    std::function<bool(QWidget *source, QTreeWidgetItem *target, Position position)> CanDrop;
    std::function<void(QWidget *source, QTreeWidgetItem *target, Position position)> Drop;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    Position position() const;
};
