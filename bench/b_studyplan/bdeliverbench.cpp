// Measures the credit delivery master on the host's register over a large database (made by
// run.sh):
//   (a) "Готово" for a confirmed credit curriculum of 10 variants and 300 selected students
//       (the parent journal row, the STUDENT2VARIANT rows and a child journal row per student,
//       committed), against the same inserts and journal rows prepared once and run directly
//       in one transaction; it should stay within 1.3 times the direct work;
//   (b) the students page for 300 selected students, which should take under 200 ms.
// The delivered rows are removed, untimed, before each run; the two sides of (a) take turns
// and every figure is the best of the runs.
//
//     bdeliverbench <database> [runs]

#include <bdelivermaster.h>
#include <benchhost.h>
#include <fmstudentlist.h>
#include <lxlib/lxerror.h>
#include <studentgrid.h>
#include <velmapplication.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QItemSelectionModel>

#include <algorithm>
#include <cstdio>

namespace {

// Number of register rows selected before the runs and the exact count the master must load; the
// selection spans model rows 0 to Students - 1, that is 0 to 299.
constexpr int Students = 300;
// Caps how many disciplines are read, in key order. Each discipline read becomes one variant of
// the curriculum, so a directory with fewer than 10 disciplines yields fewer variants.
constexpr int Variants = 10;
// EDUYEAR of the curriculum and of every delivered row. Both cleanup deletes match on it, so a
// rerun replaces whatever an earlier run left for this year.
constexpr int Year = 2029;

// Deletes every STUDENT2VARIANT row of Year and commits, in its own transaction. It runs untimed
// before each timed side, so the master and the direct side both start with no delivered rows.
// Journal rows written by either side are not deleted here.
void removeDelivered(fb::Database &db)
{
    fb::Transaction tran(db);
    fb::Query::run(tran,
                   QStringLiteral("delete from STUDENT2VARIANT where EDUYEAR = %1").arg(Year));
    tran.commit();
}

// A confirmed curriculum of Year's first semester with Variants variants of two modules each.
qint64 makeCurriculum(fb::Database &db)
{
    // The delivered rows of Year are removed and committed first, in a separate transaction,
    // before the curriculum title is replaced.
    removeDelivered(db);
    fb::Transaction tran(db);
    fb::Query::run(tran,
                   QStringLiteral("delete from B_STUDYPLAN_TITLE where EDUYEAR = %1").arg(Year));
    // Each call reads one new key from SP_GEN_UID inside the same transaction. The plan, every
    // variant and every module each take one key.
    const auto newId = [&] {
        return fb::Query::scalar(tran, QStringLiteral("select ID from SP_GEN_UID")).toLongLong();
    };
    const qint64 plan = newId();
    fb::Query::run(tran,
                   QStringLiteral("insert into B_STUDYPLAN_TITLE (STUDYPLANID, EDUYEAR, SEMESTER, "
                                  "SPECIALITYID, ORDERNUM, ORDERDATE) values (%1, %2, 1, 1, "
                                  "'1-КМ', '2029-06-25')")
                           .arg(plan)
                           .arg(Year));
    // Reads the first Variants disciplines ordered by DISCIPLINEID, so repeated runs build the
    // curriculum from the same disciplines.
    fb::Query disciplines(tran,
                          QStringLiteral("select first %1 DISCIPLINEID from GUIDE_DISCIPLINE "
                                         "order by DISCIPLINEID")
                                  .arg(Variants));
    disciplines.execute();
    // The keys are read out in full first. The inserts then run over this list rather than while
    // the discipline cursor is still being read.
    QList<int> keys;
    while (disciplines.next())
        keys << disciplines.value(0).toInt();
    for (int discipline : keys) {
        // The discipline variant is an item of type 'D' whose HISTORYID is its own VARIANTID,
        // because the first argument is used twice in the text.
        const qint64 variant = newId();
        fb::Query::run(tran,
                       QStringLiteral("insert into B_VARIANT_ITEMS (VARIANTID, DISCIPLINEID, "
                                      "BEGIN_EDUYEAR, ITEMTYPE, HISTORYID) values (%1, %2, %3, "
                                      "'D', %1)")
                               .arg(variant)
                               .arg(discipline)
                               .arg(Year));
        fb::Query::run(tran,
                       QStringLiteral("insert into B_VARIANT_DISCIPLINE (VARIANTID) values (%1)")
                               .arg(variant));
        // Two modules per variant, numbered 1 and 2, each with 2 credits and 60 self hours. With
        // 10 variants this makes 20 module items, each pointing to its variant through
        // PARENTVARIANTID.
        for (int number = 1; number <= 2; ++number) {
            const qint64 module = newId();
            fb::Query::run(tran,
                           QStringLiteral("insert into B_VARIANT_ITEMS (VARIANTID, "
                                          "PARENTVARIANTID, DISCIPLINEID, ITEMTYPE) values (%1, "
                                          "%2, %3, 'M')")
                                   .arg(module)
                                   .arg(variant)
                                   .arg(discipline));
            fb::Query::run(tran,
                           QStringLiteral("insert into B_VARIANT_MODULE (VARIANTID, MODULENUM, "
                                          "MODULETHEME, CREDITS, HOURS_SELF) values (%1, %2, "
                                          "'Модуль', 2, 60)")
                                   .arg(module)
                                   .arg(number));
        }
        // Attaches the variant to the plan; only variants linked this way belong to the
        // curriculum.
        fb::Query::run(tran,
                       QStringLiteral("insert into B_STUDYPLAN_ITEMS (STUDYPLANID, VARIANTID) "
                                      "values (%1, %2)")
                               .arg(plan)
                               .arg(variant));
    }
    // The whole curriculum is committed at once, so a failure part way leaves none of it.
    tran.commit();
    return plan;
}

} // namespace

