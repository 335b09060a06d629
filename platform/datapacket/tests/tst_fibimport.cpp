/*
 * Tests TFIBImport, which reads a data packet XML file and writes its rows into a named table
 * through the transaction it is given. The ImportTest fixture builds table T holding the row 1 =
 * 'old', then records every OnError message and every OnProgress percent. Its importRows() writes
 * a packet to t.xml and runs Execute. The cases cover a round trip through DS2XML, hand-written
 * files, each update method's counts, error texts naming the file, row, field and value, refused
 * names, commit intervals with progress, and triggers switched off during an import.
 */
#include "packetfixture.h"

#include <velmpacket/ds2xml.h>
#include <velmpacket/fibimport.h>
#include <velmpacket/querypacketsource.h>

#include <gtest/gtest.h>

namespace {

// Reads in a transaction of its own and commits it, so rows still uncommitted in the fixture's
// tran are not seen: the commit-interval test counts 201 before the last commit and 251 after.
QList<QVariantList> rowsOf(fb::Database &db, const QString &sql)
{
    fb::Transaction tr(db);
    fb::Query q(tr, sql);
    q.execute();
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < q.fieldCount(); ++i)
            row << q.value(i);
        rows << row;
    }
    tr.commit();
    return rows;
}

// Same as rowsOf, for a single value.
QVariant scalar(fb::Database &db, const QString &sql)
{
    fb::Transaction tr(db);
    const QVariant value = fb::Query::scalar(tr, sql);
    tr.commit();
    return value;
}

// %1 takes the ROW elements. ID is a required i4 and V a string of WIDTH 10, matching varchar(10)
// in T.
const QString SmallPacket
        = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>"
                         "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                         "<FIELD attrname=\"ID\" fieldtype=\"i4\" required=\"true\"/>"
                         "<FIELD attrname=\"V\" fieldtype=\"string\" WIDTH=\"10\"/>"
                         "</FIELDS></METADATA><ROWDATA>%1</ROWDATA></DATAPACKET>");

// A table T (ID key, V) holding the row 1 = 'old', its import and what it reports.
class ImportTest : public ::testing::Test
{
protected:
    // The check constraint refuses V = 'bad', which gives a refusal that is not a duplicate key.
    void SetUp() override
    {
        db.run(QStringLiteral("create table T (ID integer not null primary key, V varchar(10) "
                              "check (V is distinct from 'bad'))"));
        db.run(QStringLiteral("insert into T values (1, 'old')"));
        import.SetTableName(QStringLiteral("T"));
        import.OnError = [this](const QString &message) { errors << message;
    };
    import.OnProgress = [this](int percent) { progress << percent;
};
} // namespace

// Rewrites the same t.xml on each call, so error messages can be checked for that name. A rowCount
// of 0 gives no row count, and only 100 is then reported as progress.
bool importRows(const QString &rows, int rowCount = 0)
{
    const QString name = db.folder() + QStringLiteral("/t.xml");
    writePacket(name, SmallPacket.arg(rows));
    return import.Execute(name, rowCount);
}

QList<QVariantList> table()
{
    return rowsOf(db.database(), QStringLiteral("select ID, V from T order by ID"));
}

// Members are built in declaration order: tran needs db, and import needs both, so this order must
// stay.
fb::TestDatabase db;
fb::Transaction tran{db.database()};
TFIBImport import{&db.database(), &tran};
QStringList errors;
QList<int> progress;
}
;

} // namespace

