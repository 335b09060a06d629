// Measures the confirmation of an order over a demo database (made by run-confirm.sh):
//   (c) confirming a transfer to the next course for 500 students (TOrderConfirmation with the
//       installation's nextcourse.cfm, rolled back afterwards), against the same statements
//       run directly through velmfb in one transaction: the confirmation's own, the script's
//       queries and the statements its Utils.ExecSQL ran, with their values;
//   (c') the same with a log line and a declined name per student written by the script;
//   (d) 500 Utils.GetFIOPadeg calls against 500 direct GetFIOFromStr calls.
// Each side runs in turns with its baseline; every figure is the best of the runs.
//
//     confirmbench <database> [runs]

#include <benchhost.h>
#include <ncorders.h>
#include <orderconfirmation.h>
#include <orderutils.h>
#include <velmapplication.h>

#include <lxlib/lxerror.h>
#include <padeg/padeg.h>
#include <velmdm/tdm.h>
#include <velmfb/charset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmordertemplates/corozivoza.h>
#include <velmordertemplates/rzkeylist.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The number of students each confirmation moves on. pickStudents throws when the database has
// fewer, so every run works on exactly this many.
constexpr int Students = 500;

// One statement that the confirmation reported through its Executed callback: the SQL text and the
// values it ran with. direct replays these in the order they were recorded.
struct Statement
{
    QString sql;
    QVariantHash values;
};

// Takes the first Students students by key who have status 1 and are below their speciality's
// course count (6 when the speciality gives none). None of them may already have a course row on
// or after the order's begin date, or a movement row on it, so the script can move each one on.
// Throws LxError when fewer are found. For example, 480 matching students gives "only 480".
QList<qint64> pickStudents(fb::Transaction &tran)
{
    QList<qint64> keys;
    fb::Query q(tran,
                QStringLiteral("select first %1 S.STUDENTID from STUDENTS S where S.STATUSID = 1 "
                               "and S.COURSE < coalesce((select SP.COURSES from GUIDE_SPECIALITY "
                               "SP where SP.SPECIALITYID = S.SPECIALITYID), 6) and not exists "
                               "(select 1 from HS_COURSE H where H.STUDENTID = S.STUDENTID and "
                               "H.BEGINDATE >= '2027-06-30') and not exists (select 1 from "
                               "HS_MOVEMENT H where H.STUDENTID = S.STUDENTID and H.BEGINDATE = "
                               "'2027-06-30') order by S.STUDENTID")
                        .arg(Students));
    q.execute();
    while (q.next())
        keys << q.value(0).toLongLong();
    if (keys.size() < Students)
        throw LxError(
                QStringLiteral("The database has only %1 students to move on").arg(keys.size()));
    return keys;
}

// Sets only the values whose names the statement has as parameters, so one hash can feed
// statements with different parameter sets and extra keys are skipped. With read set, a select's
// rows are fetched and every field is read, so the fetch cost is counted and not just the execute.
void run(fb::Transaction &tran, const QString &sql, const QVariantHash &values, bool read)
{
    fb::Query q(tran, sql);
    for (auto it = values.begin(); it != values.end(); ++it)
        if (q.hasParam(it.key()))
            q.setParam(it.key(), it.value());
    q.execute();
    if (read && q.isSelect())
        while (q.next())
            for (int i = 0; i < q.fieldCount(); ++i)
                (void)q.value(i);
}

// The queries the script makes besides its Utils.ExecSQL: two state checks, two free dates and
// the names of the log, as orderlib.pas builds them.
QList<QString> scriptQueries()
{
    // The FROM and WHERE tail that every names query shares: the students linked to the section
    // given by :PARTITIONID.
    const QString students = QStringLiteral(
            "PARTITIONSTOSTUDENTS P join STUDENTS S on S.STUDENTID = P.STUDENTID where "
            "P.PARTITIONID = :PARTITIONID");
    // Builds an expression for a student's column as of :BEGINDATE. It takes the latest row of the
    // history table dated at or before that date, and falls back to the student's own column when
    // no such row exists. For example, at(HS_COURSE, COURSE) yields the course from HS_COURSE, or
    // S.COURSE if there is no history.
    const auto at = [](const QString &table, const QString &column) {
        return QStringLiteral("(coalesce((select first 1 H.%2 from %1 H where H.STUDENTID = "
                              "S.STUDENTID and H.BEGINDATE <= :BEGINDATE order by H.BEGINDATE "
                              "desc), S.%2))")
                .arg(table, column);
    };
    // Builds a query for the names of the section's students for whom the condition holds, ordered
    // by name.
    const auto names = [&](const QString &condition) {
        return QStringLiteral("select S.FIO from %1 and (%2) order by S.FIO")
                .arg(students, condition);
    };
    // Builds a query for the names of students who already have a row of the given table dated
    // exactly :BEGINDATE.
    const auto freeDate = [&](const QString &table) {
        return names(QStringLiteral("exists (select 1 from %1 H where H.STUDENTID = S.STUDENTID "
                                    "and H.BEGINDATE = :BEGINDATE)")
                             .arg(table));
    };
    // The order of this list is relied on by direct. The first four are the state checks and the
    // free dates, run before the replayed statements. The fifth, every name of the section, is run
    // after them.
    return {names(QStringLiteral("not (%1 = 1)")
                          .arg(at(QStringLiteral("HS_STATUS"), QStringLiteral("STATUSID")))),
            names(QStringLiteral("not (%1 < coalesce((select SP.COURSES from GUIDE_SPECIALITY SP "
                                 "where SP.SPECIALITYID = S.SPECIALITYID), 6))")
                          .arg(at(QStringLiteral("HS_COURSE"), QStringLiteral("COURSE")))),
            freeDate(QStringLiteral("HS_COURSE")),
            freeDate(QStringLiteral("HS_MOVEMENT")),
            QStringLiteral("select S.FIO from %1 order by S.FIO").arg(students)};
}