int main(int argc, char *argv[])
{
    // Five runs unless the command line gives another count.
    TBenchHost host(argc, argv, "bdeliverbench", 5);
    // A non-zero start code (2 for a wrong command line, 1 for a host that did not start) becomes
    // the exit code; the reason is already printed.
    if (const int failed = host.Start())
        return failed;
    const int runs = host.Runs();
    try {
        fb::Database &db = *DM->DB();
        const qint64 curriculum = makeCurriculum(db);
        TVelmApplication &application = host.Application();
        TfmStudentList *main = application.MainWindow();
        fb::DataSet *students = main->Students();
        QItemSelectionModel *selection = main->Grid()->selectionModel();
        const QAbstractItemModel *model = main->Grid()->model();
        // Rewinds and fetches Students rows so that model rows 0 to 299 exist, then selects them
        // as whole rows. The master reads its students from this selection.
        students->first();
        students->fetchMore(Students);
        selection->clearSelection();
        selection->select(QItemSelection(model->index(0, 0), model->index(Students - 1, 0)),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);

        // Each figure starts at 1e18, so the first run's time always replaces it and later runs
        // keep only the smallest.
        double page = 1e18, deliver = 1e18, direct = 1e18;
        for (int run = 0; run < runs; ++run) {
            // A fresh master for each run, prepared on the curriculum built above. Its Next is the
            // step that loads the students page.
            TBDeliverMaster master(&application, nullptr);
            master.Prepare(curriculum);
            // Best(1, ...) times a single call; the minimum across the loop gives the best of the
            // runs.
            page = std::min(page, Best(1, nullptr, [&] { master.Next(); }));
            // A wrong number of loaded students throws an LxError. The catch below prints it and
            // exits with 1, so no figures are printed for a bad selection.
            if (master.Students().Students().size() != Students)
                throw LxError(QStringLiteral("%1 students loaded")
                                      .arg(master.Students().Students().size()));
            // The master's delivery is timed, then its rows are removed untimed so that the direct
            // side inserts into the same empty state.
            deliver = std::min(deliver, Best(1, nullptr, [&] { master.Deliver(); }));
            removeDelivered(db);

            // The ids and names are copied from the master's own list, so the direct side delivers
            // to exactly the students the master delivered to.
            QList<std::pair<qint64, QString>> chosen;
            for (const TDeliveryStudents::Student &s : master.Students().Students())
                chosen.append({s.id, s.fio});
            // The checked variants are spliced into the insert's text as its in (...) list. The
            // statement is therefore built once per run with the master's current choice.
            const QString variants = master.CheckedVariants();
            direct = std::min(
                    direct, Best(1, nullptr, [&] {
                        // The direct side does the same work by hand: both statements are prepared
                        // once, there is one parent journal row, and each student gets one insert
                        // and one child journal row, all inside one committed transaction.
                        fb::Transaction tran(db);
                        fb::Query insert(tran,
                                         QStringLiteral("insert into STUDENT2VARIANT(STUDENTID, "
                                                        "DISCIPLINEID, EDUYEAR, SEMESTER, "
                                                        "VARIANTID) select ?S, VI.DISCIPLINEID, "
                                                        "%1, 1, VI.VARIANTID from "
                                                        "B_VARIANT_ITEMS VI where VI.VARIANTID "
                                                        "in (%2)")
                                                 .arg(Year)
                                                 .arg(variants));
                        fb::Query journal(tran,
                                          QStringLiteral("insert into JOURNAL_ACTIONS(ID, "
                                                         "PARENTID, ACTIONTIME, MODULENAME, "
                                                         "ACTIONTYPE, ACTIONINFO) values "
                                                         "(GEN_ID(GEN_JOURNAL_ID, 1), ?P, "
                                                         "CURRENT_TIMESTAMP, ?M, '*', ?I) "
                                                         "returning ID"));
                        journal.setParam("P", DM->JournalID());
                        journal.setParam("M", QStringLiteral("Учебный план"));
                        journal.setParam("I", QStringLiteral("Разнесение"));
                        journal.execute();
                        // The parent's ID comes back through the returning clause. It becomes
                        // PARENTID of every child row, and the children get a null module name.
                        const QVariant parent = journal.value(0);
                        journal.setParam("P", parent);
                        journal.setParam("M", QVariant());
                        // Each execution of the insert…select writes one STUDENT2VARIANT row per
                        // checked variant for that student. With 10 variants and 300 students that
                        // is 3,000 rows and 300 child journal rows.
                        for (const auto &[id, fio] : chosen) {
                            insert.setParam("S", id);
                            insert.execute();
                            journal.setParam("I", fio);
                            journal.execute();
                        }
                        // The commit is inside the timed block, as is the master's.
                        tran.commit();
                    }));
            // Removed again so the next run's master starts from no delivered rows for Year.
            removeDelivered(db);
        }
        // The direct time is printed first as the baseline. The master's row then shows its ratio
        // to it; for example 13 ms against 10 ms prints 1.30x.
        PrintRow("(a) STUDENT2VARIANT and journal, 10 variants, 300 students, direct", direct);
        PrintRow("(a) master delivers 10 variants to 300 students", deliver, direct);
        PrintRow("(b) students page for 300 selected students", page);
    } catch (const std::exception &error) {
        // Errors from any step, including the count check, end here with exit code 1.
        std::fprintf(stderr, "bdeliverbench: %s\n", qPrintable(ErrorMessage(error)));
        return 1;
    }
    return 0;
}