// Exports T_ALL with DS2XML (2 rows), imports the file into a fresh table with a row count of 2,
// and compares both tables.
TEST(FIBImport, EveryTypeMakesTheRoundTrip)
{
    fb::TestDatabase source;
    fillAllTypes(source);
    const QString file = source.folder() + QStringLiteral("/all.xml");
    {
        fb::Transaction tr(source.database());
        fb::Query q(tr, QStringLiteral("select * from T_ALL"));
        q.execute();
        TQueryPacketSource rows(q);
        ASSERT_EQ(DS2XML(rows, file, {}, u','), 2);
    }
    fb::TestDatabase target;
    target.run(AllTypesTable.arg(QStringLiteral("T_ALL")));
    fb::Transaction tr(target.database());
    TFIBImport import(&target.database(), &tr);
    import.SetTableName(QStringLiteral("T_ALL"));
    QString error;
    import.OnError = [&](const QString &message) { error = message;
};
ASSERT_TRUE(import.Execute(file, 2)) << qPrintable(error);
EXPECT_EQ(import.Inserted(), 2);
tr.commit();

// Compared as the engine's own texts, so the key above 2^53 is compared digit for digit.
const QString select = QStringLiteral(
        "select cast(ID as varchar(30)), NAME, SHORTNUM, NUM, FLAG, cast(AMOUNT as "
        "varchar(30)), RATE, BORN, AT_TIME, STAMP, PHOTO, NOTE from T_ALL order by ID");
const QList<QVariantList> expected = rowsOf(source.database(), select);
EXPECT_EQ(rowsOf(target.database(), select), expected);
// 2^53 + 1 is the first integer a double cannot hold (it rounds to 2^53), so the fixture's key
// really tests exact transfer.
EXPECT_EQ(expected.at(1).at(0).toString(), QStringLiteral("9007199254740993"));
}

// Two hand-written files, in windows-1251 and in lower-case UTF-8, are imported into a lower-case
// table name. The one row with ID above 2 must keep its decimal, its milliseconds and its CR LF.
TEST(FIBImport, HandWrittenFilesWithEitherSeparator)
{
    for (const char *name : {"all_types.xml", "lower_utf8.xml"}) {
        fb::TestDatabase target;
        target.run(AllTypesTable.arg(QStringLiteral("T_ALL")));
        fb::Transaction tr(target.database());
        TFIBImport import(&target.database(), &tr);
        import.SetTableName(QStringLiteral("t_all"));
        QString error;
        import.OnError = [&](const QString &message) { error = message;
    };
    ASSERT_TRUE(import.Execute(dataFile(name), 0)) << name << ": " << qPrintable(error);
    tr.commit();
    EXPECT_EQ(rowsOf(target.database(),
                     QStringLiteral("select cast(AMOUNT as varchar(30)), STAMP, AT_TIME, NOTE "
                                    "from T_ALL where ID > 2")),
              (QList<QVariantList>{{QStringLiteral("1234567890123.45"),
                                    QDateTime(QDate(2008, 12, 31), QTime(12, 30, 45, 123)),
                                    QTime(12, 30, 45),
                                    QStringLiteral("Текст\r\nвторая")}}))
            << name;
}
}

// The file updates row 1 and adds row 2. umOnlyUpdate skips row 2 without an error, while
// umOnlyInsert fails on the existing key and changes nothing.
TEST_F(ImportTest, UpdateMethods)
{
    // The file: row 1 is in the table, row 2 is not.
    const QString rows = QStringLiteral("<ROW ID=\"1\" V=\"new\"/><ROW ID=\"2\" V=\"new\"/>");
    const QList<QVariantList> both{{1, QStringLiteral("new")}, {2, QStringLiteral("new")}};
    const struct
    {
        TUpdateMethod method;
        bool ok;
        int inserted, updated;
        QList<QVariantList> rows;
    } cases[] = {
            {TUpdateMethod::umFirstUpdate, true, 1, 1, both},
            {TUpdateMethod::umFirstInsert, true, 1, 1, both},
            {TUpdateMethod::umExists, true, 1, 1, both},
            {TUpdateMethod::umOnlyUpdate, true, 0, 1, {{1, QStringLiteral("new")}}},
            {TUpdateMethod::umOnlyInsert, false, 0, 0, {{1, QStringLiteral("old")}}},
    };
    for (const auto &c : cases) {
        errors.clear();
        import.SetUpdateMethod(c.method);
        EXPECT_EQ(importRows(rows), c.ok) << int(c.method);
        EXPECT_EQ(import.Inserted(), c.inserted) << int(c.method);
        EXPECT_EQ(import.Updated(), c.updated) << int(c.method);
        tran.commit();
        EXPECT_EQ(table(), c.rows) << int(c.method);
        EXPECT_EQ(errors.size(), c.ok ? 0 : 1) << int(c.method);
        // The committed table is reset, so each method starts from 1 = 'old'.
        db.run(QStringLiteral("delete from T; insert into T values (1, 'old')"));
    }
}

