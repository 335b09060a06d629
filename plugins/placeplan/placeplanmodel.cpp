/*
 * Adapts a TPlacePlan to a Qt table. Every cell reads and writes the plan through the plan column
 * that FieldName gives for its grid column. The plan's Changed signal resets the whole model, and
 * RowChanged repaints one row. Typed values go to SetValue. A value the plan refuses is logged and
 * shown through the plan's ShowError, and setData reports false so the view keeps the old value.
 */
#include "placeplanmodel.h"

#include "placeplan.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>

TPlacePlanModel::TPlacePlanModel(TPlacePlan &plan, QObject *parent)
    : QAbstractTableModel(parent)
    , m_plan(plan)
{
    // Changed covers the rows, the year and the rights, so an empty reset makes views ask again
    // for the row count, the values and the editable flags (CanModify).
    connect(&m_plan, &TPlacePlan::Changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&m_plan, &TPlacePlan::RowChanged, this, [this](int row) {
        // Repaints every column of the row, from the number to the last count column.
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

QString TPlacePlanModel::FieldName(int column)
{
    if (column == colNumber)
        return QStringLiteral("PLACEPLANNUM");
    if (column == colAppointment)
        return QStringLiteral("APPOINTMENTID");
    // Count columns follow the two fixed ones. With five counts, grid column 6 maps to
    // CountColumns()[4]. Column 7 maps to index 5, and value() gives an empty name for it.
    return TPlacePlan::CountColumns().value(column - colFirstCount);
}

int TPlacePlanModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_plan.RowCount();
}

int TPlacePlanModel::columnCount(const QModelIndex &parent) const
{
    // Two fixed columns plus the counts: 2 + 5 = 7 columns.
    return parent.isValid() ? 0 : colFirstCount + int(TPlacePlan::CountColumns().size());
}

QVariant TPlacePlanModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QVariant value = m_plan.Value(index.row(), FieldName(index.column()));
    switch (role) {
    case Qt::DisplayRole:
        // APPOINTMENTID holds a key, so the cell shows its name, also for a place no longer
        // offered. The other columns show the raw value, and null shows as empty.
        return index.column() == colAppointment ? QVariant(m_plan.AppointmentName(value)) : value;
    case Qt::EditRole:
        // Editors start from text: the appointment's name, or the value as a string with null as
        // empty text, which SetValue turns back into null.
        return index.column() == colAppointment
                       ? QVariant(m_plan.AppointmentName(value))
                       : QVariant(value.isNull() ? QString() : value.toString());
    case Qt::TextAlignmentRole:
        return index.column() == colAppointment ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool TPlacePlanModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The number column is never typed into; it changes only by moving rows.
    if (!index.isValid() || role != Qt::EditRole || index.column() == colNumber)
        return false;
    try {
        m_plan.SetValue(index.row(), FieldName(index.column()), value);
        return true;
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elInfo);
        m_plan.ShowError(message);
        return false;
    }
}

Qt::ItemFlags TPlacePlanModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // Cells stay read-only without a chosen year or the edit right.
    if (index.isValid() && index.column() != colNumber && m_plan.CanModify())
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TPlacePlanModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    // UserRole gives the plan's field name of a header section.
    if (role == Qt::UserRole)
        return FieldName(section);
    if (role != Qt::DisplayRole)
        return {};
    if (section == colNumber)
        return LxTr("№");
    if (section == colAppointment)
        return LxTr("Место распределения");
    return TPlacePlan::CountCaptions().value(section - colFirstCount);
}
