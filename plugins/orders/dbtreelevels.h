#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace fb {
class Transaction;
}

// A level of a database tree: a fixed node (Caption) or the rows of a select.
struct TDBTreeLevel
{
    QString caption;           // not empty: one fixed node
    QString sql;               // the select of a query level
    QStringList displayFields; // the columns shown in the tree's columns 1, 2, ...
    QString keyField;          // the column that identifies a node
    bool canCollapse = false;  // a single row is skipped, its children shown instead
};

// One node a level gives.
struct TDBTreeRow
{
    QStringList captions;
    QString fieldName;
    QVariant fieldValue;
};

// The keys of a node's ancestors, nearest first: (key column, value).
using TDBTreeKeys = QList<QPair<QString, QVariant>>;

// The levels of a tree from its definition file (orderstree.xml): elements "Level0",
// "Level1", ... of the document element; the last is the record level. A broken or missing
// file raises LxError with its name.
class TDBTreeLevels
{
public:
    void Load(const QString &fileName);
    const QList<TDBTreeLevel> &Levels() const { return m_levels; }
    int RecordLevel() const { return int(m_levels.size()) - 1; }

    // The nodes of a level below ancestors with those keys: each parameter of the level's
    // select takes the value of the nearest ancestor whose key column has its name.
    QList<TDBTreeRow> Rows(fb::Transaction &transaction, int level, const TDBTreeKeys &keys) const;

private:
    QList<TDBTreeLevel> m_levels;
};