// The confirmation's statements run directly, in one transaction rolled back at the end.
void direct(fb::Database &db,
            int ncOrderId,
            const QList<Statement> &executed,
            const QList<QString> &queries,
            const QByteArray &text)
{
    // All statements share one transaction, and it is rolled back at the end, so each run starts
    // from the same data.
    fb::Transaction tran(db);
    tran.start();
    // Feeds every statement that names :ID with the order head's key.
    const QVariantHash order{{QStringLiteral("ID"), ncOrderId}};
    // Reads the properties of the order's head row, the one with PARENTID 0.
    run(tran,
        QStringLiteral(
                "select PROPERTYVALUES from NCORDERS where NCORDERID = :ID and PARENTID = 0"),
        order,
        true);
    // Looks up orders with the same number whose date falls in the given range.
    run(tran,
        QStringLiteral("select ORDERNUM, ORDERDATE from ORDERS where ORDERNUM = ?ORDERNUM and "
                       "ORDERDATE between ?D1 and ?D2"),
        {{QStringLiteral("ORDERNUM"), QStringLiteral("b-1")},
         {QStringLiteral("D1"), QDate(2027, 3, 1)},
         {QStringLiteral("D2"), QDate(2027, 9, 30)}},
        true);
    // Names the students who appear in more than one of the order's sections.
    run(tran,
        QStringLiteral("select S.FIO from STUDENTS S where S.STUDENTID in (select P.STUDENTID "
                       "from PARTITIONSTOSTUDENTS P join NCORDERS N on N.NCORDERID = "
                       "P.PARTITIONID where N.PARENTID = :ID group by P.STUDENTID having "
                       "count(*) > 1) order by S.FIO"),
        order,
        true);
    // Reads the sections' texts in their sort order.
    run(tran,
        QStringLiteral("select ORDERTEXT from NCORDERS where PARENTID = :ID order by SORTORDER"),
        order,
        true);
    // Takes a fresh key for the order. It goes into the insert below and replaces ORDERID in every
    // replayed statement, since the key recorded from the confirmation belongs to an order that
    // was rolled back.
    const QVariant orderId = fb::Query::scalar(tran, QStringLiteral("select ID from SP_GEN_UID"));
    // Inserts the order with the text joined beforehand, so the join is timed on its own and not
    // here. The bytes are turned into a string one Latin-1 character each.
    run(tran,
        QStringLiteral("insert into ORDERS (ORDERID, ORDERNUM, ORDERDATE, ORDERTEXT, "
                       "DEPARTMENTID) values (?ORDERID, ?ORDERNUM, ?ORDERDATE, ?ORDERTEXT, "
                       "?DEPARTMENTID)"),
        {{QStringLiteral("ORDERID"), orderId},
         {QStringLiteral("ORDERNUM"), QStringLiteral("b-1")},
         {QStringLiteral("ORDERDATE"), QDate(2027, 6, 30)},
         {QStringLiteral("ORDERTEXT"), QString::fromLatin1(text)},
         {QStringLiteral("DEPARTMENTID"), 1}},
        false);
    // Reads the order's sections, with the head's key bound as ORDERID.
    run(tran,
        QStringLiteral("SELECT NCO.NCORDERID, NCO.ORDERFILENAME, NCO.PROPERTYVALUES FROM NCORDERS "
                       "NCO WHERE NCO.PARENTID = ?ORDERID ORDER BY NCO.SORTORDER"),
        {{QStringLiteral("ORDERID"), ncOrderId}},
        true);
    // The first replayed statement's values supply the section's parameters, such as PARTITIONID
    // and BEGINDATE, to the script queries. With nothing replayed, the hash is empty and run sets
    // no parameter.
    const QVariantHash section = executed.isEmpty() ? QVariantHash() : executed.first().values;
    for (int i = 0; i < 4; ++i)
        run(tran, queries[i], section, true);
    // Replays the confirmation's statements in their recorded order without reading results.
    // ORDERID is swapped for this run's key only where the statement carried it.
    for (const Statement &s : executed) {
        QVariantHash values = s.values;
        if (values.contains(QStringLiteral("ORDERID")))
            values.insert(QStringLiteral("ORDERID"), orderId);
        run(tran, s.sql, values, false);
    }
    run(tran, queries[4], section, true);
    // Deletes the order's head row inside the same transaction, so the rollback undoes this too.
    run(tran,
        QStringLiteral("delete from NCORDERS where NCORDERID = :ID and PARENTID = 0"),
        order,
        false);
    tran.rollback();
}

