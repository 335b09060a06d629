// Measures the exam sheet wizard on a course of 1,000 students in 40 groups with 6 disciplines
// (added by the bench to the database made by run.sh, in a faculty of its own), "Курса по
// группам", all six lines in one run:
//   (a) the preparation alone (Prepare);
//   (b) the preparation and the creation (Prepare + Create: 240 sheets, 6,000 lines bound,
//       one commit), against the same procedure calls made directly: each statement prepared
//       once, one transaction, the same rows read and written.
// The sheets of each run are removed again, untimed. Every figure is the best of the runs.
//
//     testlistbench <database> [runs]

#include <benchhost.h>
#include <lxlib/lxerror.h>
#include <testlistcreate.h>
#include <velmapplication.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QList>
#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

// The course the bench adds: 1,000 students spread over 40 groups, each student with 6 plan lines.
// Every row carries Department, so the deletes by department below reach only the bench's own
// students and sheets.
constexpr int Students = 1000;
constexpr int Groups = 40;
constexpr int Lines = 6;
constexpr int Department = 32000;
// Student ids run from FirstId to FirstId + 999. `first` (FirstId) is the student passed both to
// the wizard's Prepare and to the direct procedure call as ?S.
constexpr qint64 FirstId = 900000000;
constexpr int PlanId = 202003;

// Deletes the department's students before inserting them again, so a rerun on the same database
// starts from the same rows. The department and the 2020 year are upserted by key, so repeating
// them changes nothing. Everything is committed once at the end.
void addCourse(fb::Transaction &tran)
{
    tran.ensureStarted();
    fb::Query::run(tran,
                   QStringLiteral("delete from STUDENTS where DEPARTMENTID = %1").arg(Department));
    fb::Query::run(tran,
                   QStringLiteral("update or insert into GUIDE_DEPARTMENT (DEPARTMENTID, "
                                  "DEPARTMENT) values (%1, 'Факультет замеров') matching "
                                  "(DEPARTMENTID)")
                           .arg(Department));
    fb::Query::run(tran,
                   QStringLiteral("update or insert into GUIDE_EDUYEAR (EDUYEAR, EDUYEARSTR) "
                                  "values (2020, '2020/21') matching (EDUYEAR)"));
    // The first six disciplines by id become the six lines: line n gets disciplines[n - 1]. A
    // database with fewer than six raises LxError before any student is inserted.
    QList<int> disciplines;
    fb::Query found(tran,
                    QStringLiteral("select first 6 DISCIPLINEID from GUIDE_DISCIPLINE "
                                   "order by DISCIPLINEID"));
    found.execute();
    while (found.next())
        disciplines << found.value(0).toInt();
    if (disciplines.size() < Lines)
        throw LxError(QStringLiteral("the database has fewer than 6 disciplines"));
    // Each of the three statements is prepared once and executed again with new parameters for
    // every row: 1,000 students, 1,000 plans and 6,000 marks.
    fb::Query student(tran,
                      QStringLiteral("insert into STUDENTS (STUDENTID, LASTNAME, FIO, GROUPNUM, "
                                     "DEPARTMENTID, OWNER) values (?ID, ?NAME, ?NAME, ?GRP, ?DEP, "
                                     "'SYSDBA')"));
    fb::Query plan(tran,
                   QStringLiteral("insert into STUDENTPLAN (STUDENTID, EDUYEAR, SEMESTER) "
                                  "values (?ID, 2020, 3)"));
    fb::Query line(tran,
                   QStringLiteral("insert into STUDENTMARK (STUDENTID, PLANID, NUMORDER, "
                                  "DISCIPLINEID, DISCIPLINETYPE, FORMREPORT) values (?ID, ?P, ?N, "
                                  "?D, 'Н', 'э')"));
    for (int i = 0; i < Students; ++i) {
        const qint64 id = FirstId + i;
        student.setParam("ID", id);
        student.setParam("NAME", QStringLiteral("Замеров %1").arg(i, 4, 10, QLatin1Char('0')));
        // The group is "Б-" followed by 100 + i % 40. For example, student 41 lands in Б-101, so
        // each of the 40 groups gets 25 students.
        student.setParam("GRP", QStringLiteral("Б-%1").arg(100 + i % Groups));
        student.setParam("DEP", Department);
        student.execute();
        plan.setParam("ID", id);
        plan.execute();
        for (int n = 1; n <= Lines; ++n) {
            line.setParam("ID", id);
            line.setParam("P", PlanId);
            line.setParam("N", n);
            line.setParam("D", disciplines[n - 1]);
            line.execute();
        }
    }
    tran.commit();
}

