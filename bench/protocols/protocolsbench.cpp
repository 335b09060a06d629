// Measures a relative ranking by the protocols master with its log on screen, on the largest
// speciality's course of the database made by run.sh (the bench gives that course a discipline
// of three modules, every student on one sheet per module, a few failing), against the same
// statements run directly through velmfb in one transaction: the cohort's select, the
// protocol's row, a row per student (prepared once) and the thresholds, graded by the same
// function. Both roll back. Every figure is the best of the runs.
//
//     protocolsbench <database> [runs]

#include "ectsranking.h"
#include "fmprotocolmaster.h"

#include <benchhost.h>
#include <lxlib/lxerror.h>
#include <velmapplication.h>
#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDate>
#include <QPushButton>

#include <cstdio>
#include <vector>

namespace {

// Fixed ids for the bench's own discipline: Variant is the discipline's variant, and Variant + 1
// to Variant + Modules serve both as the module variants and as their test sheets' ids.
constexpr int Discipline = 32000;
constexpr int Year = 2020;
// With Year, this gives the semester key Year * 100 + Semester = 202005 that the cohort select
// compares against.
constexpr int Semester = 5;
constexpr qint64 Variant = 950000000;
constexpr int Modules = 3;

// One speciality and course pair from STUDENTS, with how many students it has.
struct Course
{
    int speciality = 0;
    int course = 0;
    int students = 0;
};

// Groups the students by speciality and course and takes the pair with the highest count. It
// throws when no student has both a speciality and a course.
Course largestCourse(fb::Database &db)
{
    fb::Transaction tran(db);
    fb::Query q(tran,
                QStringLiteral("select first 1 SPECIALITYID, COURSE, count(*) from STUDENTS where "
                               "SPECIALITYID is not null and COURSE is not null group by 1, 2 "
                               "order by 3 desc"));
    q.execute();
    if (!q.next())
        throw LxError(QStringLiteral("the database has no students with a speciality"));
    // The columns are read in the select's order: speciality, course, count.
    Course c{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
    q.close();
    tran.commit();
    return c;
}

// The course's discipline with its modules, sheets and scores (made again on every start).
void addScores(fb::Database &db, const Course &c)
{
    // Everything is set up in one transaction that commits at the end. The deletes run before the
    // inserts so that an earlier start's rows under the same fixed ids go first.
    fb::Transaction tran(db);
    tran.start();
    const auto run = [&tran](const QString &sql) { fb::Query::run(tran, sql); };
    run(QStringLiteral("delete from RANKING_PROTOCOLS where DISCIPLINEID = %1").arg(Discipline));
    run(QStringLiteral("delete from B_TESTLIST where VARIANTID between %1 and %2")
                .arg(Variant)
                .arg(Variant + Modules));
    run(QStringLiteral("delete from STUDENT2VARIANT where DISCIPLINEID = %1").arg(Discipline));
    run(QStringLiteral("delete from B_VARIANT_ITEMS where VARIANTID = %1").arg(Variant));
    // "update or insert ... matching" keeps a single discipline row, however many times the bench
    // starts.
    run(QStringLiteral("update or insert into GUIDE_DISCIPLINE (DISCIPLINEID, DISCIPLINE) values "
                       "(%1, 'Дисциплина замеров') matching (DISCIPLINEID)")
                .arg(Discipline));
    // The discipline's variant item, type 'D', uses its own id as HISTORYID because %1 appears
    // twice.
    run(QStringLiteral("insert into B_VARIANT_ITEMS (VARIANTID, DISCIPLINEID, BEGIN_EDUYEAR, "
                       "ITEMTYPE, HISTORYID) values (%1, %2, %3, 'D', %1)")
                .arg(Variant)
                .arg(Discipline)
                .arg(Year));
    run(QStringLiteral("insert into B_VARIANT_DISCIPLINE (VARIANTID) values (%1)").arg(Variant));
    // Each module m gets a child variant Variant + m of type 'M' with module number m. It also
    // gets a sheet with the same id and the date 2020-12-2m, so m = 1 gives 2020-12-21.
    for (int m = 1; m <= Modules; ++m) {
        run(QStringLiteral("insert into B_VARIANT_ITEMS (VARIANTID, PARENTVARIANTID, DISCIPLINEID, "
                           "ITEMTYPE) values (%1, %2, %3, 'M')")
                    .arg(Variant + m)
                    .arg(Variant)
                    .arg(Discipline));
        run(QStringLiteral("insert into B_VARIANT_MODULE (VARIANTID, MODULENUM, MODULETHEME) "
                           "values (%1, %2, 'Модуль %2')")
                    .arg(Variant + m)
                    .arg(m));
        run(QStringLiteral("insert into B_TESTLIST (TESTLISTID, TESTLISTNUM, TESTDATE, SEMESTER, "
                           "EDUYEAR, VARIANTID) values (%1, '%2', '2020-12-2%2', %3, %4, %1)")
                    .arg(Variant + m)
                    .arg(m)
                    .arg(Semester)
                    .arg(Year));
    }
    // The course's student ids are collected first. Then each student gets one STUDENT2VARIANT row
    // and one score row per module.
    fb::Query students(tran,
                       QStringLiteral("select STUDENTID from STUDENTS where SPECIALITYID = ?S and "
                                      "COURSE = ?C"));
    students.setParam("S", c.speciality);
    students.setParam("C", c.course);
    fb::Query assign(tran,
                     QStringLiteral("insert into STUDENT2VARIANT (STUDENTID, DISCIPLINEID, "
                                    "EDUYEAR, SEMESTER, VARIANTID) values (?ID, ?D, ?Y, ?S, ?V)"));
    fb::Query score(tran,
                    QStringLiteral("insert into STUDENT2TESTLIST (STUDENTID, TESTLISTID, "
                                   "CREDITS_CUR, CREDITS_IND, CREDITS_TEST) values (?ID, ?T, ?C, "
                                   "?I, ?X)"));
    students.execute();
    std::vector<qint64> ids;
    while (students.next())
        ids.push_back(students.value(0).toLongLong());
    for (size_t i = 0; i < ids.size(); ++i) {
        assign.setParam("ID", ids[i]);
        assign.setParam("D", Discipline);
        assign.setParam("Y", Year);
        assign.setParam("S", Semester);
        assign.setParam("V", Variant);
        assign.execute();
        for (int m = 1; m <= Modules; ++m) {
            // k is a spread-out value from 0 to 96. For i = 0 and m = 1, k = 11, which gives a
            // current score of 51, an individual score of 11 and a test score of 61.
            const int k = int((i * 37 + size_t(m) * 11) % 97);
            score.setParam("ID", ids[i]);
            score.setParam("T", Variant + m);
            score.setParam("C", 40 + k % 70);
            score.setParam("I", k % 20);
            // Students 7, 48, 89 and so on score 30 on module 2. That is below the 50 the cohort
            // select counts as passed, so their PASSED is lower than MODULES and they rank as low.
            // Every other test score falls between 50 and 79.
            score.setParam("X", i % 41 == 7 && m == 2 ? 30 : 50 + k % 30);
            score.execute();
        }
    }
    tran.commit();
}

// protocol.pass's cohort select for a speciality.
const QString CohortSql = QStringLiteral(
        "select S.STUDENTID, S.FIO, count(*) as MODULES, count(S2T.STUDENTID) as SCORED, "
        "sum(coalesce(S2T.CREDITS_CUR, 0) + coalesce(S2T.CREDITS_IND, 0) + "
        "coalesce(S2T.CREDITS_TEST, 0)) as TOTAL, sum(case when S2T.CREDITS_TEST >= 50 and "
        "coalesce(S2T.TESTRESULTID, 0) = 0 then 1 else 0 end) as PASSED, max((select "
        "max(S2V.EDUYEAR * 100 + S2V.SEMESTER) from STUDENT2VARIANT S2V where S2V.STUDENTID = "
        "S.STUDENTID and S2V.DISCIPLINEID = :DISCIPLINEID and S2V.EDUYEAR * 100 + S2V.SEMESTER "
        "<= :SEMKEY)) as BEGINKEY from STUDENTS S inner join V_STUDENT_MODULES SM on "
        "SM.STUDENTID = S.STUDENTID and SM.DISCIPLINEID = :DISCIPLINEID and SM.STUDYPLANID <= "
        ":SEMKEY inner join B_VARIANT_MODULE VM on VM.VARIANTID = SM.VARIANTID and VM.MODULENUM "
        "<= :MAXMODULENUM left join V_STUDENT2TESTLIST_LASTRETAKE LR on LR.STUDENTID = "
        "S.STUDENTID and LR.VARIANTID = SM.VARIANTID left join STUDENT2TESTLIST S2T on "
        "S2T.STUDENTID = S.STUDENTID and S2T.TESTLISTID = iif(LR.TESTDATE <= :CREATEDATE, "
        "LR.TESTLISTID, (select first 1 S2.TESTLISTID from STUDENT2TESTLIST S2 inner join "
        "B_TESTLIST T2 on T2.TESTLISTID = S2.TESTLISTID where S2.STUDENTID = S.STUDENTID and "
        "T2.VARIANTID = SM.VARIANTID and T2.TESTDATE <= :CREATEDATE order by T2.TESTDATE desc, "
        "T2.TESTLISTID desc)) where S.SPECIALITYID = "
        ":SPECIALITYID and exists (select 1 from V_STUDENT_MODULES SM1 where SM1.STUDENTID = "
        "S.STUDENTID and SM1.DISCIPLINEID = :DISCIPLINEID and SM1.EDUYEAR = :EDUYEAR and "
        "SM1.SEMESTER = :SEMESTER) group by S.STUDENTID, S.FIO");

// Runs the ranking's statements directly: the cohort select, scoring and sorting in memory, the
// grades, then inserts of the protocol, its student rows and its thresholds. It returns the number
// of students ranked.
int directRanking(fb::Database &db, int speciality)
{
    fb::Transaction tran(db);
    tran.start();
    fb::Query cohort(tran, CohortSql);
    cohort.setParam("DISCIPLINEID", Discipline);
    cohort.setParam("EDUYEAR", Year);
    cohort.setParam("SEMESTER", Semester);
    cohort.setParam("SEMKEY", Year * 100 + Semester);
    // A module number limit of 99 takes in all three modules.
    cohort.setParam("MAXMODULENUM", 99);
    cohort.setParam("SPECIALITYID", speciality);
    // The creation date is today, so the 2020 sheets are all dated before it.
    cohort.setParam("CREATEDATE", QDate::currentDate());
    cohort.execute();
    struct Row
    {
        QVariant id;
        QString fio;
        qint64 score;
        bool low;
        QString ects;
    };
    std::vector<Row> rows;
    while (cohort.next()) {
        // Column 2 is MODULES, 3 is SCORED, 4 is TOTAL and 5 is PASSED.
        const qint64 scored = cohort.value(3).toLongLong();
        const qint64 total = cohort.value(4).toLongLong();
        // The score is TOTAL * 100 / SCORED rounded half up, in hundredths. For example, a total
        // of 366 over 3 modules gives (73200 + 3) / 6 = 12200. A student with nothing scored gets
        // 0. A row is low when fewer modules were passed than taken.
        rows.push_back({cohort.value(0),
                        cohort.value(1).toString(),
                        scored ? (total * 200 + scored) / (2 * scored) : 0,
                        cohort.value(5).toLongLong() < cohort.value(2).toLongLong(),
                        {}});
    }
    // The sort puts rows that are not low first, then higher scores, then names compared
    // case-folded. Being stable, it keeps equal rows in fetch order.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        if (a.low != b.low)
            return !a.low;
        if (a.score != b.score)
            return a.score > b.score;
        return a.fio.toCaseFolded() < b.fio.toCaseFolded();
    });
    // Only rows that are not low get a score here, and they sort first. So the grade at index i
    // belongs to row i for every such row, while low rows take FX without indexing the grades.
    std::vector<qint64> scores;
    for (const Row &r : rows)
        if (!r.low)
            scores.push_back(r.score);
    const QStringList grades = ects::RelativeGrades(scores);
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].ects = rows[i].low ? QStringLiteral("FX") : grades[qsizetype(i)];

    // The protocol id comes from SP_GEN_UID.
    const QVariant id = fb::Query::scalar(tran, QStringLiteral("select ID from SP_GEN_UID"));
    fb::Query::run(tran,
                   QStringLiteral("insert into RANKING_PROTOCOLS (PROTOCOLID, PARENTPROTOCOLID, "
                                  "EDUYEAR, SEMESTER, DISCIPLINEID, SPECIALITYID, DEPARTMENTID, "
                                  "BEGINSTUDYPLANID, CREATEDATE, ISPRELIMINARY) values (?ID, null, "
                                  "?Y, ?S, ?D, ?SP, null, ?B, current_date, 0)"),
                   {{QStringLiteral("ID"), id},
                    {QStringLiteral("Y"), Year},
                    {QStringLiteral("S"), Semester},
                    {QStringLiteral("D"), Discipline},
                    {QStringLiteral("SP"), speciality},
                    {QStringLiteral("B"), Year * 100 + Semester}});
    fb::Query insert(tran,
                     QStringLiteral("insert into STUDENT2PROTOCOL (PROTOCOLID, STUDENTID, "
                                    "CREDITS_AVG, ECTS, SORTORDER, PLACE, LOW_EXISTS) values (:P, "
                                    ":S, :A, :E, :O, :PL, :L)"));
    for (size_t i = 0; i < rows.size(); ++i) {
        insert.setParam("P", id);
        insert.setParam("S", rows[i].id);
        // Scores are stored as credits, so 12200 becomes 122.0.
        insert.setParam("A", double(rows[i].score) / 100);
        insert.setParam("E", rows[i].ects);
        // Low rows are moved down by 100000000, so any of them with a score below that sorts under
        // every row that is not low.
        insert.setParam("O", rows[i].low ? rows[i].score - 100000000 : rows[i].score);
        // PLACE is the 1-based position in the sorted order.
        insert.setParam("PL", int(i + 1));
        insert.setParam("L", rows[i].low ? 1 : 0);
        insert.execute();
    }
    fb::Query threshold(tran,
                        QStringLiteral("insert into RANKING_PROTOCOLS_ECTS (PROTOCOLID, ECTS, "
                                       "CREDITS_MIN, CREDITS_MAX) values (:P, :E, :MN, :MX)"));
    // The grade thresholds come from the same scores and grades and are stored in credits, like
    // the averages.
    for (const ects::TThreshold &t : ects::RelativeThresholds(scores, grades)) {
        threshold.setParam("P", id);
        threshold.setParam("E", t.Ects);
        threshold.setParam("MN", double(t.CreditsMin) / 100);
        threshold.setParam("MX", double(t.CreditsMax) / 100);
        threshold.execute();
    }
    // Rolling back leaves the database as addScores left it, so every run ranks the same data.
    tran.rollback();
    return int(rows.size());
}

} // namespace