// Declines each name straight through the padeg library. The name is encoded in the database
// charset and prefixed by one length byte; for example, 12 encoded bytes give a first byte of 12.
// The declined result written into out is never read.
void declineDirect(const QStringList &names)
{
    const fb::Charset charset;
    for (const QString &name : names) {
        const QByteArray fio = charset.encode(name);
        QByteArray in(1, char(fio.size()));
        in += fio;
        char out[256];
        GetFIOFromStr(out, in.constData(), 1, 2);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // The host is given the program's name and a default of 5 runs. A nonzero result from Start is
    // returned as the exit code.
    TBenchHost host(argc, argv, "confirmbench", 5);
    if (const int failed = host.Start())
        return failed;
    TVelmApplication &application = host.Application();
    const int runs = host.Runs();
    try {
        // Every statement in this program goes through the connection that DM holds.
        fb::Database &db = *DM->DB();
        QList<qint64> keys;
        QStringList names;
        {
            // The keys and their names are read once in a committed transaction before anything is
            // timed. The names feed (d).
            fb::Transaction tran(db);
            keys = pickStudents(tran);
            fb::Query q(tran,
                        QStringLiteral("select FIO from STUDENTS where %1")
                                .arg(TRzKeyList::Condition(QStringLiteral("STUDENTID"), keys)));
            q.execute();
            while (q.next())
                names << q.value(0).toString();
            tran.commit();
        }

        // The orders model runs the templates. Setting WithDialog to false makes AddSection take
        // its parameters only from PrepareEngine.
        TNCOrders orders(&application);
        orders.OrdersPath = QStringLiteral(VELMOR_ORDERS_DIR);
        orders.LoadTemplates(QStringLiteral(VELMOR_ORDERS_DIR "/../Templates.xml"));
        orders.WithDialog = false;
        bool withStudents = false;
        // Runs before each template run. Department and order date are set only where the template
        // declares them, BEGINDATE is always set, and StudentsID is set only once withStudents is
        // true.
        orders.PrepareEngine = [&](CoRoZivoza &engine) {
            if (engine.HasParam(QStringLiteral("Department")))
                engine.Params().SetValue(QStringLiteral("Department"), 1);
            if (engine.HasParam(QStringLiteral("ORDERDATE")))
                engine.Params().SetValue(QStringLiteral("ORDERDATE"), QDate(2027, 6, 30));
            if (withStudents)
                engine.Params().SetValue(QStringLiteral("StudentsID"), TRzKeyList::Join(keys));
            engine.Params().SetValue(QStringLiteral("BEGINDATE"), QDate(2027, 6, 30));
        };
        orders.Open();
        // Searches every group for the nextcourse.rzt template. With several matches, the last one
        // found is used.
        const OrderTemplateNode *nextCourse = nullptr;
        for (const OrderTemplateNode &group : orders.Templates())
            for (const OrderTemplateNode &n : group.children)
                if (n.templateFile == QLatin1String("nextcourse.rzt"))
                    nextCourse = &n;
        if (!nextCourse)
            throw LxError(QStringLiteral("Templates.xml has no nextcourse.rzt"));
        // withStudents stays false until the head exists, so StudentsID goes only to the section's
        // template. The head's key is used by AddSection, Confirm and the final delete.
        const int order = orders.NewOrder();
        withStudents = true;
        if (!orders.AddSection(*nextCourse, order, SectionPlace::Child))
            throw LxError(QStringLiteral("the section was not made"));
        // Commits the order and its section while keeping the model's transaction open, so the
        // confirmation's own transaction can see them.
        orders.Transaction().commitRetaining();

        // The scripts of (c'): nextcourse.cfm whose log line of a student has his declined name.
        QTemporaryDir declining;
        // Copies the library and the confirmation script into a temporary directory, so (c') can
        // change its own copy of the library.
        for (const char *file : {"orderlib.pas", "nextcourse.cfm"})
            QFile::copy(QStringLiteral(VELMOR_ORDERS_DIR "/") + QLatin1String(file),
                        declining.filePath(QLatin1String(file)));
        {
            QFile lib(declining.filePath(QStringLiteral("orderlib.pas")));
            lib.open(QIODevice::ReadOnly);
            QString text = QString::fromUtf8(lib.readAll());
            lib.close();
            // Wraps the student's name in the log line with Utils.GetFIOPadeg. If the searched
            // text is absent, nothing is replaced and (c') runs the same scripts as (c).
            text.replace(QStringLiteral("Utils.MsgOut(Q.FN('FIO').AsString + ': '"),
                         QStringLiteral("Utils.MsgOut(Utils.GetFIOPadeg(Q.FN('FIO').AsString, 1, "
                                        "2) + ': '"));
            QFile::remove(declining.filePath(QStringLiteral("orderlib.pas")));
            lib.open(QIODevice::WriteOnly);
            lib.write(text.toUtf8());
        }

        // Cleared at the start of each confirmIn, so it always holds the statements of the latest
        // confirmation.
        QList<Statement> executed;
        // Grows over every confirmation of both (c) and (c') and is never reset.
        int logLines = 0;
        // Confirms the order using the scripts in dir, recording each statement and counting each
        // log line. It throws if Confirm returns false, then calls Cancel, so the same order can
        // be confirmed again on the next run.
        const auto confirmIn = [&](const QString &dir) {
            TOrderConfirmation confirmation(&application);
            confirmation.OrdersPath = dir;
            confirmation.Output = [&](const QString &, int, int) { ++logLines; };
            confirmation.Executed = [&](const QString &sql, const QVariantHash &values) {
                executed.append({sql, values});
            };
            executed.clear();
            if (!confirmation.Confirm(order, QStringLiteral("b-1"), QStringLiteral("30.06.2027")))
                throw LxError(QStringLiteral("the confirmation failed"));
            confirmation.Cancel();
        };
        const QList<QString> queries = scriptQueries();
        // The order's text is joined by the confirmation; the baseline writes it as it is.
        QList<QByteArray> texts;
        // The sections' texts are gathered once; only joining them is timed.
        for (const NCOrderRow &section : orders.Sections(order))
            texts << section.text;
        QByteArray text;
        const double join = Best(runs, nullptr, [&] { text = JoinOrderText(texts); });
        double confirm = 1e18, declined = 1e18, raw = 1e18;
        for (int i = 0; i < runs; ++i) {
            confirm = std::min(confirm, Best(1, nullptr, [&] {
                                   confirmIn(QStringLiteral(VELMOR_ORDERS_DIR));
                               }));
            // A copy of the statements from the confirmation just timed. direct replays exactly
            // that run, before (c') overwrites executed.
            const QList<Statement> statements = executed;
            raw = std::min(raw,
                           Best(1, nullptr, [&] { direct(db, order, statements, queries, text); }));
            declined = std::min(declined, Best(1, nullptr, [&] { confirmIn(declining.path()); }));
        }
        // executed now holds the statements of the last (c') run. The log count is averaged over
        // the 2 confirmations each run makes; for example, 5 runs and 5000 lines give 500 a run.
        std::printf("(c) %d statements through Utils.ExecSQL, %d log writes a run\n",
                    int(executed.size()),
                    logLines / std::max(1, 2 * runs));
        PrintRow("(c) next course for 500 students, statements directly", raw);
        PrintRow("(c) of which joining the sections' texts", join, raw);
        PrintRow("(c) next course for 500 students, confirmed", confirm, raw);
        PrintRow("(c) the same with a declined name a log line", declined, raw);

        // (d)
        TOrderUtils utils(&application);
        double padeg = 1e18, rawPadeg = 1e18;
        for (int i = 0; i < runs; ++i) {
            padeg = std::min(padeg, Best(1, nullptr, [&] {
                                 // std::as_const stops the range-for from detaching the non-const
                                 // list. Each declined name is discarded.
                                 for (const QString &name : std::as_const(names))
                                     (void)utils.GetFIOPadeg(name, 1, 2);
                             }));
            rawPadeg = std::min(rawPadeg, Best(1, nullptr, [&] { declineDirect(names); }));
        }
        PrintRow("(d) 500 names, GetFIOFromStr directly", rawPadeg);
        PrintRow("(d) 500 names, Utils.GetFIOPadeg", padeg, rawPadeg);

        // Deletes the order's head row made at the start and commits it, outside the timed work.
        fb::Transaction tran(db);
        fb::Query::run(tran,
                       QStringLiteral("delete from NCORDERS where NCORDERID = :ID"),
                       {{QStringLiteral("ID"), order}});
        tran.commit();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "confirmbench: %s\n", qPrintable(ErrorMessage(error)));
        return 1;
    }
    return 0;
}
