#pragma once

#include "statsummary.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>

// Codes the package's rows keep, each with its caption (translated), in the order shown.
using TStatCodeNames = QList<std::pair<QString, QString>>;

// The workbook of a statistics page ("Экспорт в Excel"), numbers typed as numbers:
//   "Сводка"  the summary as the grid shows it, a totals row, then the filters' texts;
//   "По факультетам", "По формам обучения и финансирования", "По гражданству": the filtered rows
//             totalled by faculty, by form and financing, by citizenship;
//   "Данные"  the filtered rows with names for their codes.
struct TStatExport
{
    // Names of codes: forms of study, financing, citizenship, faculties (by id as text).
    QHash<QString, QString> eduForms;
    QHash<QString, QString> eduBases;
    QHash<QString, QString> countryTypes;
    QHash<QString, QString> departments;
    // Column titles (expfields.xml); a column without one keeps its name.
    QHash<QString, QString> titles;
    // "Форма обучения: дневная" and the like, in order.
    QStringList filterTexts;

    void Write(const QString &fileName,
               const TStatTable &data,
               const TStatSummary &summary,
               const QStringList &summaryColumns) const;

    QString Title(const QString &column) const;
    // The names of codes the views show.
    static TStatExport Defaults();
    // Forms of study, financing, citizenship.
    static TStatCodeNames EduFormNames();
    static TStatCodeNames EduBasisNames();
    static TStatCodeNames CountryTypeNames();
};