int main(int argc, char *argv[])
{
    TBenchHost host(argc, argv, "protocolsbench", 5);
    if (const int failed = host.Start())
        return failed;
    try {
        fb::Database &db = *DM->DB();
        // The course and its scores are set up once, before any timing, so the setup is not
        // measured.
        const Course course = largestCourse(db);
        addScores(db, course);
        std::printf("speciality %d, course %d: %d students, %d modules each\n",
                    course.speciality,
                    course.course,
                    course.students,
                    Modules);

        int ranked = 0;
        // No preparation step is passed, and the last run's count is kept for the printout.
        const double direct
                = Best(host.Runs(), {}, [&] { ranked = directRanking(db, course.speciality); });
        TProtocolMasterArgs args;
        args.EduYear = Year;
        args.Semester = Semester;
        args.DisciplineID = Discipline;
        args.SpecialityID = course.speciality;
        TfmProtocolMaster window(db, &host.Application(), args);
        window.Master().SetProtocolFor(0);
        window.Master().SetRankingType(0);
        window.show();
        // The Back click is given to Best apart from the timed work. It returns the master from
        // the created state, so each timed Next creates the protocol again.
        const double master = Best(
                host.Runs(),
                [&] { window.BackButton()->click(); },
                [&] {
                    window.NextButton()->click();
                    // A master that stops short of creating the protocol throws, so a failed run
                    // is not reported as a fast one. The catch below prints the error and exits
                    // with 1.
                    if (window.Master().CurrentState() != TProtocolMaster::State::Created)
                        throw LxError(QStringLiteral("the master did not create the protocol"));
                });
        // The master is left out of the created state before the results are printed.
        window.BackButton()->click();
        std::printf("%d students ranked\n", ranked);
        PrintRow("statements through velmfb, one transaction", direct);
        // The master's time is printed with the direct statements as its baseline.
        PrintRow("protocols master (protocol.pass, log on screen)", master, direct);
    } catch (const std::exception &e) {
        // ErrorMessage builds the text that is printed in the local 8-bit encoding.
        std::fprintf(stderr, "protocolsbench: %s\n", ErrorMessage(e).toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