// Row 1 hits the duplicate key and is updated, which is counted. Row 2 breaks the check constraint
// and must fail.
TEST_F(ImportTest, FirstInsertUpdatesOnlyAfterADuplicateKey)
{
    // A refusal that is not a duplicate is an error naming the row, not an update that hits
    // nothing and drops the row unseen.
    import.SetUpdateMethod(TUpdateMethod::umFirstInsert);
    EXPECT_FALSE(importRows(QStringLiteral("<ROW ID=\"1\" V=\"new\"/><ROW ID=\"3\" V=\"bad\"/>")));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.at(0).contains(QLatin1String("t.xml"))) << qPrintable(errors.at(0));
    EXPECT_TRUE(errors.at(0).contains(QStringLiteral(", строка 2:"))) << qPrintable(errors.at(0));
    EXPECT_EQ(import.Updated(), 1);
}

// Each case fails once, with a message that holds each listed part: the file, the row position,
// and where known the quoted field and value. "too long" is 11 characters against WIDTH 10, and
// "broken" leaves a ROW unclosed.
TEST_F(ImportTest, BadInputNamesFileRowFieldAndValue)
{
    const struct
    {
        const char *name;
        QString rows;
        QStringList inMessage;
    } cases[] = {
            {"not a number",
             QStringLiteral("<ROW ID=\"2\"/><ROW ID=\"x1\" V=\"a\"/>"),
             {"t.xml", "строка 2", "\"ID\"", "\"x1\""}},
            {"missing key", QStringLiteral("<ROW V=\"a\"/>"), {"t.xml", "строка 1", "\"ID\""}},
            {"too long",
             QStringLiteral("<ROW ID=\"5\" V=\"01234567890\"/>"),
             {"t.xml", "строка 1"}},
            {"broken", QStringLiteral("<ROW ID=\"5\">"), {"t.xml"}},
    };
    for (const auto &c : cases) {
        errors.clear();
        EXPECT_FALSE(importRows(c.rows)) << c.name;
        ASSERT_EQ(errors.size(), 1) << c.name;
        for (const QString &part : c.inMessage)
            EXPECT_TRUE(errors.at(0).contains(part)) << c.name << ": " << qPrintable(errors.at(0));
        // Rollback drops rows already written before the failure (ID 2 in the first case), so only
        // row 1 remains at the end.
        tran.rollback();
    }
    EXPECT_EQ(table(), (QList<QVariantList>{{1, QStringLiteral("old")}}));
}

// A field name carrying SQL text fails with a message quoting it. A table name with a WHERE clause
// also fails, which gives the second error.
TEST_F(ImportTest, NamesThatAreNotIdentifiersNeverReachTheStatements)
{
    const QString name = db.folder() + QStringLiteral("/n.xml");
    writePacket(name,
                QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?><DATAPACKET>"
                               "<METADATA><FIELDS><FIELD attrname=\"ID\" fieldtype=\"i4\"/>"
                               "<FIELD attrname=\"V) VALUES(1, 2) --\" fieldtype=\"i4\"/>"
                               "</FIELDS></METADATA><ROWDATA/></DATAPACKET>"));
    EXPECT_FALSE(import.Execute(name, 0));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.at(0).contains(QStringLiteral("V) VALUES(1, 2) --")))
            << qPrintable(errors.at(0));
    import.SetTableName(QStringLiteral("T where 1=1"));
    EXPECT_FALSE(importRows(QString()));
    EXPECT_EQ(errors.size(), 2);
}

