#pragma once

#include "dbtreelevels.h"

#include <QTreeWidget>

namespace fb {
class Transaction;
}

// A tree whose levels come from a definition file (TDBTreeLevels): the root's children are
// read on Refresh, a node's when it is first expanded. A level that gives one row and may
// collapse shows the next level in its place. Record-level nodes carry the record's key
// (RecID).
class TfrDBTree : public QTreeWidget
{
    Q_OBJECT

public:
    explicit TfrDBTree(QWidget *parent = nullptr);

    void Load(const QString &fileName);
    const TDBTreeLevels &Levels() const { return m_levels; }
    // The transaction the levels are read in; it must outlive the tree.
    void SetTransaction(fb::Transaction *transaction) { m_transaction = transaction; }

    // Rebuilds the tree from the root, keeping the focused node's path.
    void Refresh();
    int Level(const QTreeWidgetItem *item) const;
    bool IsRecord(const QTreeWidgetItem *item) const;
    QVariant RecID(const QTreeWidgetItem *item) const;
    // The key values from the top down to the focused node, joined by "|".
    QString Path() const;
    // Focuses and selects the deepest node of the path that is found, loading levels on the way.
    void SetPath(const QString &path);

private:
    void loadChildren(QTreeWidgetItem *node);
    void updateIcon(QTreeWidgetItem *item);

    TDBTreeLevels m_levels;
    fb::Transaction *m_transaction = nullptr;
};
