/*
 * A table model over a TPlanList that keeps no rows of its own and reads each cell from the list
 * when asked: a status icon, the year, the semester and the title. It follows the list's two
 * signals, resetting when the list is read again and repainting the current row after that row is
 * refreshed. Header captions can be replaced per column through setHeaderData, and the UserRole
 * header gives each column's field name.
 */
#include "planslistmodel.h"

#include "planlist.h"

#include <lxlib/lximagelist.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>

TPlansListModel::TPlansListModel(TPlanList &plans, QObject *parent)
    : QAbstractTableModel(parent)
    , m_plans(plans)
{
    // A list read again may have other rows and another count, so the whole model is reset.
    connect(&m_plans, &TPlanList::PlansChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(&m_plans, &TPlanList::CurrentPlanChanged, this, [this] {
        // A curriculum read again after its dialogs, or one that left the list.
        if (rowCount() != m_plans.PlanCount()) {
            beginResetModel();
            endResetModel();
        } else if (m_plans.CurrentPlan() >= 0) {
            // With the same count only the current row's cells can have changed; a current row of
            // -1 means there is nothing to repaint.
            emit dataChanged(index(m_plans.CurrentPlan(), 0),
                             index(m_plans.CurrentPlan(), colCount - 1));
        }
    });
}

// The UserRole header name of each column; STATUS and TITLE are not columns of the list's select,
// but values built from ORDERNUM and from the title parts.
QString TPlansListModel::FieldName(int column)
{
    switch (column) {
    case colStatus:
        return QStringLiteral("STATUS");
    case colYear:
        return QStringLiteral("EDUYEARSTR");
    case colSemester:
        return QStringLiteral("SEMESTER");
    case colTitle:
        return QStringLiteral("TITLE");
    default:
        return {};
    }
}

int TPlansListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_plans.PlanCount();
}

int TPlansListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : colCount;
}

QVariant TPlansListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    switch (index.column()) {
    case colStatus: {
        const bool confirmed = m_plans.PlanConfirmed(row);
        // The icon is given only when DM and its image list exist; the tooltip does not depend on
        // them.
        if (role == Qt::DecorationRole && DM && DM->ilImages())
            return DM->ilImages()->icon(confirmed ? ImageConfirmed : ImageNotConfirmed);
        if (role == Qt::ToolTipRole)
            return confirmed ? LxTr("утверждён") : LxTr("не утверждён");
        return {};
    }
    case colYear:
        return role == Qt::DisplayRole ? m_plans.PlanValue(row, QStringLiteral("EDUYEARSTR"))
                                       : QVariant();
    case colSemester:
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return role == Qt::DisplayRole ? m_plans.PlanValue(row, QStringLiteral("SEMESTER"))
                                       : QVariant();
    case colTitle:
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return m_plans.PlanTitle(row);
        return {};
    default:
        return {};
    }
}

QVariant TPlansListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::UserRole)
        return FieldName(section);
    if (role != Qt::DisplayRole)
        return {};
    // A caption set through setHeaderData takes precedence over the built-in one.
    if (m_captions.contains(section))
        return m_captions.value(section);
    switch (section) {
    case colStatus:
        return QString();
    case colYear:
        return LxTr("Уч. год");
    case colSemester:
        return LxTr("Сем.");
    case colTitle:
        return LxTr("Учебный план");
    default:
        return {};
    }
}

// Any horizontal section can get a caption, even one beyond colCount; other orientations and roles
// are refused.
bool TPlansListModel::setHeaderData(int section,
                                    Qt::Orientation orientation,
                                    const QVariant &value,
                                    int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    m_captions.insert(section, value.toString());
    emit headerDataChanged(orientation, section, section);
    return true;
}
