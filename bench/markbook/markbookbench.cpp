// Measures the record card on the host's register over a large database (made by run.sh):
//   (a) LoadCard for a student with 12 plans (a graduate of a six-year speciality), against
//       the statements it runs, run and read directly: the two presence tests, the plan list
//       and the lines of the last plan (the drop-down lists are read once and kept by both);
//   (b) STUDENTMARK_MU_HOURS for 5,000 students who share a line, against a direct UPDATE of
//       the same lines over the same ids (in slices of 1,000, Firebird's IN taking at most
//       1,500 values), both looking the lines up by their key. Each run is rolled back;
//   (c) the credit page's load for the credit student with the most sheet rows, against its
//       two selects (the semesters, the results of the last one) run and read directly;
//   (d) opening a module sheet of 30 students (made from a larger one when the demo's groups
//       are larger), against its two selects (the heading, the rows with their protocol
//       dates) run and read directly;
//   (e) preparing the module sheets of that sheet's module for its first student's group.
// (c) to (e) need the credit cohort of the demo; without module sheets they are left out.
// Each side runs in turns with its baseline; every figure is the best of the runs.
//
//     markbookbench <database> [runs]

#include <benchhost.h>
#include <lxlib/lxerror.h>
#include <markbook.h>
#include <markbookb.h>
#include <markbooktrad.h>
#include <testlistcreateb.h>
#include <testlistsheetb.h>
#include <velmapplication.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmtypelib/ivelmdata.h>

#include <QStringList>

#include <algorithm>
#include <cstdio>

namespace {

// Each timed side repeats its work this many times, and the single-load rows divide by it: a best
// of 0.5 s for 50 loads prints as 0.01 s for one.
constexpr int Loads = 50;
// At most this many students of the shared line are taken for (b); fewer are used with a warning
// when the database has fewer.
constexpr int Selected = 5000;
// Ids per direct UPDATE: 5,000 ids make five statements of 1,000 ids each, below Firebird's
// 1,500-value limit for IN.
constexpr int Slice = 1000;

// Runs a select and reads every value of every row, as a data set fetching all does.
void readAll(fb::Query &query, const QVariantHash &params)
{
    // Parameters are bound by name, so every key of the hash must be a parameter the statement
    // declares.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.setParam(it.key(), it.value());
    query.execute();
    // Each value is fetched and thrown away, so the timing includes transfer and conversion, not
    // just execution.
    while (query.next())
        for (int i = 0; i < query.fieldCount(); ++i)
            (void)query.value(i);
    // The query is closed, not destroyed, so a prepared query passed in can be executed again with
    // new parameters on the next call.
    query.close();
}

// Prepares a new query on every call, so the preparation of each statement counts in the time;
// (a)'s baseline uses this form.
void readAll(fb::Transaction &tran, const QString &sql, const QVariantHash &params)
{
    fb::Query query(tran, sql);
    readAll(query, params);
}

} // namespace

