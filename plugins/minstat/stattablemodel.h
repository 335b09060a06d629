#pragma once

#include "stattable.h"

#include <QAbstractTableModel>

#include <functional>

// A grid's view of a TStatTable: the columns chosen, titled by Title; numbers right-aligned.
// Cells of the columns Editable names can be edited while Edit is set; Edit writes the value
// (raising LxError when it cannot) and the model shows the table again.
class TStatTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TStatTableModel(QObject *parent = nullptr);

    void SetTable(const TStatTable *table, const QStringList &columns);
    // The table changed under the model.
    void Refresh();
    QString ColumnName(int column) const { return m_columns.value(column); }
    int ColumnOf(const QString &name) const;

    std::function<QString(const QString &column)> Title;
    std::function<bool(const QString &column)> Editable;
    std::function<void(int row, const QString &column, const QVariant &value)> Edit;
    // Shown when Edit raises.
    std::function<void(const QString &message)> ShowError;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    const TStatTable *m_table = nullptr;
    QStringList m_columns;
    QList<int> m_indexes;
};
