/*
 * Adapts the data set model for the register grid. Display dates become locale text in a
 * translated format, and horizontal headers carry settable captions while Qt::UserRole gives the
 * data set's field name. The column count can also be held through a close of the data set.
 * HoldColumns, columnCount and the afterOpen connection share m_heldColumns. It is non-zero only
 * between a hold and either the next open or the next event-loop turn.
 */
#include "studentlistmodel.h"

#include <lxlib/lxnls.h>
#include <velmfb/dataset.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTimer>

namespace {

// TRANSLATORS: the register's dates, as QDate::toString writes them (MMMM is the month's name).
const char kDateFormat[] = LxTrNoop("d MMMM yyyy 'г.'");
// dateText empties its whole cache once it holds this many days, rather than evicting entries one
// by one.
const int kDateTextsKept = 4096;

} // namespace

TStudentListModel::TStudentListModel(fb::DataSet *dataSet, QObject *parent)
    : fb::DataSetModel(dataSet, parent)
    , m_locale(LxLocale())
    , m_dateFormat(LxTr(kDateFormat))
{
    // After the base class's own reset on the opening.
    if (dataSet)
        connect(dataSet, &fb::DataSet::afterOpen, this, [this] { m_heldColumns = 0; });
}

int TStudentListModel::columnCount(const QModelIndex &parent) const
{
    // The base count applies while the data set is open or absent; only a closed data set reports
    // the held count, which is zero when nothing is held.
    if (parent.isValid() || !dataSet() || dataSet()->isOpen())
        return fb::DataSetModel::columnCount(parent);
    return m_heldColumns;
}

void TStudentListModel::HoldColumns()
{
    m_heldColumns = columnCount();
    // Runs after the current call chain. If the data set has reopened by then, afterOpen has
    // zeroed the count and nothing happens; otherwise a model reset drops the held columns.
    QTimer::singleShot(0, this, [this] {
        if (m_heldColumns == 0)
            return;
        beginResetModel();
        m_heldColumns = 0;
        endResetModel();
    });
}

QString TStudentListModel::dateText(const QDate &date) const
{
    const qint64 day = date.toJulianDay();
    const auto found = m_dateTexts.constFind(day);
    if (found != m_dateTexts.constEnd())
        return *found;
    // Example: the 4097th distinct day empties the cache and is then stored as its first entry.
    if (m_dateTexts.size() >= kDateTextsKept)
        m_dateTexts.clear();
    const QString text = m_locale.toString(date, m_dateFormat);
    m_dateTexts.insert(day, text);
    return text;
}

QVariant TStudentListModel::data(const QModelIndex &index, int role) const
{
    const QVariant value = fb::DataSetModel::data(index, role);
    // Only DisplayRole is converted, so edit and sort roles keep the QDate value.
    if (role != Qt::DisplayRole)
        return value;
    if (value.typeId() == QMetaType::QDate)
        return dateText(value.toDate());
    if (value.typeId() == QMetaType::QDateTime)
        return dateText(value.toDateTime().date());
    return value;
}

QVariant TStudentListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && dataSet() && dataSet()->isOpen()
        && section < dataSet()->fieldCount()) {
        if (role == Qt::UserRole)
            return dataSet()->fieldName(section);
        if ((role == Qt::DisplayRole || role == Qt::ToolTipRole) && m_captions.contains(section))
            return m_captions.value(section);
    }
    return fb::DataSetModel::headerData(section, orientation, role);
}

bool TStudentListModel::setHeaderData(int section,
                                      Qt::Orientation orientation,
                                      const QVariant &value,
                                      int role)
{
    // Only horizontal display captions are stored; a call with the default EditRole returns false.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return false;
    m_captions.insert(section, value.toString());
    emit headerDataChanged(orientation, section, section);
    return true;
}

void TStudentListModel::ClearCaptions()
{
    m_captions.clear();
}
