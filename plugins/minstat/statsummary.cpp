/*
 * Turns a package table into a per-speciality summary: the filter's choices become column
 * conditions, the matching rows are grouped on SPECIALITYID with their count columns summed, the
 * groups are sorted by SPECIALITY, and per-course total columns are appended and filled. Build
 * must run before Table, Totals, Editable or SetValue, since it caches the filtered row indices,
 * the package rows behind each summary row and the count column names. SetValue relies on those
 * caches to write an edit back to the package table and to recompute that one row's totals.
 */
#include "statsummary.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

namespace {

// Prefixes of the course columns; for each prefix Build adds prefix+"ALL" and sums prefix+"1"
// through prefix+"6" into it, so CS1..CS6 feed CSALL.
const char *const kGroups[] = {"CS", "CIN", "COUT"};

bool chosen(const QString &key)
{
    // Both an empty key and "0" add no condition, so the column is not restricted.
    return !key.isEmpty() && key != QLatin1String("0");
}

} // namespace

QList<TStatCondition> TStatFilter::Conditions() const
{
    QList<TStatCondition> conditions;
    if (chosen(eduForm))
        conditions.append({QStringLiteral("EDUFORMID"), eduForm});
    if (chosen(eduBasis))
        conditions.append({QStringLiteral("EDUBASISID"), eduBasis});
    if (chosen(countryType))
        conditions.append({QStringLiteral("COUNTRYTYPE"), countryType});
    if (chosen(dbCode))
        conditions.append({QStringLiteral("DBCODE"), dbCode});
    // The department is an int, so 0 rather than an empty text leaves it out.
    if (departmentId != 0)
        conditions.append({QStringLiteral("DEPARTMENTID"), departmentId});
    return conditions;
}

QStringList TStatSummary::CountColumns(const TStatTable &data)
{
    QStringList counts;
    for (const TStatColumn &column : data.Columns()) {
        if (column.kind != TXMLFieldDef::Integer)
            continue;
        // The id columns are integers too but are grouping keys, so they are dropped to keep them
        // from being summed.
        if (column.name.compare(QLatin1String("SPECIALITYID"), Qt::CaseInsensitive) == 0
            || column.name.compare(QLatin1String("DEPARTMENTID"), Qt::CaseInsensitive) == 0)
            continue;
        counts << column.name;
    }
    return counts;
}

void TStatSummary::Build(const TStatTable &data, const TStatFilter &filter)
{
    m_counts = CountColumns(data);
    // With no SPECIALITYID there is nothing to group on; the summary is emptied, so Editable
    // returns false.
    if (data.ColumnIndex(QStringLiteral("SPECIALITYID")) < 0) {
        m_table = {};
        m_filtered.clear();
        m_sources.clear();
        return;
    }
    m_filtered = data.FilterRows(filter.Conditions());
    // Non-count columns keep the first source row's values, which is where the speciality texts
    // come from.
    TStatTable grouped = data.GroupSum(m_filtered, {QStringLiteral("SPECIALITYID")}, m_counts);
    if (grouped.ColumnIndex(QStringLiteral("SPECIALITY")) >= 0)
        grouped.SortBy(QStringLiteral("SPECIALITY"));
    // Taken after SortBy, which reorders the sources along with the rows, so m_sources[i] belongs
    // to summary row i.
    m_sources = grouped.GroupSources();

    QList<TStatColumn> columns = grouped.Columns();
    for (const char *group : kGroups)
        columns.append({QLatin1String(group) + QStringLiteral("ALL"), TXMLFieldDef::Integer, 0});
    // SetColumns drops old rows; AppendRowsFrom then copies by name, leaving the three ALL columns
    // null until computeTotals fills them.
    m_table.SetColumns(columns);
    m_table.AppendRowsFrom(grouped);
    m_totals.clear();
    for (const char *group : kGroups) {
        Total total{m_table.ColumnIndex(QLatin1String(group) + QStringLiteral("ALL")), {}};
        // A missing course column is skipped, so a prefix without any course columns totals 0.
        for (int course = 1; course <= 6; ++course) {
            const int c = m_table.ColumnIndex(QLatin1String(group) + QString::number(course));
            if (c >= 0)
                total.parts << c;
        }
        m_totals << total;
    }
    for (int r = 0; r < m_table.RowCount(); ++r)
        computeTotals(r);
}

void TStatSummary::computeTotals(int row)
{
    for (const Total &total : m_totals) {
        qint64 sum = 0;
        for (const int c : total.parts)
            sum += m_table.Value(row, c).toLongLong();
        m_table.SetValue(row, total.column, sum);
    }
}

bool TStatSummary::Editable() const
{
    // Groups never outnumber the filtered rows, so equal counts mean no two filtered rows share a
    // SPECIALITYID.
    return m_table.RowCount() > 0 && m_table.RowCount() == m_filtered.size();
}

QList<qint64> TStatSummary::Totals() const
{
    QList<qint64> totals(m_table.ColumnCount(), 0);
    for (int c = 0; c < m_table.ColumnCount(); ++c) {
        const QString &name = m_table.Columns().at(c).name;
        // Only counts and the ALL totals are summed; other columns, such as texts, stay 0.
        if (!m_counts.contains(name, Qt::CaseInsensitive) && !name.endsWith(QLatin1String("ALL")))
            continue;
        for (int r = 0; r < m_table.RowCount(); ++r)
            totals[c] += m_table.Value(r, c).toLongLong();
    }
    return totals;
}

void TStatSummary::SetValue(TStatTable &data, int row, const QString &column, const QVariant &value)
{
    if (!Editable() || m_sources.at(row).size() != 1)
        throw LxError(LxTr("Итоги можно править, только когда каждая их строка — одна строка "
                           "пакета: выберите рабочее место и формы"));
    if (!m_counts.contains(column, Qt::CaseInsensitive))
        throw LxError(LxTr("Поле \"%1\" не правится").arg(column));
    const int packageRow = m_sources.at(row).first();
    // The package is changed first, so a value that does not convert raises before the summary is
    // touched; the summary then takes the package's converted value, keeping both alike.
    data.SetValue(packageRow, data.CheckedColumnIndex(column), value);
    m_table.SetValue(row, m_table.CheckedColumnIndex(column), data.Value(packageRow, column));
    computeTotals(row);
}
