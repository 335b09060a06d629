#include "statexport.h"

#include <lxlib/lxnls.h>
#include <velmlib/tableexport.h>

QString TStatExport::Title(const QString &column) const
{
    return titles.value(column.toUpper(), column);
}

namespace {

QHash<QString, QString> byCode(const TStatCodeNames &names)
{
    QHash<QString, QString> hash;
    for (const auto &[code, caption] : names)
        hash.insert(code, caption);
    return hash;
}

} // namespace

TStatCodeNames TStatExport::EduFormNames()
{
    // NOTR: the codes of the form of study kept in the package's rows
    return {{QStringLiteral("ДН"), LxTr("дневная")},
            // NOTR: a code of the form of study kept in the package's rows
            {QStringLiteral("ВЧ"), LxTr("вечерняя")},
            // NOTR: a code of the form of study kept in the package's rows
            {QStringLiteral("ЗЧ"), LxTr("заочная")}};
}

TStatCodeNames TStatExport::EduBasisNames()
{
    // NOTR: the codes of financing kept in the package's rows
    return {{QStringLiteral("Б"), LxTr("бюджет")},
            // NOTR: a code of financing kept in the package's rows
            {QStringLiteral("К"), LxTr("контракт")}};
}

TStatCodeNames TStatExport::CountryTypeNames()
{
    // NOTR: the codes of citizenship kept in the package's rows
    return {{QStringLiteral("УКР"), LxTr("Украины")},
            // NOTR: a code of citizenship kept in the package's rows
            {QStringLiteral("СНД"), LxTr("СНГ")},
            // NOTR: a code of citizenship kept in the package's rows
            {QStringLiteral("ЗАК"), LxTr("Зарубежья")}};
}

TStatExport TStatExport::Defaults()
{
    TStatExport e;
    e.eduForms = byCode(EduFormNames());
    e.eduBases = byCode(EduBasisNames());
    e.countryTypes = byCode(CountryTypeNames());
    return e;
}

void TStatExport::Write(const QString &fileName,
                        const TStatTable &data,
                        const TStatSummary &summary,
                        const QStringList &summaryColumns) const
{
    std::unique_ptr<TTableExport> out = TTableExport::Create(TExportFormat::Xlsx, fileName);
    const QStringList counts = TStatSummary::CountColumns(data);

    // The summary as shown, its totals and the filters.
    const TStatTable &table = summary.Table();
    QList<TExportColumn> columns;
    QList<int> indexes;
    for (const QString &name : summaryColumns) {
        const int c = table.ColumnIndex(name);
        if (c < 0)
            continue;
        indexes << c;
        columns.append(
                {Title(name), ExportTypeOf(table.Columns().at(c).kind), c == 0 ? 40.0 : 8.0});
    }
    out->BeginSheet(LxTr("Сводка"), columns);
    for (int r = 0; r < table.RowCount(); ++r) {
        QVariantList row;
        for (const int c : indexes)
            row << table.Value(r, c);
        out->AddRow(row);
    }
    const QList<qint64> totals = summary.Totals();
    QVariantList totalRow;
    for (int i = 0; i < indexes.size(); ++i) {
        const QString &name = table.Columns().at(indexes[i]).name;
        if (i == 0)
            totalRow << LxTr("Итого");
        else if (counts.contains(name, Qt::CaseInsensitive) || name.endsWith(QLatin1String("ALL")))
            totalRow << totals.at(indexes[i]);
        else
            totalRow << QVariant();
    }
    out->AddRow(totalRow);
    for (const QString &text : filterTexts)
        out->AddRow({text});

    // Totals of the filtered rows by other keys.
    const auto grouped = [&](const QString &sheet,
                             const QStringList &keys,
                             const QList<const QHash<QString, QString> *> &names) {
        TStatTable g = data.GroupSum(summary.FilteredRows(), keys, counts);
        QList<TExportColumn> cols;
        for (const QString &key : keys)
            cols.append({Title(key), TExportType::Text, 20});
        for (const QString &count : counts)
            cols.append({Title(count), TExportType::Integer, 8});
        out->BeginSheet(sheet, cols);
        for (int r = 0; r < g.RowCount(); ++r) {
            QVariantList row;
            for (int k = 0; k < keys.size(); ++k) {
                const QString code = g.Value(r, keys[k]).toString().trimmed();
                row << names.at(k)->value(code, code);
            }
            for (const QString &count : counts)
                row << g.Value(r, count);
            out->AddRow(row);
        }
    };
    grouped(LxTr("По факультетам"), {QStringLiteral("DEPARTMENTID")}, {&departments});
    grouped(LxTr("По формам обучения и финансирования"),
            {QStringLiteral("EDUFORMID"), QStringLiteral("EDUBASISID")},
            {&eduForms, &eduBases});
    grouped(LxTr("По гражданству"), {QStringLiteral("COUNTRYTYPE")}, {&countryTypes});

    // The filtered rows, codes by name.
    const QHash<QString, const QHash<QString, QString> *> named
            = {{QStringLiteral("EDUFORMID"), &eduForms},
               {QStringLiteral("EDUBASISID"), &eduBases},
               {QStringLiteral("COUNTRYTYPE"), &countryTypes},
               {QStringLiteral("DEPARTMENTID"), &departments}};
    QList<TExportColumn> dataColumns;
    for (const TStatColumn &column : data.Columns()) {
        const bool isNamed = named.contains(column.name.toUpper());
        dataColumns.append({Title(column.name),
                            isNamed ? TExportType::Text : ExportTypeOf(column.kind),
                            column.kind == TXMLFieldDef::String ? 20.0 : 8.0});
    }
    out->BeginSheet(LxTr("Данные"), dataColumns);
    for (const int r : summary.FilteredRows()) {
        QVariantList row;
        for (int c = 0; c < data.ColumnCount(); ++c) {
            const auto it = named.constFind(data.Columns().at(c).name.toUpper());
            if (it == named.constEnd()) {
                row << data.Value(r, c);
            } else {
                const QString code = data.Value(r, c).toString().trimmed();
                row << (*it)->value(code, code);
            }
        }
        out->AddRow(row);
    }
    out->Commit();
}
