#pragma once

#include "stattable.h"

#include <QString>
#include <QStringList>

// The choice of the statistics view's filters; an empty text or "0" (department 0) is "все".
struct TStatFilter
{
    QString eduForm;     // ДН, ВЧ, ЗЧ
    QString eduBasis;    // Б, К
    QString countryType; // УКР, СНД, ЗАК
    int departmentId = 0;
    QString dbCode; // a workplace of the package

    QList<TStatCondition> Conditions() const;
};

// The statistics of a package totalled by speciality over the rows a filter lets through: one
// row per SPECIALITYID with the first row's texts and every count added up, ordered by
// SPECIALITY, with CSALL, CINALL and COUTALL (the sums over the six courses) after them.
//
// Counts are the integer columns other than the keys SPECIALITYID and DEPARTMENTID, whatever
// further ones a package brings. The summary can be edited only while each of its rows stands
// for exactly one package row; an edit goes back to that very row.
class TStatSummary
{
public:
    static QStringList CountColumns(const TStatTable &data);

    void Build(const TStatTable &data, const TStatFilter &filter);

    const TStatTable &Table() const { return m_table; }
    const QList<int> &FilteredRows() const { return m_filtered; }
    bool Editable() const;
    // The column sums of the summary (0 for columns that are not counts).
    QList<qint64> Totals() const;

    // Writes a count of summary row row back to its package row and updates the totals;
    // raises LxError when the summary is not editable or the column is not a count.
    void SetValue(TStatTable &data, int row, const QString &column, const QVariant &value);

private:
    void computeTotals(int row);

    struct Total
    {
        int column;
        QList<int> parts; // the six courses' columns
    };

    TStatTable m_table;
    QList<Total> m_totals;
    QList<int> m_filtered;
    QList<QList<int>> m_sources;
    QStringList m_counts;
};
