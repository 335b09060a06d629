/*
 * Exposes a TDossierHistory as a flat table. Row and column counts come straight from the history,
 * and its RowsReset and RowChanged signals become a model reset and a whole-row dataChanged. Edits
 * go through setData to SetValue. An LxError thrown there becomes EditRefused, carrying the typed
 * text and the error message, and the model reports failure. Whether a cell is editable is asked
 * of the history cell by cell.
 */
#include "historymodel.h"

#include "dossierhistory.h"

#include <lxlib/lxerror.h>

#include <QColor>

THistoryModel::THistoryModel(TDossierHistory &history, QObject *parent)
    : QAbstractTableModel(parent)
    , m_history(history)
{
    // The history's rows are replaced wholesale, so an empty begin/end reset makes views drop
    // every index and re-read the counts.
    connect(&history, &TDossierHistory::RowsReset, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&history, &TDossierHistory::RowChanged, this, [this](int row) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

int THistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_history.RowCount();
}

int THistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_history.Columns().size());
}

QVariant THistoryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const TDossierHistory::Column &column = m_history.Columns().at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return m_history.DisplayText(index.row(), index.column());
    case Qt::EditRole:
        // List and lookup cells edit the stored value read through dataField, which the delegate
        // matches against its combo data; every other cell edits its display text.
        if (column.kind == TDossierHistory::ColumnKind::List
            || column.kind == TDossierHistory::ColumnKind::Lookup)
            return m_history.Value(index.row(), column.dataField);
        return m_history.DisplayText(index.row(), index.column());
    case Qt::ForegroundRole:
        // Rows made by an order cannot be changed here: they are drawn in grey.
        if (m_history.IsOrderRow(index.row()))
            return QColor(Qt::darkGray);
        return {};
    default:
        return {};
    }
}

bool THistoryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // Only LxError is caught; the refused text goes out with the index, so a listener can hand it
    // back to the next editor of that cell.
    try {
        m_history.SetValue(index.row(), index.column(), value);
        return true;
    } catch (const LxError &e) {
        emit EditRefused(index, value.toString(), e.message());
        return false;
    }
}

QVariant THistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const TDossierHistory::Column &column = m_history.Columns().at(section);
    if (role == Qt::DisplayRole)
        return column.caption;
    if (role == Qt::UserRole)
        return column.name;
    return {};
}

Qt::ItemFlags THistoryModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && m_history.CanEdit(index.row(), index.column()))
        flags |= Qt::ItemIsEditable;
    return flags;
}
