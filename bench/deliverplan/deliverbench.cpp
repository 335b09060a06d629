// Measures the curriculum delivery master on the host's register over a large database (made
// by run.sh):
//   (a) "Готово" for 2,000 selected students and a curriculum of 10 lines (the parent journal
//       row, SP_DELIVERPLAN and a child journal row per student, committed), against the same
//       procedure calls and journal inserts prepared once and run directly in one transaction;
//   (b) the second page for 5,000 selected students (the selection through SELECTEDIDS and the
//       students with their plans), which should take under a second.
// The delivered plans are removed, untimed, before each run; the two sides of (a) take turns
// and every figure is the best of the runs.
//
//     deliverbench <database> [runs]

#include <benchhost.h>
#include <delivermaster.h>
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

// Students that are delivered to in part (a); the selection is the first 2,000 register rows.
constexpr int Delivered = 2000;
// Students selected for the page timing in part (b); LoadStudents must return exactly this many.
constexpr int Loaded = 5000;
constexpr int Lines = 10;
constexpr int Year = 2029;
// 2029 * 100 + 1 = 202901, the PLANID that STUDENTPLAN rows are deleted by, both before the
// curriculum is built and after each timed side.
constexpr qint64 PlanKey = Year * 100 + 1;

// Rebuilds the curriculum of Year in one committed transaction: removes plans with PlanKey and
// every EPTITLE of Year, then inserts a title with a fresh key and its Lines discipline lines. The
// title's key is returned for the master.
qint64 makeCurriculum(fb::Database &db)
{
    fb::Transaction tran(db);
    fb::Query::run(tran, QStringLiteral("delete from STUDENTPLAN where PLANID = %1").arg(PlanKey));
    fb::Query::run(tran, QStringLiteral("delete from EPTITLE where EDUYEAR = %1").arg(Year));
    const qint64 id
            = fb::Query::scalar(tran, QStringLiteral("select ID from SP_GEN_UID")).toLongLong();
    fb::Query::run(tran,
                   QStringLiteral("insert into EPTITLE (EPTITLEID, EDUYEAR, SEMESTER, "
                                  "SPECIALITYID, ORDERNUM, ORDERDATE) values (%1, %2, 1, 1, "
                                  "'1-уп', '2029-06-25')")
                           .arg(id)
                           .arg(Year));
    // One insert…select makes all the lines: the first Lines rows of GUIDE_DISCIPLINE, each with a
    // new GEN_UID key and its DISCIPLINEID also used as SORTORDER.
    fb::Query::run(tran,
                   QStringLiteral("insert into EPDISCIPLINE (EPDISCIPLINEID, EPTITLEID, "
                                  "SORTORDER, DISCIPLINEID, DISCIPLINETYPE, FORMREPORT, "
                                  "HOURSTHEORETICAL, HOURSPRACTICAL, HOURSSELF) select first %1 "
                                  "GEN_ID(GEN_UID, 1), %2, DISCIPLINEID, DISCIPLINEID, 'Н', "
                                  "'э', 36, 72, 36 from GUIDE_DISCIPLINE")
                           .arg(Lines)
                           .arg(id));
    tran.commit();
    return id;
}

// Deletes the delivered plans in their own committed transaction, untimed, so each side of (a)
// starts from the same state.
void removePlans(fb::Database &db)
{
    fb::Transaction tran(db);
    fb::Query::run(tran, QStringLiteral("delete from STUDENTPLAN where PLANID = %1").arg(PlanKey));
    tran.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    TBenchHost host(argc, argv, "deliverbench", 5);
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
        // Rewinds the register, fetches count rows and selects model rows 0 to count - 1 as whole
        // rows. The master takes its students from this selection.
        const auto select = [&](int count) {
            students->first();
            students->fetchMore(count);
            selection->clearSelection();
            selection->select(QItemSelection(model->index(0, 0), model->index(count - 1, 0)),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        };

        // (b) The second page for Loaded students.
        select(Loaded);
        // Starts at 1e18 so the first run's time replaces it.
        double page = 1e18;
        for (int run = 0; run < runs; ++run) {
            // A new master each run, opened on the curriculum. Only LoadStudents is timed, and
            // Cancel closes the master without delivering.
            TDeliverMaster master(&application);
            master.Open(curriculum);
            page = std::min(page, Best(1, nullptr, [&] { master.LoadStudents(); }));
            // A count other than Loaded throws, ending the program with exit code 1 before any
            // figure is printed.
            if (master.Students().size() != Loaded)
                throw LxError(QStringLiteral("%1 students loaded").arg(master.Students().size()));
            master.Cancel();
        }

        // (a) Delivering to Delivered students, with the direct calls in turns.
        select(Delivered);
        // The students are loaded once, untimed, from a cancelled master, and reused by every
        // direct run, so both sides deliver to the same 2,000 students.
        QList<std::pair<qint64, QString>> chosen;
        {
            TDeliverMaster master(&application);
            master.Open(curriculum);
            master.LoadStudents();
            for (const TDeliverMaster::Student &student : master.Students())
                chosen.append({student.id, student.fio});
            master.Cancel();
        }
        double deliver = 1e18, direct = 1e18;
        // The master and the direct calls take turns in each run, so a change of load on the
        // machine affects both.
        for (int run = 0; run < runs; ++run) {
            TDeliverMaster master(&application);
            master.Open(curriculum);
            master.LoadStudents();
            // Only Deliver is timed; the master was opened and its students loaded beforehand.
            deliver = std::min(deliver, Best(1, nullptr, [&] { master.Deliver(); }));
            removePlans(db);
            // The checked lines are passed to the procedure as a parameter, not spliced into the
            // statement text.
            const QString lines = master.CheckedLines();
            direct = std::min(direct, Best(1, nullptr, [&] {
                                  fb::Transaction tran(db);
                                  // The procedure call and the journal insert are both prepared
                                  // once per run, inside the timed block, as the master's own work
                                  // would be.
                                  fb::Query call(tran,
                                                 QStringLiteral("execute procedure "
                                                                "SP_DELIVERPLAN(?E, ?S, ?L)"));
                                  fb::Query journal(
                                          tran,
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
                                  // The ID returned for the parent journal row becomes PARENTID of
                                  // each child row; children get a null module name.
                                  const QVariant parent = journal.value(0);
                                  // The curriculum and the lines stay fixed for the loop, so only
                                  // the student parameter changes between calls.
                                  call.setParam("E", curriculum);
                                  call.setParam("L", lines);
                                  journal.setParam("P", parent);
                                  journal.setParam("M", QVariant());
                                  // Per student: one SP_DELIVERPLAN call and one child journal row
                                  // with the student's name, 2,000 of each in total.
                                  for (const auto &[id, fio] : chosen) {
                                      call.setParam("S", id);
                                      call.execute();
                                      journal.setParam("I", fio);
                                      journal.execute();
                                  }
                                  tran.commit();
                              }));
            // Removed again so the next run's master starts without delivered plans.
            removePlans(db);
        }
        // The direct figure is the baseline; the master's line shows its ratio to it.
        PrintRow("(a) SP_DELIVERPLAN and journal, 2,000 students, direct", direct);
        PrintRow("(a) master delivers to 2,000 students", deliver, direct);
        PrintRow("(b) second page for 5,000 selected students", page);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "deliverbench: %s\n", qPrintable(ErrorMessage(error)));
        return 1;
    }
    return 0;
}
