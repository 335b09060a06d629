/*
 * Presents the current curriculum's lines as a flat table over TStudyPlans. Each column maps by
 * position to one field name. Reads go through LineValue, writes go through SetLineValue, and
 * editability comes from LineColumnEditable per row and field. Signals from TStudyPlans keep views
 * current: LinesChanged resets the whole model and LineChanged repaints one row. Header captions
 * come from a fixed list unless setHeaderData has replaced one.
 */
#include "linesmodel.h"

#include "studyplans.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>

#include <QBrush>
#include <QPalette>

TLinesModel::TLinesModel(TStudyPlans &plans, QObject *parent)
    : QAbstractTableModel(parent)
    , m_plans(plans)
{
    // LinesChanged may change the row count, so views are reset rather than told about single
    // cells.
    connect(&m_plans, &TStudyPlans::LinesChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
    // Every column of the row, from 0 to the last, is marked, since the signal names no field.
    connect(&m_plans, &TStudyPlans::LineChanged, this, [this](int row) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

const QStringList &TLinesModel::FieldNames()
{
    // The order here is the column order and must match the Column enum and the caption list in
    // headerData: SORTORDER is colNumber (0), DISCIPLINEID is colDiscipline (1), and
    // HOURSTHEORETICAL is colFirstHours (4).
    static const QStringList names{QStringLiteral("SORTORDER"),
                                   QStringLiteral("DISCIPLINEID"),
                                   QStringLiteral("DISCIPLINETYPE"),
                                   QStringLiteral("FORMREPORT"),
                                   QStringLiteral("HOURSTHEORETICAL"),
                                   QStringLiteral("HOURSPRACTICAL"),
                                   QStringLiteral("HOURSLABORATORIAL"),
                                   QStringLiteral("HOURSSEMINAR"),
                                   QStringLiteral("HOURSSELF"),
                                   QStringLiteral("ALLHOURS"),
                                   QStringLiteral("TERMPAPER")};
    return names;
}

int TLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_plans.LineCount();
}

int TLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(FieldNames().size());
}

QVariant TLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const QString field = FieldName(index.column());
    const QVariant value = m_plans.LineValue(index.row(), field);
    switch (role) {
    case Qt::DisplayRole:
        // The discipline column holds a key. Views show its name, while EditRole keeps the key for
        // editors.
        if (index.column() == colDiscipline)
            return m_plans.DisciplineName(value);
        return value;
    case Qt::EditRole:
        // A null value becomes an empty string, so an editor gets text rather than an invalid
        // variant.
        return value.isNull() ? QVariant(QString()) : value;
    case Qt::TextAlignmentRole:
        // From colFirstHours (4) on, values are right-aligned. TERMPAPER, the last column (10),
        // stays left-aligned like the text columns.
        return index.column() >= colFirstHours && field != QLatin1String("TERMPAPER")
                       ? int(Qt::AlignRight | Qt::AlignVCenter)
                       : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // The hours a practice line does not have.
        if (!m_plans.LineColumnEditable(index.row(), field) && m_plans.CanEditLines()
            && index.column() >= colFirstHours && field != QLatin1String("ALLHOURS"))
            return QBrush(QPalette().color(QPalette::Window));
        return {};
    default:
        return {};
    }
}

bool TLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    try {
        // A refused value arrives as an exception. Its message is logged at info level and passed
        // to ShowError when that is set, and returning false leaves the model unchanged.
        return m_plans.SetLineValue(index.row(), FieldName(index.column()), value);
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elInfo);
        if (ShowError)
            ShowError(message);
        return false;
    }
}

Qt::ItemFlags TLinesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    // A cell is editable only where TStudyPlans allows that field on that row; all other flags
    // come from the base class.
    if (index.isValid() && m_plans.LineColumnEditable(index.row(), FieldName(index.column())))
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    // UserRole gives the field name, e.g. section 9 gives ALLHOURS.
    if (role == Qt::UserRole)
        return FieldName(section);
    if (role != Qt::DisplayRole)
        return {};
    // A caption stored through setHeaderData wins over the built-in one for that section.
    if (m_captions.contains(section))
        return m_captions.value(section);
    // The captions are kept untranslated and passed through LxTr on each call; their order follows
    // FieldNames.
    static const char *const captions[] = {"№",
                                           LxTrNoop("Дисциплина"),
                                           LxTrNoop("Тип"),
                                           LxTrNoop("Форма контроля"),
                                           LxTrNoop("Лекции"),
                                           LxTrNoop("Практические"),
                                           LxTrNoop("Лабораторные"),
                                           LxTrNoop("Семинары"),
                                           LxTrNoop("Самостоятельная"),
                                           LxTrNoop("Всего часов"),
                                           LxTrNoop("Курсовая")};
    // A section outside the eleven captions gets an empty string.
    return section >= 0 && section < int(std::size(captions)) ? LxTr(captions[section]) : QString();
}

bool TLinesModel::setHeaderData(int section,
                                Qt::Orientation orientation,
                                const QVariant &value,
                                int role)
{
    if (orientation != Qt::Horizontal || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    // Any section is stored, even one past the last column, and only that section is reported as
    // changed.
    m_captions.insert(section, value.toString());
    emit headerDataChanged(orientation, section, section);
    return true;
}
