// Measures the unconfirmed orders over a demo database (made by run.sh):
//   (a) adding a section for 500 students with the dialog bypassed (the transfer to the next
//       course: the template's queries, 500 declined names, the section's rows, committed),
//       against the same statements run directly plus 500 direct GetFIOFromStr calls;
//   (b) opening the window on 200 orders of 5 sections, against fetching the same rows
//       through the data-access layer.
// Each side runs in turns with its baseline; every figure is the best of the runs.
//
//     ordersbench <database> [runs]

#include <benchhost.h>
#include <fmncorders.h>
#include <ncorders.h>
#include <velmapplication.h>

#include <lxlib/lxerror.h>
#include <padeg/padeg.h>
#include <velmdm/tdm.h>
#include <velmfb/charset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmordertemplates/corozivoza.h>
#include <velmordertemplates/rzkeylist.h>
#include <velmordertemplates/rzplainutils.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/lxparamsobject.h>

#include <cstdio>

namespace {

// Shape of the data: (a) uses 500 students, and (b) uses 200 heads with 5 sections each, 1200 rows
// in all.
constexpr int Students = 500;
constexpr int Orders = 200;
constexpr int SectionsPerOrder = 5;

// Takes the first Students students by key who have status 1 and a course below 6, in ascending
// key order. Throws LxError when fewer are found.
QList<qint64> pickStudents(fb::Transaction &tran)
{
    QList<qint64> keys;
    fb::Query q(tran,
                QStringLiteral("select first %1 STUDENTID from STUDENTS where STATUSID = 1 "
                               "and COURSE < 6 order by STUDENTID")
                        .arg(Students));
    q.execute();
    while (q.next())
        keys << q.value(0).toLongLong();
    if (keys.size() < Students)
        throw LxError(
                QStringLiteral("The database has only %1 students to move on").arg(keys.size()));
    return keys;
}

// What the section costs without the engine and the window: the template's statements, the
// names declined by the library itself and the section's own rows.
void directSection(fb::Database &db,
                   const QList<qint64> &keys,
                   const QByteArray &props,
                   const QByteArray &text)
{
    // The section's statements are committed in this transaction. The cleanup runs in a second
    // transaction, so the timed work includes both commits.
    fb::Transaction tran(db);
    const QString condition = TRzKeyList::Condition(QStringLiteral("S.STUDENTID"), keys);
    // Checks each listed student against the same status and course rule that pickStudents uses,
    // reading every name.
    fb::Query fits(
            tran,
            QStringLiteral("select S.STUDENTID, S.FIO, case when (S.STATUSID = 1 and S.COURSE < 6) "
                           "then 1 else 0 end from STUDENTS S where %1")
                    .arg(condition));
    fits.execute();
    while (fits.next())
        (void)fits.value(1).toString();
    // Reads the section's rows with speciality, education form and department joined in. The
    // number computed from SEX becomes GetFIOFromStr's third argument.
    fb::Query rows(
            tran,
            QStringLiteral(
                    "select S.FIO, case S.SEX when 'Ж' then 2 when 'М' then 1 else 0 end, "
                    "S.COURSE, S.GROUPNUM, SP.SPECIALITY, EF.EDUFORM, D.DEPARTMENT from STUDENTS S "
                    "left join GUIDE_SPECIALITY SP on SP.SPECIALITYID = S.SPECIALITYID "
                    "left join GUIDE_EDUFORM EF on EF.EDUFORMID = S.EDUFORMID "
                    "left join GUIDE_DEPARTMENT D on D.DEPARTMENTID = S.DEPARTMENTID "
                    "where %1 order by S.FIO")
                    .arg(condition));
    rows.execute();
    const fb::Charset charset;
    while (rows.next()) {
        // Same length-prefixed encoding as in the confirmation bench. Each declined name is
        // discarded.
        const QByteArray fio = charset.encode(rows.value(0).toString());
        QByteArray in(1, char(fio.size()));
        in += fio;
        char out[256];
        GetFIOFromStr(out, in.constData(), rows.value(1).toInt(), 4);
    }
    // Takes the section's key from the generator before inserting, so the key can be reused by the
    // student links and the property update.
    const int id
            = fb::Query::scalar(
                      tran, QStringLiteral("select gen_id(GEN_NCORDERS_ID, 1) from RDB$DATABASE"))
                      .toInt();
    fb::Query::run(
            tran,
            QStringLiteral(
                    "insert into NCORDERS (NCORDERID, PARENTID, SORTORDER, ORDERNAME, "
                    "ORDERFILENAME, "
                    "ORDERTEXT, IMAGEINDEX) values (:ID, -1, 0, 'bench', 'nextcourse.rzt', :T, 1)"),
            {{QStringLiteral("ID"), id}, {QStringLiteral("T"), QString::fromLatin1(text)}});
    // Links the students one chunk of keys at a time. Selecting from STUDENTS means only keys that
    // exist get a link row.
    for (const QString &chunk : TRzKeyList::Chunks(keys))
        fb::Query::run(
                tran,
                QStringLiteral(
                        "insert into PARTITIONSTOSTUDENTS (PARTITIONID, STUDENTID) select %1, "
                        "S.STUDENTID from STUDENTS S where S.STUDENTID in ( %2 )")
                        .arg(id)
                        .arg(chunk));
    // The properties are written last, after the row and its students exist.
    fb::Query::run(tran,
                   QStringLiteral("update NCORDERS set PROPERTYVALUES = :P where NCORDERID = :ID"),
                   {{QStringLiteral("P"), props}, {QStringLiteral("ID"), id}});
    tran.commit();
    fb::Transaction clean(db);
    fb::Query::run(clean,
                   QStringLiteral("delete from NCORDERS where NCORDERID = :ID"),
                   {{QStringLiteral("ID"), id}});
    clean.commit();
}

// Reads every order row the window's query returns: the current user's rows, or every row when the
// user is SYSDBA. Each field is read.
void fetchRows(fb::Database &db)
{
    fb::Transaction tran(db);
    fb::Query q(
            tran,
            QStringLiteral("SELECT NCO.NCORDERID, NCO.PARENTID, NCO.SORTORDER, NCO.ORDERNAME, "
                           "NCO.ORDERFILENAME, NCO.ORDERTEXT, NCO.PROPERTYVALUES, NCO.IMAGEINDEX, "
                           "NCO.USERNAME FROM NCORDERS NCO where (NCO.USERNAME = current_user) or "
                           "(current_user = 'SYSDBA')"));
    q.execute();
    while (q.next())
        for (int i = 0; i < q.fieldCount(); ++i)
            (void)q.value(i);
    tran.commit();
}

} // namespace

