/*
 * Fills a QTreeWidget lazily from level definitions. loadChildren reads one level's rows for a
 * node inside the set transaction. Each item stores in its data roles its level, its own key field
 * and value, whether its children were loaded, and the key pairs of itself and every ancestor;
 * those pairs are passed to the next level's query. Path and SetPath turn the focused node into
 * its chain of shown key values and back, which lets Refresh rebuild from the root and return to
 * the same node.
 */
#include "frdbtree.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QApplication>
#include <QHeaderView>
#include <QStyle>

namespace {

enum Role {
    LevelRole = Qt::UserRole,
    FieldNameRole,
    FieldValueRole,
    LoadedRole,
    KeysRole, // the keys of the node and its ancestors, hidden ones too, nearest first
};

// A null item stands for the root and gives no keys.
TDBTreeKeys keysOf(const QTreeWidgetItem *item)
{
    TDBTreeKeys keys;
    if (!item)
        return keys;
    const QVariantList list = item->data(0, KeysRole).toList();
    for (const QVariant &pair : list) {
        const QVariantList p = pair.toList();
        keys.append({p.value(0).toString(), p.value(1)});
    }
    return keys;
}

QVariantList toList(const TDBTreeKeys &keys)
{
    QVariantList list;
    for (const auto &key : keys)
        list << QVariant(QVariantList{key.first, key.second});
    return list;
}

} // namespace

TfrDBTree::TfrDBTree(QWidget *parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("frDBTree"));
    setColumnCount(2);
    setHeaderLabels({LxTr("№ приказа"), LxTr("Дата")});
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    header()->setStretchLastSection(true);
    setColumnWidth(0, 160);
    // Children are read on the first expansion only; LoadedRole keeps a collapse and re-expand
    // from querying again.
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (!item->data(0, LoadedRole).toBool())
            loadChildren(item);
        updateIcon(item);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        updateIcon(item);
    });
}

void TfrDBTree::Load(const QString &fileName)
{
    m_levels.Load(fileName);
}

int TfrDBTree::Level(const QTreeWidgetItem *item) const
{
    return item ? item->data(0, LevelRole).toInt() : -1;
}

bool TfrDBTree::IsRecord(const QTreeWidgetItem *item) const
{
    return item && Level(item) == m_levels.RecordLevel();
}

QVariant TfrDBTree::RecID(const QTreeWidgetItem *item) const
{
    return IsRecord(item) ? item->data(0, FieldValueRole) : QVariant();
}

void TfrDBTree::updateIcon(QTreeWidgetItem *item)
{
    const QStyle *style = QApplication::style();
    if (IsRecord(item))
        item->setIcon(0, style->standardIcon(QStyle::SP_FileIcon));
    else
        item->setIcon(0,
                      style->standardIcon(item->isExpanded() ? QStyle::SP_DirOpenIcon
                                                             : QStyle::SP_DirClosedIcon));
}

void TfrDBTree::loadChildren(QTreeWidgetItem *node)
{
    // Throws before anything is cleared, so the existing items stay.
    if (!m_transaction)
        throw LxError(QStringLiteral("TfrDBTree: no transaction"));
    if (node)
        qDeleteAll(node->takeChildren());
    else
        clear();
    int level = node ? Level(node) + 1 : 0;
    TDBTreeKeys keys = keysOf(node);
    QList<TDBTreeRow> rows;
    // While a level gives exactly one row and allows collapsing, that row's key joins the chain
    // without an item and the next level is read. For example, a single collapsible year at level
    // 0 makes the root show level 1 rows, still filtered by the year. The record level is never
    // collapsed.
    for (;;) {
        if (level > m_levels.RecordLevel())
            return;
        rows = m_levels.Rows(*m_transaction, level, keys);
        if (rows.size() == 1 && level < m_levels.RecordLevel()
            && m_levels.Levels().at(level).canCollapse) {
            keys.prepend({rows[0].fieldName, rows[0].fieldValue});
            ++level;
            continue;
        }
        break;
    }
    // Marked loaded even when no rows came, so an empty node is not queried on every expand.
    if (node)
        node->setData(0, LoadedRole, true);
    for (const TDBTreeRow &row : std::as_const(rows)) {
        auto *item = node ? new QTreeWidgetItem(node) : new QTreeWidgetItem(this);
        for (int i = 0; i < row.captions.size() && i < columnCount(); ++i)
            item->setText(i, row.captions[i]);
        item->setData(0, LevelRole, level);
        item->setData(0, FieldNameRole, row.fieldName);
        item->setData(0, FieldValueRole, row.fieldValue);
        // A child's chain is the parent's chain, collapsed keys included, with its own key in
        // front.
        TDBTreeKeys own = keys;
        own.prepend({row.fieldName, row.fieldValue});
        item->setData(0, KeysRole, toList(own));
        // Non-record nodes show an expander before their children are read.
        if (level < m_levels.RecordLevel()) {
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            // A year, a faculty or a month has one caption, as wide as the tree.
            if (row.captions.size() < 2)
                item->setFirstColumnSpanned(true);
        }
        updateIcon(item);
    }
}

QString TfrDBTree::Path() const
{
    QStringList values;
    // Only shown items contribute, so the keys of collapsed levels are not in the path.
    for (const QTreeWidgetItem *item = currentItem(); item; item = item->parent())
        values.prepend(item->data(0, FieldValueRole).toString());
    return values.join(QLatin1Char('|'));
}

void TfrDBTree::SetPath(const QString &path)
{
    if (path.isEmpty())
        return;
    QTreeWidgetItem *found = nullptr;
    // Each value is matched among the children of the node found so far, loading and expanding
    // them on the way. The walk stops at the first unmatched value and keeps the deepest match.
    for (const QString &value : path.split(QLatin1Char('|'))) {
        QTreeWidgetItem *next = nullptr;
        const int count = found ? found->childCount() : topLevelItemCount();
        for (int i = 0; i < count && !next; ++i) {
            QTreeWidgetItem *child = found ? found->child(i) : topLevelItem(i);
            if (child->data(0, FieldValueRole).toString() == value)
                next = child;
        }
        if (!next)
            break;
        found = next;
        if (!IsRecord(found) && !found->data(0, LoadedRole).toBool())
            loadChildren(found);
        if (!IsRecord(found))
            found->setExpanded(true);
    }
    if (found) {
        if (!IsRecord(found))
            found->setExpanded(false);
        setCurrentItem(found);
        clearSelection();
        found->setSelected(true);
        scrollToItem(found);
    }
}

void TfrDBTree::Refresh()
{
    // The path is taken before clearing. The first top-level item is the fallback focus when the
    // old path is gone.
    const QString path = Path();
    loadChildren(nullptr);
    if (topLevelItemCount() > 0)
        setCurrentItem(topLevelItem(0));
    SetPath(path);
}