// This is the untimed set-up of every measurement. It deletes all sheets of the bench's department
// and commits, so the next timed call creates them afresh.
void removeSheets(fb::Transaction &tran)
{
    tran.ensureStarted();
    fb::Query::run(
            tran,
            QStringLiteral("delete from STUDENTTESTLIST where DEPARTMENTID = %1").arg(Department));
    tran.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    TBenchHost host(argc, argv, "testlistbench", 5);
    // A non-zero result from Start is returned as the exit code before anything touches the
    // database.
    if (const int failed = host.Start())
        return failed;
    const int runs = host.Runs();
    try {
        // One transaction serves the course set-up, every removeSheets and the direct variant.
        // Each use restarts it through ensureStarted or start.
        fb::Transaction tran(*DM->DB());
        addCourse(tran);
        const QList<int> lines{1, 2, 3, 4, 5, 6};
        const QVariant first = FirstId;

        // Both wizard measurements prepare through this lambda, so they differ only by Create. It
        // chooses course by groups with the number template "D/G-N" and prepares the six lines for
        // student `first` and plan PlanId.
        const auto prepare = [&](TTestListCreate &create) {
            create.Choice = TTestListSet::ForCourseByGroups;
            create.AutoNum.Template = QStringLiteral("D/G-N");
            create.Prepare(first, PlanId, lines);
        };
        int sheets = 0;
        int bound = 0;
        // Each figure starts at 1e18 so the first min takes the first measurement. Every run adds
        // one timed call (Best with 1) after an untimed removeSheets, and the minimum over the
        // runs is kept.
        double prepared = 1e18, wizard = 1e18, direct = 1e18;
        for (int run = 0; run < runs; ++run) {
            prepared = std::min(prepared,
                                Best(
                                        1,
                                        [&] { removeSheets(tran); },
                                        [&] {
                                            TTestListCreate create;
                                            prepare(create);
                                            // Only the sheet count is kept, for the heading line
                                            // printed at the end.
                                            sheets = int(create.Sheets().Sheets.size());
                                        }));
            // The data module's transaction is committed after Best returns, so this commit falls
            // outside the measured time.
            DM->Tran()->commit();
            wizard = std::min(wizard,
                              Best(
                                      1,
                                      [&] { removeSheets(tran); },
                                      [&] {
                                          TTestListCreate create;
                                          prepare(create);
                                          // Create runs on the same object Prepare filled, so it
                                          // works from what that preparation left.
                                          create.Create();
                                      }));
            DM->Tran()->commit();
            direct = std::min(
                    direct,
                    Best(
                            1,
                            [&] { removeSheets(tran); },
                            [&] {
                                // The direct variant starts its transaction and prepares its three
                                // statements inside the timed call. They are then reused for every
                                // line and row.
                                tran.start();
                                // Rows come ordered by group, then by name, so the students of one
                                // group arrive consecutively. The group change test below then
                                // opens one sheet per group and line.
                                fb::Query students(
                                        tran,
                                        QStringLiteral(
                                                "select S.STUDENTID, S.FIO, SPGS.GROUPNUM, "
                                                "SPGS.NUMORDER from "
                                                "SP_GETSTUDENTSFORTESTLIST_2(?S, "
                                                "?P, ?N, 0, null) SPGS inner join STUDENTS S on "
                                                "S.STUDENTID = SPGS.STUDENTID order by "
                                                "SPGS.GROUPNUM, "
                                                "S.FIO"));
                                fb::Query header(
                                        tran,
                                        QStringLiteral(
                                                "select TESTLISTID from SP_TESTLIST_I(?NUM, "
                                                "null, 0, ?DEP, ?GRP, 3, 2020, ?D, 'Н', 'э')"));
                                fb::Query bind(
                                        tran,
                                        QStringLiteral(
                                                "execute procedure SP_SETSTUDENTTESTLIST(?S, ?P, "
                                                "?N, ?T, 0)"));
                                // `bound` counts every binding over all six lines; with 1,000
                                // students and 6 lines it reaches 6,000 when each student is
                                // returned for each line.
                                bound = 0;
                                for (int n : lines) {
                                    students.setParam("S", first);
                                    students.setParam("P", PlanId);
                                    students.setParam("N", n);
                                    students.execute();
                                    // `group` and `sheet` are reset for every line, so the first
                                    // row of each line always opens a new sheet.
                                    QString group;
                                    QVariant sheet;
                                    while (students.next()) {
                                        const QString rowGroup = students.value(2).toString();
                                        if (sheet.isNull() || rowGroup != group) {
                                            group = rowGroup;
                                            header.setParam(
                                                    "NUM",
                                                    QStringLiteral("%1/%2").arg(n).arg(group));
                                            header.setParam("DEP", Department);
                                            header.setParam("GRP", group);
                                            header.setParam("D", n);
                                            // The header is executed, its single TESTLISTID row is
                                            // read, and the statement is closed so it can be
                                            // executed again for the next group.
                                            header.execute();
                                            header.next();
                                            sheet = header.value(0);
                                            header.close();
                                            // A journal entry is written for each sheet created,
                                            // on the same transaction handle, so it belongs to the
                                            // run's single commit.
                                            DM->Journal(group,
                                                        QStringLiteral("Учебная карточка"),
                                                        QStringLiteral("+"),
                                                        tran.handle(),
                                                        0);
                                        }
                                        // The student and the plan line number come from the
                                        // current row and are bound to the sheet opened for its
                                        // group.
                                        bind.setParam("S", students.value(0));
                                        bind.setParam("P", PlanId);
                                        bind.setParam("N", students.value(3));
                                        bind.setParam("T", sheet);
                                        bind.execute();
                                        ++bound;
                                    }
                                }
                                // One commit covers the whole run, all sheets and bindings.
                                tran.commit();
                            }));
        }
        // After the last run, no sheets of the bench stay behind.
        removeSheets(tran);

        std::printf("testlistbench: %s, %d sheets, %d lines, best of %d runs\n",
                    qPrintable(host.Database()),
                    sheets,
                    bound,
                    runs);
        PrintRow("(a) preparation of 6 lines for the course", prepared);
        PrintRow("(b) the procedures called directly", direct);
        // The wizard's figure is printed against the direct one as its reference.
        PrintRow("(b) preparation and creation", wizard, direct);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "testlistbench: %s\n", qPrintable(ErrorMessage(error)));
        return 1;
    }
    return 0;
}
