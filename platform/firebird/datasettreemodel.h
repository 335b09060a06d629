#pragma once

#include "fb_global.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>
#include <vector>

namespace fb {

class DataSet;

// A tree over the rows of a DataSet: each row names itself by a key field and its parent by a
// parent field; a row whose parent is null, 0 or not among the keys (or whose parents lead
// back to itself) is a top-level row. Rows keep the data set's order among their siblings.
// The child-count field, when given, is the data set's own count of a row's children
// (childCount), which may name children the select left out.
//
// The tree is built from all rows when the data set opens, reopens or changes its view, and a
// changed row is shown again. An index maps to its data set row (dataSetRow), so the window
// moves the data set's current row with the view's. Top-level rows may carry check boxes,
// kept by key across rebuilds.
class VELMFB_EXPORT DataSetTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString field; // empty for a column filled only by the display function
        QString title;
    };
    // Text or other role data of a cell in place of the field's value; an invalid QVariant
    // falls back to the field's value (DisplayRole) or nothing (other roles).
    using DisplayFunction
            = std::function<QVariant(const DataSet &, int dataSetRow, int column, int role)>;

    explicit DataSetTreeModel(QObject *parent = nullptr);

    void setDataSet(DataSet *dataSet,
                    const QString &keyField,
                    const QString &parentField,
                    const QString &childCountField = {});
    DataSet *dataSet() const { return m_dataSet; }
    // Columns shown; by default every field of the data set under its own name.
    void setColumns(const QList<Column> &columns);
    void setDisplayFunction(DisplayFunction function) { m_display = std::move(function); }

    // Check boxes on top-level rows.
    void setCheckable(bool on);
    bool isCheckable() const { return m_checkable; }
    bool isChecked(const QVariant &key) const;
    void setChecked(const QVariant &key, bool checked);
    // The checked top-level keys in tree order.
    QVariantList checkedKeys() const;
    void clearChecks();

    // Builds the tree again from the data set (fetching all its rows).
    void rebuild();

    QVariant key(const QModelIndex &index) const;
    // The row in the data set's view; -1 for an invalid index.
    int dataSetRow(const QModelIndex &index) const;
    QVariant value(const QModelIndex &index, const QString &field) const;
    QModelIndex indexOfKey(const QVariant &key, int column = 0) const;
    QModelIndex indexOfDataSetRow(int row, int column = 0) const;
    // The key of the top-level row above index (index's own for a top-level row).
    QVariant topLevelKey(const QModelIndex &index) const;
    int childCount(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant
    headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void checksChanged();

private:
    struct Node
    {
        int row = -1;    // data set row; -1 for the root
        int parent = -1; // node index of the parent; -1 for top-level rows
        int position = 0;
        QVariant key;
        std::vector<int> children;
    };
    static QString keyText(const QVariant &key);
    int nodeOf(const QModelIndex &index) const;
    int fieldColumn(int column) const;
    void build();
    void clear();

    QPointer<DataSet> m_dataSet;
    QString m_keyField;
    QString m_parentField;
    QString m_childCountField;
    QList<Column> m_columns;
    bool m_defaultColumns = true;
    DisplayFunction m_display;
    bool m_checkable = false;
    QSet<QString> m_checked;
    std::vector<Node> m_nodes; // m_nodes[0] is the root
    QHash<QString, int> m_byKey;
    std::vector<int> m_byRow;
    std::vector<int> m_fieldOfColumn;
};

} // namespace fb
