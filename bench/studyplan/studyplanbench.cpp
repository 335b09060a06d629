// Measures pasting a year's curricula: 200 curricula with 2,500 lines copied to another year
// by the window's paste (SP_EPTITLES_PASTE, its commit and the list read again for the target
// year), against the same copies made by two INSERT ... SELECT statements in one transaction,
// committed. The copies are removed, untimed, before each run; the two sides take turns and
// every figure is the best of the runs.
//
//     studyplanbench <database> [runs]

#include <benchhost.h>
#include <lxlib/lxerror.h>
#include <studyplans.h>
#include <velmapplication.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <algorithm>
#include <cstdio>

namespace {

// Curriculum i has LinesPerPlan + i % 2 lines: 12 for even i and 13 for odd i, so 100 × 12 + 100 ×
// 13 = 2,500.
constexpr int Plans = 200;
constexpr int LinesPerPlan = 12; // and one more for every second curriculum: 2,500 lines
// makeSources deletes both years first, and removeCopies deletes only TargetYear, so the sources
// survive every run.
constexpr int SourceYear = 2029;
constexpr int TargetYear = 2030;

// The source curricula, made once: keys from the common sequence, disciplines of the guide.
QList<qint64> makeSources(fb::Database &db)
{
    fb::Transaction tran(db);
    QList<qint64> ids;
    fb::Query::run(tran,
                   QStringLiteral("delete from EPTITLE where EDUYEAR in (%1, %2)")
                           .arg(SourceYear)
                           .arg(TargetYear));
    QList<int> disciplines;
    // At most 40 disciplines are read. An empty guide throws because lines pick one by index %
    // size().
    fb::Query guide(tran, QStringLiteral("select first 40 DISCIPLINEID from GUIDE_DISCIPLINE"));
    guide.execute();
    while (guide.next())
        disciplines << guide.value(0).toInt();
    if (disciplines.isEmpty())
        throw LxError(QStringLiteral("the database has no disciplines: make it with demo data"));
    fb::Query title(tran,
                    QStringLiteral("insert into EPTITLE (EPTITLEID, EDUYEAR, SEMESTER, "
                                   "SPECIALITYID, STREAM, ORDERNUM, ORDERDATE) values (?ID, ?Y, "
                                   "?S, ?SP, 1, '1-уп', '2029-06-25')"));
    fb::Query line(tran,
                   QStringLiteral("insert into EPDISCIPLINE (EPDISCIPLINEID, EPTITLEID, "
                                  "SORTORDER, DISCIPLINEID, DISCIPLINETYPE, FORMREPORT, "
                                  "HOURSTHEORETICAL, HOURSPRACTICAL, HOURSSELF) values ((select "
                                  "ID from SP_GEN_UID), ?T, ?N, ?D, 'Н', 'э', 36, 72, 36)"));
    int lines = 0;
    // Semester i % 12 + 1 (1..12) and speciality key i % 10 + 1 (1..10).
    for (int i = 0; i < Plans; ++i) {
        const qint64 id
                = fb::Query::scalar(tran, QStringLiteral("select ID from SP_GEN_UID")).toLongLong();
        ids << id;
        title.setParam("ID", id);
        title.setParam("Y", SourceYear);
        title.setParam("S", i % 12 + 1);
        title.setParam("SP", i % 10 + 1);
        title.execute();
        // n runs from 1 to 12 or 13, and lines counts every inserted row for the printout.
        for (int n = 1; n <= LinesPerPlan + (i % 2); ++n, ++lines) {
            line.setParam("T", id);
            line.setParam("N", n);
            line.setParam("D", disciplines[(i + n) % disciplines.size()]);
            line.execute();
        }
    }
    tran.commit();
    std::printf("source: %d curricula, %d lines\n", Plans, lines);
    return ids;
}

void removeCopies(fb::Database &db)
{
    fb::Transaction tran(db);
    fb::Query::run(tran, QStringLiteral("delete from EPTITLE where EDUYEAR = %1").arg(TargetYear));
    tran.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    TBenchHost host(argc, argv, "studyplanbench", 5);
    if (const int failed = host.Start())
        return failed;
    const int runs = host.Runs();
    try {
        fb::Database &db = *DM->DB();
        // Sources are made once. Their keys, joined by commas, form the IN list of both INSERT …
        // SELECT statements.
        const QList<qint64> sources = makeSources(db);
        QStringList keys;
        for (qint64 id : sources)
            keys << QString::number(id);
        const QString list = keys.join(QLatin1Char(','));

        TStudyPlans plans(&host.Application());
        // The window shows the target year's list, and PlanCount is checked against Plans at the
        // end.
        plans.OpenPlans({TargetYear, {}, {}, {}});
        // Removing the old copies and CopyPlans go into the first lambda, separate from
        // PastePlans.
        const auto pasteOnce = [&] {
            return Best(
                    1,
                    [&] {
                        removeCopies(db);
                        plans.CopyPlans(sources);
                    },
                    [&] { plans.PastePlans(); });
        };
        const auto directOnce = [&] {
            return Best(
                    1,
                    [&] { removeCopies(db); },
                    [&] {
                        fb::Transaction tran(db);
                        // A block of keys for the headers, in the order of the sources.
                        const qint64 last
                                = fb::Query::scalar(tran,
                                                    QStringLiteral("select GEN_ID(GEN_UID, "
                                                                   "%1) from RDB$DATABASE")
                                                            .arg(Plans))
                                          .toLongLong();
                        // Maps the first source onto the first reserved key. For example, front
                        // 1000 and last 5200 give offset 4001, so 1000 becomes 5001. Each copy's
                        // key is its source's key plus offset, which keeps the spacing of the
                        // source keys.
                        const qint64 offset = last - Plans + 1 - sources.front();
                        fb::Query::run(
                                tran,
                                QStringLiteral("insert into EPTITLE (EPTITLEID, EDUYEAR, "
                                               "SEMESTER, MARKSYSTEM, SPECIALITYID, STREAM, "
                                               "ABOUT) select EPTITLEID + %1, %2, SEMESTER, "
                                               "MARKSYSTEM, SPECIALITYID, STREAM, ABOUT from "
                                               "EPTITLE where EPTITLEID in (%3)")
                                        .arg(offset)
                                        .arg(TargetYear)
                                        .arg(list));
                        // Each line copy takes a fresh key from GEN_ID(GEN_UID, 1) per row and
                        // points to its header's copy through the same offset.
                        fb::Query::run(
                                tran,
                                QStringLiteral("insert into EPDISCIPLINE (EPDISCIPLINEID, "
                                               "EPTITLEID, SORTORDER, DISCIPLINEID, "
                                               "DISCIPLINETYPE, FORMREPORT, HOURSTHEORETICAL, "
                                               "HOURSPRACTICAL, HOURSLABORATORIAL, HOURSSELF, "
                                               "HOURSSEMINAR, PPOST, PHOURS, PWEEKS, "
                                               "TERMPAPER) select GEN_ID(GEN_UID, 1), "
                                               "EPTITLEID + %1, SORTORDER, DISCIPLINEID, "
                                               "DISCIPLINETYPE, FORMREPORT, HOURSTHEORETICAL, "
                                               "HOURSPRACTICAL, HOURSLABORATORIAL, HOURSSELF, "
                                               "HOURSSEMINAR, PPOST, PHOURS, PWEEKS, TERMPAPER "
                                               "from EPDISCIPLINE where EPTITLEID in (%2)")
                                        .arg(offset)
                                        .arg(list));
                        tran.commit();
                    });
        };
        // The two sides take turns, so a busy moment of the machine hits both alike.
        double paste = 1e18, direct = 1e18;
        // Both sides run in each pass, and each keeps its own best time.
        for (int run = 0; run < runs; ++run) {
            paste = std::min(paste, pasteOnce());
            direct = std::min(direct, directOnce());
        }
        // PlanCount reflects the window's list as read again by the last paste.
        if (plans.PlanCount() != Plans)
            throw LxError(QStringLiteral("the paste made %1 curricula").arg(plans.PlanCount()));
        removeCopies(db);
        // The paste row passes the direct figure as a second argument for comparison.
        PrintRow("INSERT ... SELECT of 200 curricula, committed", direct);
        PrintRow("paste of 200 curricula (with the list read again)", paste, direct);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "studyplanbench: %s\n", qPrintable(ErrorMessage(error)));
        return 1;
    }
    return 0;
}