int main(int argc, char *argv[])
{
    TBenchHost host(argc, argv, "ordersbench", 5);
    if (const int failed = host.Start())
        return failed;
    TVelmApplication &application = host.Application();
    const int runs = host.Runs();
    try {
        fb::Database &db = *DM->DB();
        QList<qint64> keys;
        {
            fb::Transaction tran(db);
            keys = pickStudents(tran);
            tran.commit();
        }
        // The window's own orders go first, so (b) sees only its 200.
        {
            fb::Transaction tran(db);
            fb::Query::run(tran, QStringLiteral("delete from NCORDERS"));
            tran.commit();
        }

        TNCOrders orders(&application);
        orders.OrdersPath = QStringLiteral(VELMOR_ORDERS_DIR);
        orders.LoadTemplates(QStringLiteral(VELMOR_ORDERS_DIR "/../Templates.xml"));
        orders.WithDialog = false;
        // The head takes the faculty; the section, the students and the date.
        orders.PrepareEngine = [&](CoRoZivoza &engine) {
            if (engine.HasParam(QStringLiteral("Department")))
                engine.Params().SetValue(QStringLiteral("Department"), 1);
            if (engine.HasParam(QStringLiteral("StudentsID")))
                engine.Params().SetValue(QStringLiteral("StudentsID"), TRzKeyList::Join(keys));
            engine.Params().SetValue(QStringLiteral("BEGINDATE"), QDate(2026, 9, 1));
        };
        orders.Open();
        const OrderTemplateNode *nextCourse = nullptr;
        for (const OrderTemplateNode &group : orders.Templates())
            for (const OrderTemplateNode &n : group.children)
                if (n.templateFile == QLatin1String("nextcourse.rzt"))
                    nextCourse = &n;
        if (!nextCourse)
            throw LxError(QStringLiteral("Templates.xml has no nextcourse.rzt"));
        const int order = orders.NewOrder();

        // (a)
        double add = 1e18, rawAdd = 1e18;
        QByteArray props, text;
        for (int run = 0; run < runs; ++run) {
            // AddSection writes the new section's key into section. That key is used to copy its
            // properties and text and then to delete it.
            int section = 0;
            add = std::min(
                    add, Best(1, nullptr, [&] {
                        if (!orders.AddSection(*nextCourse, order, SectionPlace::Child, &section))
                            throw LxError(QStringLiteral("the section was not made"));
                    }));
            props = orders.Row(section)->props;
            text = orders.Row(section)->text;
            // Confirm answers yes, so Delete asks nothing. Deleting the section lets every run add
            // a fresh one.
            orders.Confirm = [](const QString &) { return true; };
            orders.Delete(section);
            rawAdd = std::min(rawAdd,
                              Best(1, nullptr, [&] { directSection(db, keys, props, text); }));
        }
        // Where the time of (a) goes: the template run alone (dialog bypassed, no window).
        double render = 1e18;
        // Runs the template with its own engine, its own utilities and an empty order parameter
        // object, with no window and no model. This isolates the template's share of (a).
        for (int run = 0; run < runs; ++run)
            render = std::min(
                    render, Best(1, nullptr, [&] {
                        CoRoZivoza engine;
                        TRzPlainUtils utils;
                        LxParamsObject order;
                        engine.SetVariable(QStringLiteral("OrderParams"),
                                           QVariant::fromValue<QObject *>(&order));
                        engine.SetVariable(QStringLiteral("Utils"),
                                           QVariant::fromValue<QObject *>(&utils));
                        engine.Database().Handle = &db;
                        engine.LoadFromFile(QStringLiteral(VELMOR_ORDERS_DIR "/nextcourse.rzt"));
                        engine.Params().SetValue(QStringLiteral("StudentsID"),
                                                 TRzKeyList::Join(keys));
                        engine.Params().SetValue(QStringLiteral("BEGINDATE"), QDate(2026, 9, 1));
                        engine.Run(false);
                    }));
        PrintRow("(a) a section for 500 students, direct statements and declension", rawAdd);
        PrintRow("(a) of which the template alone", render, rawAdd);
        PrintRow("(a) a section for 500 students, window's command", add, rawAdd);

        // (b) 200 orders of 5 sections, with the text just made.
        {
            // Replaces every order row with 200 heads. Each head has PARENTID 0, no file name and
            // no text. Its 5 sections carry the properties and text kept from (a).
            fb::Transaction tran(db);
            fb::Query::run(tran, QStringLiteral("delete from NCORDERS"));
            // One prepared insert serves both heads and sections. RETURNING gives the new key,
            // which is read through value(0) after execute.
            fb::Query insert(
                    tran,
                    QStringLiteral(
                            "insert into NCORDERS (NCORDERID, PARENTID, SORTORDER, ORDERNAME, "
                            "ORDERFILENAME, ORDERTEXT, PROPERTYVALUES, IMAGEINDEX) values "
                            "(gen_id(GEN_NCORDERS_ID, 1), :P, :S, :N, :F, :T, :V, :I) "
                            "returning NCORDERID"));
            for (int o = 0; o < Orders; ++o) {
                insert.setParam(QStringLiteral("P"), 0);
                insert.setParam(QStringLiteral("S"), 0);
                insert.setParam(QStringLiteral("N"), QStringLiteral("Приказ %1").arg(o + 1));
                insert.setParam(QStringLiteral("F"), LxNull());
                insert.setParam(QStringLiteral("T"), LxNull());
                insert.setParam(QStringLiteral("V"), props);
                insert.setParam(QStringLiteral("I"), 45);
                insert.execute();
                const int id = insert.value(0).toInt();
                insert.close();
                // Sections take the head's key as parent and sort orders 0 to 4.
                for (int s = 0; s < SectionsPerOrder; ++s) {
                    insert.setParam(QStringLiteral("P"), id);
                    insert.setParam(QStringLiteral("S"), s);
                    insert.setParam(QStringLiteral("N"), QStringLiteral("Раздел %1").arg(s + 1));
                    insert.setParam(QStringLiteral("F"), QStringLiteral("nextcourse.rzt"));
                    insert.setParam(QStringLiteral("T"), QString::fromLatin1(text));
                    insert.setParam(QStringLiteral("V"), props);
                    insert.setParam(QStringLiteral("I"), 1);
                    insert.execute();
                    insert.close();
                }
            }
            tran.commit();
        }
        double open = 1e18, rawOpen = 1e18;
        for (int run = 0; run < runs; ++run) {
            // The window is built and destroyed inside the timed lambda, so opening and closing
            // are both counted.
            open = std::min(open, Best(1, nullptr, [&] { TfmNCOrders window(&application); }));
            rawOpen = std::min(rawOpen, Best(1, nullptr, [&] { fetchRows(db); }));
        }
        PrintRow("(b) 200 orders of 5 sections, fetched directly", rawOpen);
        PrintRow("(b) 200 orders of 5 sections, window opened", open, rawOpen);
        // Removes the 1200 rows, leaving no orders behind.
        fb::Transaction tran(db);
        fb::Query::run(tran, QStringLiteral("delete from NCORDERS"));
        tran.commit();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "ordersbench: %s\n", qPrintable(ErrorMessage(error)));
        return 1;
    }
    return 0;
}