// Without the key field ID, the import stops with the same "not found" text that
// TXMLDataSource::FieldByName throws.
TEST_F(ImportTest, AKeyFieldMissingFromTheFileAndNoRows)
{
    const QString name = db.folder() + QStringLiteral("/v.xml");
    writePacket(name,
                QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?><DATAPACKET>"
                               "<METADATA><FIELDS><FIELD attrname=\"V\" fieldtype=\"string\" "
                               "WIDTH=\"10\"/></FIELDS></METADATA><ROWDATA/></DATAPACKET>"));
    EXPECT_FALSE(import.Execute(name, 0));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.at(0), QStringLiteral("Field \"ID\" not found."));

    // No rows: the statements are still built and prepared.
    EXPECT_TRUE(importRows(QString()));
    // The key goes only into WHERE, and parameters are named ?NAME after their fields.
    EXPECT_EQ(import.UpdateSQL(), QStringLiteral("UPDATE T SET V = ?V WHERE ID = ?ID"));
    EXPECT_EQ(import.InsertSQL(), QStringLiteral("INSERT INTO T (ID,\r\nV) VALUES(?ID,\r\n?V)"));
    EXPECT_EQ(import.ExistsSQL(), QStringLiteral("SELECT 1 FROM T WHERE ID = ?ID"));
    EXPECT_EQ(progress, QList<int>{100});
}

// IDs 100 to 349 make 250 rows. An interval of 100 commits after rows 100 and 200 (two commits, 1
// + 200 = 201 visible), and leaves 50 pending in the still-active tran.
TEST_F(ImportTest, ProgressAndCommitInterval)
{
    int commits = 0;
    // Counts the commits made on the fixture's transaction during the import.
    QObject::connect(&tran, &fb::Transaction::committed, [&] { ++commits; });
    QString rows;
    for (int id = 100; id < 350; ++id)
        rows += QStringLiteral("<ROW ID=\"%1\" V=\"r\"/>").arg(id);
    import.SetCommitInterval(100);
    ASSERT_TRUE(importRows(rows, 250)) << qPrintable(errors.join(u'\n'));
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(scalar(db.database(), QStringLiteral("select count(*) from T")).toInt(), 201);
    EXPECT_TRUE(tran.isActive());
    tran.commit();
    EXPECT_EQ(scalar(db.database(), QStringLiteral("select count(*) from T")).toInt(), 251);
    // 250 known rows give each percent from 0 to 100 once, 101 values.
    EXPECT_EQ(progress.size(), 101); // 0 to 100, each once
    EXPECT_EQ(progress.last(), 100);

    // Without a row count only the end is reported.
    progress.clear();
    import.SetCommitInterval(0);
    import.SetUpdateMethod(TUpdateMethod::umFirstUpdate);
    ASSERT_TRUE(importRows(QStringLiteral("<ROW ID=\"1\"/><ROW ID=\"2\"/>"), 0));
    EXPECT_EQ(progress, QList<int>{100});
}

// The trigger would overwrite V with 'trigger'. With deactivation the file's value stays, and
// after a failed import the trigger must be active again.
TEST_F(ImportTest, TriggersAreOffDuringTheImportAndOnAfterAFailure)
{
    db.run(QStringLiteral(
            "set term ^ ; create trigger T_BI for T before insert as begin new.V = 'trigger'; "
            "end ^ set term ; ^"));
    import.SetDeactivateTriggers(true);
    ASSERT_TRUE(importRows(QStringLiteral("<ROW ID=\"2\" V=\"file\"/>")))
            << qPrintable(errors.join(u'\n'));
    tran.commit();
    EXPECT_EQ(table().last().at(1), QStringLiteral("file"));

    EXPECT_FALSE(importRows(QStringLiteral("<ROW ID=\"3\" V=\"file\"/><ROW ID=\"4\" V=\"bad\"/>")));
    tran.rollback();
    EXPECT_EQ(scalar(db.database(),
                     QStringLiteral("select RDB$TRIGGER_INACTIVE from RDB$TRIGGERS where "
                                    "RDB$TRIGGER_NAME = 'T_BI'"))
                      .toInt(),
              0);
    // The failed import's rows went with the rollback.
    EXPECT_EQ(table().size(), 2);
    // A plain insert goes through the trigger, which shows it fires again.
    db.run(QStringLiteral("insert into T values (9, 'x')"));
    EXPECT_EQ(table().last().at(1), QStringLiteral("trigger"));
}