int main(int argc, char *argv[])
{
    // The host parses the database and run count from the command line; the figures below take the
    // run count from it.
    TBenchHost host(argc, argv, "markbookbench", 5);
    // A non-zero result from Start is passed straight back as the exit code, before any
    // measurement.
    if (const int failed = host.Start())
        return failed;
    TVelmApplication &application = host.Application();
    const int runs = host.Runs();
    // Any std::exception from setup or measurement ends the program with a message and exit code
    // 1.
    try {
        IVelmData *data = application.Data();
        // One transaction on DM's database serves all setup queries and the direct baselines. It
        // is started and committed many times below.
        fb::Transaction tran(*DM->DB());
        tran.start();
        // A student of the register with 12 plans: a graduate of a six-year speciality when the
        // register shows one, else a sixth-year student, who gets his twelfth semester's plan
        // (a copy of the eleventh's lines) for the measurement.
        QVariant student;
        // The twelve-plan query is tried first; the eleven-plan one is tried only when no
        // twelve-plan student is found in the register.
        for (const char *sql :
             {"select STUDENTID from STUDENTPLAN group by STUDENTID having count(*) = 12",
              "select STUDENTID from STUDENTPLAN group by STUDENTID having count(*) = 11"}) {
            fb::Query candidates(tran, QString::fromLatin1(sql));
            candidates.execute();
            // At most 500 candidates per query are tried. Each is kept only if the register can
            // locate it, so the card later loads that student.
            for (int tried = 0; tried < 500 && student.isNull() && candidates.next(); ++tried)
                if (data->Locate(candidates.value(0)))
                    student = candidates.value(0);
            if (!student.isNull())
                break;
        }
        if (student.isNull())
            throw LxError(QStringLiteral("no student with 11 or 12 plans in the register"));
        // When the chosen student has 11 plans, a twelfth is added. Its year is the eleventh's
        // EDUYEAR + 1 and its semester is 12.
        if (fb::Query::scalar(
                    tran,
                    QStringLiteral("select count(*) from STUDENTPLAN where STUDENTID = ?ID"),
                    {{QStringLiteral("ID"), student}})
                    .toInt()
            == 11) {
            fb::Query::run(tran,
                           QStringLiteral("insert into STUDENTPLAN (STUDENTID, EDUYEAR, SEMESTER) "
                                          "select STUDENTID, EDUYEAR + 1, 12 from STUDENTPLAN "
                                          "where STUDENTID = ?ID and SEMESTER = 11"),
                           {{QStringLiteral("ID"), student}});
            // Copies the lines of the eleventh-semester plan, picked by the last two digits of
            // PLANID, under the new semester-12 plan found through the join.
            fb::Query::run(tran,
                           QStringLiteral("insert into STUDENTMARK (STUDENTID, PLANID, NUMORDER, "
                                          "DISCIPLINEID, DISCIPLINETYPE, FORMREPORT, ALLHOURS, "
                                          "AUDITHOURS) select SM.STUDENTID, P.PLANID, "
                                          "SM.NUMORDER, SM.DISCIPLINEID, SM.DISCIPLINETYPE, "
                                          "SM.FORMREPORT, SM.ALLHOURS, SM.AUDITHOURS from "
                                          "STUDENTMARK SM join STUDENTPLAN P on P.STUDENTID = "
                                          "SM.STUDENTID and P.SEMESTER = 12 where SM.STUDENTID "
                                          "= ?ID and mod(SM.PLANID, 100) = 11"),
                           {{QStringLiteral("ID"), student}});
            // Committed so reads in other transactions see the twelfth plan. Unlike (b)'s updates,
            // this change stays in the database.
            tran.commit();
            tran.start();
        }
        // The highest PLANID is the last plan, whose lines the direct baseline reads, as the card
        // does.
        const QVariant lastPlan = fb::Query::scalar(
                tran,
                QStringLiteral("select max(PLANID) from STUDENTPLAN where STUDENTID = ?ID"),
                {{QStringLiteral("ID"), student}});
        tran.commit();

        TMarkBook card(&application);
        // Errors the card reports are printed to stderr instead of being shown, so the loop goes
        // on.
        card.ShowError = [](const QString &message) {
            std::fprintf(stderr, "markbookbench: %s\n", qPrintable(message));
        };
        // This first, untimed load reads the drop-down lists. The timed loads then repeat only the
        // per-student work, which is also what the baseline repeats.
        card.LoadCard(); // the drop-down lists are read once
        // Confirms that the card sees all 12 plans; otherwise (a) would not measure what its rows
        // say.
        if (card.Trad().PlanTitles().size() != 12)
            throw LxError(QStringLiteral("the card shows %1 plans, not 12")
                                  .arg(card.Trad().PlanTitles().size()));

        const QVariantHash byStudent{{QStringLiteral("STUDENTID"), student}};
        // Marks()' select takes master parameters named MAS_STUDENTID and MAS_PLANID, so they are
        // named here to match it.
        const QVariantHash byPlan{{QStringLiteral("MAS_STUDENTID"), student},
                                  {QStringLiteral("MAS_PLANID"), lastPlan}};
        // The card's four reads in order: two one-row presence tests, the plan list joined to the
        // year names, and the last plan's lines. The ensureStarted call is needed because each
        // call commits.
        const auto direct = [&] {
            tran.ensureStarted();
            readAll(tran,
                    QStringLiteral("select first 1 STUDENTID from STUDENTPLAN where STUDENTID = "
                                   "?STUDENTID"),
                    byStudent);
            readAll(tran,
                    QStringLiteral("select first 1 STUDENTID from STUDENT2VARIANT where "
                                   "STUDENTID = ?STUDENTID"),
                    byStudent);
            readAll(tran,
                    QStringLiteral("SELECT SP.STUDENTID, SP.PLANID, SP.EDUYEAR, GEY.EDUYEARSTR, "
                                   "SP.SEMESTER, SP.MARKSYSTEM FROM STUDENTPLAN SP inner join "
                                   "GUIDE_EDUYEAR GEY on (GEY.EDUYEAR = SP.EDUYEAR) WHERE "
                                   "STUDENTID = ?STUDENTID order by SP.PLANID"),
                    byStudent);
            readAll(tran, card.Trad().Marks().selectSql(), byPlan);
            tran.commit();
        };
        // 1e18 stands for no figure yet, so the first run's time always replaces it under
        // std::min.
        double load = 1e18, rawLoad = 1e18;
        // In each run the card and its baseline are timed back to back. Only the smallest time of
        // each across the runs is kept.
        for (int run = 0; run < runs; ++run) {
            load = std::min(load, Best(1, nullptr, [&] {
                                for (int i = 0; i < Loads; ++i)
                                    card.LoadCard();
                            }));
            rawLoad = std::min(rawLoad, Best(1, nullptr, [&] {
                                   for (int i = 0; i < Loads; ++i)
                                       direct();
                               }));
        }

        // (b) The line most students share, and 5,000 of them.
        tran.start();
        // Groups the lines by plan, discipline, type and form and takes the largest group. That
        // group is the line shared by the most students.
        fb::Query common(tran,
                         QStringLiteral("select first 1 PLANID, DISCIPLINEID, DISCIPLINETYPE, "
                                        "FORMREPORT from STUDENTMARK group by 1, 2, 3, 4 order "
                                        "by count(*) desc"));
        common.execute();
        common.next();
        const QVariantHash line{{QStringLiteral("PLANID"), common.value(0)},
                                {QStringLiteral("DISCIPLINEID"), common.value(1)},
                                {QStringLiteral("DISCIPLINETYPE"), common.value(2)},
                                {QStringLiteral("FORMREPORT"), common.value(3)}};
        // The ids are read in STUDENTID order, so both sides of (b) work on the same 5,000
        // students on every run.
        fb::Query idsQuery(tran,
                           QStringLiteral("select STUDENTID from STUDENTMARK where PLANID = "
                                          "?PLANID and DISCIPLINEID = ?DISCIPLINEID and "
                                          "DISCIPLINETYPE = ?DISCIPLINETYPE and FORMREPORT = "
                                          "?FORMREPORT order by STUDENTID"));
        for (auto it = line.cbegin(); it != line.cend(); ++it)
            idsQuery.setParam(it.key(), it.value());
        idsQuery.execute();
        QStringList ids;
        while (idsQuery.next() && ids.size() < Selected)
            ids << idsQuery.value(0).toString();
        tran.commit();
        // A short list is only reported. (b) still runs on the ids found, so its figures then
        // cover fewer than 5,000 students.
        if (ids.size() < Selected)
            std::fprintf(stderr,
                         "markbookbench: only %lld students share the line\n",
                         qint64(ids.size()));

        // The procedure gets the same line key plus all ids as one comma-joined string. JOURNALID
        // is null and the hours are 99 and 33, the same values the UPDATE writes.
        QVariantHash hours = line;
        hours.insert(QStringLiteral("STUDENTSID"), ids.join(QLatin1Char(',')));
        hours.insert(QStringLiteral("JOURNALID"), QVariant());
        hours.insert(QStringLiteral("ALLHOURS"), 99);
        hours.insert(QStringLiteral("AUDITHOURS"), 33);
        double procedure = 1e18, rawUpdate = 1e18;
        for (int run = 0; run < runs; ++run) {
            // Each call runs in a transaction of its own and is rolled back, so every run starts
            // from the same rows.
            procedure = std::min(procedure, Best(1, nullptr, [&] {
                                     tran.start();
                                     fb::Query::run(
                                             tran,
                                             QStringLiteral("EXECUTE PROCEDURE "
                                                            "STUDENTMARK_MU_HOURS(?STUDENTSID, "
                                                            "?PLANID, ?DISCIPLINEID, "
                                                            "?DISCIPLINETYPE, ?FORMREPORT, "
                                                            "?JOURNALID, ?ALLHOURS, ?AUDITHOURS)"),
                                             hours);
                                     tran.rollback();
                                 }));
            rawUpdate = std::min(
                    rawUpdate, Best(1, nullptr, [&] {
                        tran.start();
                        // Slices begin at 0, 1000, ... up to the list size. The mid call shortens
                        // the last one: with 4,300 ids the fifth UPDATE gets 300.
                        for (qsizetype from = 0; from < ids.size(); from += Slice) {
                            QVariantHash params = line;
                            params.insert(QStringLiteral("ALLHOURS"), 99);
                            params.insert(QStringLiteral("AUDITHOURS"), 33);
                            // The ids are written into the statement text, so each slice is a new
                            // statement, prepared anew. The PLAN clause makes Firebird look up the
                            // rows through the primary key, as the procedure does.
                            fb::Query::run(tran,
                                           QStringLiteral("UPDATE STUDENTMARK SET ALLHOURS = "
                                                          "?ALLHOURS, AUDITHOURS = ?AUDITHOURS "
                                                          "WHERE PLANID = ?PLANID and DISCIPLINEID "
                                                          "= ?DISCIPLINEID and DISCIPLINETYPE = "
                                                          "?DISCIPLINETYPE and FORMREPORT = "
                                                          "?FORMREPORT and STUDENTID in (")
                                                   + ids.mid(from, Slice).join(QLatin1Char(','))
                                                   + QStringLiteral(") PLAN (STUDENTMARK INDEX "
                                                                    "(PK_STUDENTMARK))"),
                                           params);
                        }
                        // The rollback undoes all slices together, just as the procedure's run is
                        // undone.
                        tran.rollback();
                    }));
        }

        // (c) to (e): the credit cohort.
        tran.start();
        // The credit student with the most sheet rows. The result is null when STUDENT2TESTLIST is
        // empty, and (c) is then skipped.
        const QVariant credit = fb::Query::scalar(
                tran,
                QStringLiteral("select first 1 S2T.STUDENTID from STUDENT2TESTLIST S2T group by "
                               "S2T.STUDENTID order by count(*) desc"));
        // The sheet whose row count is nearest 30, with ties going to the lower id. For example,
        // sheets of 28 and 33 rows give 28, at a distance of 2 rather than 3.
        QVariant sheetId = fb::Query::scalar(
                tran,
                QStringLiteral("select first 1 TESTLISTID from STUDENT2TESTLIST group by "
                               "TESTLISTID order by abs(count(*) - 30), TESTLISTID"));
        // The demo's groups may be larger: a sheet of 30 of the students of that one is made
        // for the measurement and deleted afterwards.
        QVariant madeSheet;
        // A new sheet is made only when the nearest sheet still has more than 30 rows. A sheet of
        // 30 or fewer is measured as it is.
        if (!sheetId.isNull()
            && fb::Query::scalar(tran,
                                 QStringLiteral("select count(*) from STUDENT2TESTLIST where "
                                                "TESTLISTID = ?ID"),
                                 {{QStringLiteral("ID"), sheetId}})
                               .toInt()
                       > 30) {
            // The new sheet's id comes from SP_GEN_UID. It is also kept in madeSheet so the sheet
            // can be deleted at the end.
            madeSheet = fb::Query::scalar(tran, QStringLiteral("select ID from SP_GEN_UID"));
            const QVariantHash ids{{QStringLiteral("NEW"), madeSheet},
                                   {QStringLiteral("OLD"), sheetId}};
            // The heading is copied from the original with the number 'bench' and all other
            // columns unchanged.
            fb::Query::run(tran,
                           QStringLiteral("insert into B_TESTLIST (TESTLISTID, TESTLISTNUM, "
                                          "TESTDATE, SEMESTER, EDUYEAR, DEPARTMENTID, VARIANTID, "
                                          "GROUPNUM, ISRETAKE) select ?NEW, 'bench', TESTDATE, "
                                          "SEMESTER, EDUYEAR, DEPARTMENTID, VARIANTID, GROUPNUM, "
                                          "ISRETAKE from B_TESTLIST where TESTLISTID = ?OLD"),
                           ids);
            // Because the select has no order, "first 30" copies whichever 30 rows Firebird
            // returns first, together with their credits and results.
            fb::Query::run(tran,
                           QStringLiteral("insert into STUDENT2TESTLIST (STUDENTID, TESTLISTID, "
                                          "CREDITS_CUR, CREDITS_IND, CREDITS_TEST, TESTRESULTID) "
                                          "select first 30 STUDENTID, ?NEW, CREDITS_CUR, "
                                          "CREDITS_IND, CREDITS_TEST, TESTRESULTID from "
                                          "STUDENT2TESTLIST where TESTLISTID = ?OLD"),
                           ids);
            // The copy is committed so the sheet's own Open, which works outside this
            // transaction's uncommitted state, can read it.
            tran.commit();
            tran.start();
            sheetId = madeSheet;
        }
        QVariant sheetStudent;
        int sheetSize = 0;
        int sheetPlan = 0;
        QVariant sheetVariant;
        if (!sheetId.isNull()) {
            // The sheet's row count is only printed with (d): 30 for a made sheet, or fewer for a
            // smaller original.
            sheetSize = fb::Query::scalar(tran,
                                          QStringLiteral("select count(*) from STUDENT2TESTLIST "
                                                         "where TESTLISTID = ?ID"),
                                          {{QStringLiteral("ID"), sheetId}})
                                .toInt();
            // The sheet's first student, its plan key (EDUYEAR * 100 + SEMESTER) and its variant
            // become (e)'s arguments to Prepare.
            fb::Query head(tran,
                           QStringLiteral("select first 1 S2T.STUDENTID, TL.EDUYEAR * 100 + "
                                          "TL.SEMESTER, TL.VARIANTID from STUDENT2TESTLIST S2T "
                                          "join B_TESTLIST TL on TL.TESTLISTID = S2T.TESTLISTID "
                                          "where S2T.TESTLISTID = ?ID"));
            head.setParam("ID", sheetId);
            head.execute();
            head.next();
            sheetStudent = head.value(0);
            sheetPlan = head.value(1).toInt();
            sheetVariant = head.value(2);
        }
        tran.commit();
        // -1 marks a side that was not measured. The printing below tests for >= 0 to leave that
        // side's rows out.
        double page = -1, rawPage = -1, open = -1, rawOpen = -1, prepare = -1;
        if (!credit.isNull() && data->Locate(credit)) {
            // The card is loaded for the located credit student first. The credit page is then
            // loaded from that card.
            card.LoadCard();
            TMarkBook_B &ects = card.ECTS();
            // This first load sets the year and semester, which become the results select's
            // parameters.
            ects.Load();
            const int year = ects.EduYear();
            const int semester = ects.Semester();
            const QVariantHash semesterParams{{QStringLiteral("STUDENTID"), credit},
                                              {QStringLiteral("EDUYEAR"), year},
                                              {QStringLiteral("SEMESTER"), semester}};
            // Prepared once, as the page's data sets keep theirs.
            tran.ensureStarted();
            // Both selects are prepared once, outside the timed lambda. The readAll overload then
            // only rebinds, runs and closes them.
            fb::Query semesters(
                    tran,
                    QStringLiteral("select distinct S2M.STUDENTID, S2M.EDUYEAR, "
                                   "S2M.SEMESTER, GEY.EDUYEARSTR, cast(S2M.SEMESTER + "
                                   "S2M.EDUYEAR * 100 as BIGINT) as STUDYPLANID from "
                                   "V_STUDENT_MODULES S2M inner join B_VARIANT_MODULE VM on "
                                   "(VM.VARIANTID = S2M.VARIANTID) inner join GUIDE_EDUYEAR "
                                   "GEY on (GEY.EDUYEAR = S2M.EDUYEAR) where S2M.STUDENTID = "
                                   "?STUDENTID order by S2M.SEMESTER, S2M.EDUYEAR"));
            fb::Query results(tran,
                              QStringLiteral("select * from SP_GET_STUDENTMARKS(?STUDENTID, "
                                             "?EDUYEAR, ?SEMESTER)"));
            const auto directPage = [&] {
                readAll(semesters, {{QStringLiteral("STUDENTID"), credit}});
                readAll(results, semesterParams);
                // commitRetaining ends the work but keeps the transaction open, so the prepared
                // queries stay usable for the next call.
                tran.commitRetaining();
            };
            page = rawPage = 1e18;
            for (int run = 0; run < runs; ++run) {
                page = std::min(page, Best(1, nullptr, [&] {
                                    for (int i = 0; i < Loads; ++i)
                                        ects.Load();
                                }));
                rawPage = std::min(rawPage, Best(1, nullptr, [&] {
                                       for (int i = 0; i < Loads; ++i)
                                           directPage();
                                   }));
            }
            tran.commit();
        }
        if (!sheetId.isNull()) {
            TTestListSheet_B sheet;
            // The first, untimed Open reads the named results, so each timed Open repeats only the
            // heading and row reads.
            sheet.Open(sheetId); // the named results are read once
            tran.ensureStarted();
            fb::Query header(tran, TTestListSheet_B::HeaderSelect());
            fb::Query rows(tran, TTestListSheet_B::RowsSelect());
            // The rows select needs the sheet's discipline as well as its id. The discipline is
            // read once from the opened heading.
            const QVariant discipline = sheet.Header(QStringLiteral("DISCIPLINEID"));
            const auto directOpen = [&] {
                readAll(header, {{QStringLiteral("TESTLISTID"), sheetId}});
                readAll(rows,
                        {{QStringLiteral("TESTLISTID"), sheetId},
                         {QStringLiteral("DISCIPLINEID"), discipline}});
                tran.commitRetaining();
            };
            open = rawOpen = 1e18;
            for (int run = 0; run < runs; ++run) {
                open = std::min(open, Best(1, nullptr, [&] {
                                    for (int i = 0; i < Loads; ++i)
                                        sheet.Open(sheetId);
                                }));
                // Like (c)'s baseline, the heading and row selects are prepared once and committed
                // with retaining after each pair.
                rawOpen = std::min(rawOpen, Best(1, nullptr, [&] {
                                       for (int i = 0; i < Loads; ++i)
                                           directOpen();
                                   }));
            }
            tran.commit();
            // (e) runs only when the sheet's first student is found in the register. Otherwise
            // prepare stays -1 and its row is left out.
            if (data->Locate(sheetStudent)) {
                TTestListCreate_B create(&application);
                create.Choice = TTestListSet::ForGroup;
                prepare = 1e18;
                for (int run = 0; run < runs; ++run)
                    prepare = std::min(
                            prepare, Best(1, nullptr, [&] {
                                // Prepare gets the variant as a string, the EDUYEAR * 100 +
                                // SEMESTER plan key and the student. The same arguments are used
                                // on every run.
                                create.Prepare(sheetVariant.toString(), sheetPlan, sheetStudent);
                            }));
                // DM's transaction is committed once, after all the timed runs of Prepare.
                DM->Tran()->commit();
            }
        }

        // Only a sheet made by this program is deleted; an original sheet that was measured as it
        // is stays untouched.
        if (!madeSheet.isNull()) {
            tran.start();
            fb::Query::run(tran,
                           QStringLiteral("delete from B_TESTLIST where TESTLISTID = ?ID"),
                           {{QStringLiteral("ID"), madeSheet}});
            tran.commit();
        }

        std::printf("markbookbench: %s, best of %d runs\n", qPrintable(host.Database()), runs);
        PrintRow("(a) the card's statements for 12 plans, x50", rawLoad);
        // The second figure is the baseline that this row is set against: the row above's direct
        // statements.
        PrintRow("(a) LoadCard of a student with 12 plans, x50", load, rawLoad);
        // One load is the best 50-load time divided by Loads.
        PrintRow("(a) LoadCard, one", load / Loads);
        PrintRow("(b) direct UPDATE of 5,000 students' line", rawUpdate);
        PrintRow("(b) STUDENTMARK_MU_HOURS for 5,000 students", procedure, rawUpdate);
        // (c) is printed only if it ran, that is, when a credit student was found and located.
        if (page >= 0) {
            PrintRow("(c) the credit page's two selects, x50", rawPage);
            PrintRow("(c) the credit page's load, x50", page, rawPage);
            PrintRow("(c) the credit page's load, one", page / Loads);
        }
        if (open >= 0) {
            // The sheet's size is printed because a small demo can give a sheet of fewer than 30
            // students.
            std::printf("    the module sheet holds %d students\n", sheetSize);
            PrintRow("(d) the module sheet's selects, x50", rawOpen);
            PrintRow("(d) opening the module sheet, x50", open, rawOpen);
            PrintRow("(d) opening the module sheet, one", open / Loads);
        }
        if (prepare >= 0)
            PrintRow("(e) preparing the module sheets of a group", prepare);
    } catch (const std::exception &error) {
        // ErrorMessage turns the caught exception into the text printed here, including the
        // LxError messages thrown above.
        std::fprintf(stderr, "markbookbench: %s\n", qPrintable(ErrorMessage(error)));
        return 1;
    }
    return 0;
}
