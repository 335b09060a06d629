// Measures the statistical returns on a database of demo students:
//  - "Добавить из БД" for the last academic year (the statement run, every row typed into the
//    package) against the same statement fetched raw through platform/firebird, each value
//    read; the statement's own time is the raw figure;
//  - a filter change on a package merged from 40 workplaces (the summary by speciality built
//    again) against a bare loop over the same rows summing the same counts.
// The two sides of each take turns; every figure is the best of the runs.
//
//     minstatbench <database> [runs]

#include "minstatpackage.h"
#include "statsummary.h"

#include <benchhost.h>
#include <lxlib/lxerror.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QCoreApplication>
#include <QDate>
#include <QHash>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Workplaces = 40;

qint64 g_sink = 0; // keeps the loops' results alive

void fetchRaw(fb::Database &db, const QDate &d1, const QDate &d2)
{
    fb::TransactionOptions options;
    options.readOnly = true;
    fb::Transaction tr(db, options);
    tr.start();
    fb::Query query(tr, TMinStatPackage::StatSql());
    query.setParam("D1", d1);
    query.setParam("D2", d2);
    query.setParam("IsOnlyNew", 0);
    query.execute();
    while (query.next()) {
        for (int i = 0; i < query.fieldCount(); ++i)
            g_sink += query.value(i).isValid();
    }
    tr.rollback();
}

// The database's rows as 40 workplaces' packages merged.
TStatTable merged(const TStatTable &rows)
{
    TStatTable all;
    for (int w = 1; w <= Workplaces; ++w) {
        TStatTable copy;
        copy.AppendRowsFrom(rows);
        const int code = copy.CheckedColumnIndex(QStringLiteral("DBCODE"));
        for (int r = 0; r < copy.RowCount(); ++r)
            copy.SetValue(r, code, QStringLiteral("%1").arg(w, 2, 10, QLatin1Char('0')));
        all.AppendRowsFrom(copy);
    }
    return all;
}

// What the filter change computes, written as a plain loop over the rows.
void bareLoop(const TStatTable &data, const TStatFilter &filter, const QStringList &counts)
{
    const int form = data.ColumnIndex(QStringLiteral("EDUFORMID"));
    const int code = data.ColumnIndex(QStringLiteral("DBCODE"));
    const int speciality = data.ColumnIndex(QStringLiteral("SPECIALITYID"));
    QList<int> countColumns;
    for (const QString &count : counts)
        countColumns << data.ColumnIndex(count);
    QHash<qint64, QList<qint64>> sums;
    for (int r = 0; r < data.RowCount(); ++r) {
        if (data.Value(r, form).toString() != filter.eduForm
            || data.Value(r, code).toString() != filter.dbCode)
            continue;
        QList<qint64> &row = sums[data.Value(r, speciality).toLongLong()];
        row.resize(countColumns.size());
        for (int i = 0; i < countColumns.size(); ++i)
            row[i] += data.Value(r, countColumns[i]).toLongLong();
    }
    g_sink += sums.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: minstatbench <database> [runs]\n");
        return 2;
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    try {
        fb::Database db;
        fb::ConnectParams params;
        params.databaseName = QString::fromLocal8Bit(argv[1]);
        params.userName = QStringLiteral("SYSDBA");
        params.password = QStringLiteral("masterkey");
        db.connect(params);

        const QDate today = QDate::currentDate();
        const int year = today.month() >= 9 ? today.year() : today.year() - 1;
        const QDate d1(year - 1, 9, 1);
        const QDate d2(year, 8, 31);

        TMinStatPackage package = TMinStatPackage::NewStat(d1, d2, false);
        double raw = 1e18;
        double add = 1e18;
        // Either side may go first, so neither always meets a warmed cache.
        for (int i = 0; i < runs; ++i) {
            const auto timeRaw
                    = [&] { raw = std::min(raw, Best(1, {}, [&] { fetchRaw(db, d1, d2); })); };
            const auto timeAdd = [&] {
                add = std::min(add,
                               Best(
                                       1,
                                       [&] { package = TMinStatPackage::NewStat(d1, d2, false); },
                                       [&] { package.AddFromDatabase(db, {}); }));
            };
            if (i % 2 == 0) {
                timeRaw();
                timeAdd();
            } else {
                timeAdd();
                timeRaw();
            }
        }
        std::printf("%d rows of %s..%s\n",
                    package.Data().RowCount(),
                    qPrintable(d1.toString(QStringLiteral("dd.MM.yyyy"))),
                    qPrintable(d2.toString(QStringLiteral("dd.MM.yyyy"))));
        PrintRow("statement fetched raw", raw);
        PrintRow("add from the database", add, raw);

        const TStatTable data = merged(package.Data());
        TStatFilter filter;
        filter.eduForm = QStringLiteral("ДН");
        filter.dbCode = QStringLiteral("17");
        const QStringList counts = TStatSummary::CountColumns(data);
        TStatSummary summary;
        constexpr int Repeats = 100; // one change is too short to time alone
        double loop = 1e18;
        double change = 1e18;
        for (int i = 0; i < runs; ++i) {
            loop = std::min(loop, Best(1, {}, [&] {
                                for (int n = 0; n < Repeats; ++n)
                                    bareLoop(data, filter, counts);
                            }));
            change = std::min(change, Best(1, {}, [&] {
                                  for (int n = 0; n < Repeats; ++n)
                                      summary.Build(data, filter);
                              }));
        }
        std::printf("%d rows of %d workplaces, %d filter changes\n",
                    data.RowCount(),
                    Workplaces,
                    Repeats);
        PrintRow("bare loop", loop);
        PrintRow("filter change", change, loop);
        return g_sink < 0 ? 1 : 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "minstatbench: %s\n", qPrintable(ErrorMessage(error)));
        return 1;
    }
}
