// Connections and statements against real embedded databases: every column type, named
// parameters, blobs, RETURNING and the errors the engine reports.

#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/testing/testdatabase.h>
#include <velmfb/transaction.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

// The embedded database must have the WIN1251 character set that TestDatabase creates. A connect()
// with no arguments after disconnect reuses the parameters the TestDatabase set, so the same file
// is reached again.
TEST(Database, CreatesConnectsAndMeasuresTheClock)
{
    fb::TestDatabase db;
    EXPECT_TRUE(db->isConnected());
    EXPECT_TRUE(db->isEmbedded());
    EXPECT_FALSE(db->serverVersion().isEmpty());
    EXPECT_FALSE(fb::Database::clientVersion().isEmpty());
    // Embedded: the server's clock is ours.
    EXPECT_LT(std::abs(db->clockOffsetMs()), 2000);
    // abs is taken because the clocks may differ in either direction; both the offset and
    // serverNow must lie within two seconds.
    EXPECT_LT(std::abs(db->serverNow().msecsTo(QDateTime::currentDateTime())), 2000);
    fb::Transaction tr(db.database());
    // trimmed because the system column is a CHAR, padded with blanks to its length.
    EXPECT_EQ(fb::Query::scalar(tr, "select RDB$CHARACTER_SET_NAME from RDB$DATABASE")
                      .toString()
                      .trimmed(),
              "WIN1251");
    tr.commit();
    db->disconnect();
    EXPECT_FALSE(db->isConnected());
    db->connect();
    EXPECT_TRUE(db->isConnected());
}

TEST(Database, MissingFileIsAnEngineError)
{
    // Only a name and a user are given. The connect must throw, and the object must stay
    // disconnected.
    fb::Database db;
    fb::ConnectParams p;
    p.databaseName = "/nonexistent/folder/none.fdb";
    p.userName = "SYSDBA";
    EXPECT_THROW(db.connect(p), fb::Error);
    EXPECT_FALSE(db.isConnected());
}

class QueryTest : public ::testing::Test
{
protected:
    // Every QueryTest starts from a fresh TestDatabase with one table T that has a column of each
    // type the tests check. run commits this DDL before the test body opens its own transaction.
    void SetUp() override
    {
        db.run("create table T (ID integer not null primary key, SM smallint, BI bigint, "
               "DB double precision, NM numeric(15,2), DC decimal(9,3), DT date, TM time, "
               "TS timestamp, CH char(10), VC varchar(20), TB blob sub_type text, "
               "BB blob sub_type binary, BL boolean)");
    }
    fb::TestDatabase db;
};

TEST_F(QueryTest, EveryTypeRoundTripsWithCyrillic)
{
    // The length is given explicitly because the data starts with a zero byte, which would
    // otherwise end the array at once.
    const QByteArray binary("\x00\x01\xff\xfe binary", 12);
    // 21 characters times 5000 gives 105000 characters, far more than one 65535-byte blob segment
    // holds.
    const QString longText = QString("Длинный текст блоба. ").repeated(5000);
    // BI is 2^53 + 1, which a double cannot hold exactly, so an equal read-back of type LongLong
    // shows the BIGINT never passed through floating point.
    const QVariantHash values = {
            {"ID", 1},
            {"SM", -12},
            {"BI", Q_INT64_C(9007199254740993)},
            {"DB", 3.25},
            {"NM", 12345.67},
            {"DC", -1.125},
            {"DT", QDate(2006, 12, 31)},
            {"TM", QTime(23, 59, 58, 125)},
            {"TS", QDateTime(QDate(1999, 1, 2), QTime(3, 4, 5, 600))},
            {"CH", QString("Ёж")},
            {"VC", QString("Иванов Пётр")},
            {"TB", longText},
            {"BB", binary},
            {"BL", true},
    };
    fb::Transaction tr(db.database());
    fb::Query ins(tr,
                  "insert into T values (:ID, :SM, :BI, :DB, :NM, :DC, :DT, :TM, :TS, :CH, "
                  ":VC, :TB, :BB, :BL)");
    for (auto it = values.begin(); it != values.end(); ++it)
        ins.setParam(it.key(), it.value());
    ins.execute();
    // The second row reuses the prepared insert with every column except ID set to a null
    // QVariant, so each type must also store and return null.
    ins.setParam("ID", 2);
    for (const QString &name : values.keys())
        if (name != "ID")
            ins.setParam(name, QVariant());
    ins.execute();
    // commitRetaining keeps tr open for the select that follows.
    tr.commitRetaining();

    fb::Query sel(tr, "select * from T order by ID");
    sel.execute();
    ASSERT_TRUE(sel.next());
    for (auto it = values.begin(); it != values.end(); ++it)
        EXPECT_EQ(sel.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(sel.value("BI").typeId(), QMetaType::LongLong);
    ASSERT_TRUE(sel.next());
    for (const QString &name : values.keys()) {
        if (name != "ID") {
            EXPECT_TRUE(sel.value(name).isNull()) << name.toStdString();
        }
    }
    // The bytes stored are windows-1251: the engine's own functions see Cyrillic characters.
    EXPECT_EQ(fb::Query::scalar(tr, "select char_length(VC) from T where ID = 1").toInt(), 11);
    EXPECT_EQ(fb::Query::scalar(tr, "select upper(VC) from T where ID = 1").toString(),
              QString("ИВАНОВ ПЁТР"));
}

TEST_F(QueryTest, TextIsConvertedByTheEngineForOtherTypes)
{
    fb::Transaction tr(db.database());
    // Every value is a string, so the engine converts it to integer, date, numeric or boolean. A
    // text the engine cannot parse makes execute throw, as the last step shows.
    fb::Query ins(tr, "insert into T (ID, DT, NM, BL) values (?ID, ?DT, ?NM, ?BL)");
    ins.setParam("ID", QString("5"));
    ins.setParam("DT", QString("2024-02-29"));
    ins.setParam("NM", QString("10.25"));
    ins.setParam("BL", QString("TRUE"));
    ins.execute();
    fb::Query sel(tr, "select ID, DT, NM, BL from T");
    sel.execute();
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.value("ID").toInt(), 5);
    EXPECT_EQ(sel.value("DT").toDate(), QDate(2024, 2, 29));
    EXPECT_DOUBLE_EQ(sel.value("NM").toDouble(), 10.25);
    EXPECT_TRUE(sel.value("BL").toBool());
    sel.close();
    ins.setParam("ID", 6);
    ins.setParam("DT", QString("not a date"));
    EXPECT_THROW(ins.execute(), fb::Error);
}

TEST_F(QueryTest, RepeatedNameAndMarkersInsideLiterals)
{
    fb::Transaction tr(db.database());
    // The literal holds marker-like text; the engine must store it as is, with no parameters taken
    // from it.
    fb::Query::run(tr, "insert into T (ID, VC) values (1, '?X and :Y')");
    fb::Query q(tr,
                "select VC, '?X' as LIT from T /* ?Z */ where ID = :ID and ID <= ?ID + 0 "
                "and \"VC\" = '?X and :Y'");
    // paramCount counts places: :ID and ?ID are the only two. The markers inside quotes and inside
    // the comment are not parameters.
    EXPECT_EQ(q.paramCount(), 2);
    q.setParam("id", 1); // one call sets both places
    q.execute();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value("VC").toString(), "?X and :Y");
    EXPECT_EQ(q.value("LIT").toString(), "?X");
    // ?Z appears only in a comment, so naming it is a UsageError and not an engine Error.
    EXPECT_THROW(q.setParam("Z", 1), fb::UsageError);
}

TEST_F(QueryTest, PreparedOnceExecutedManyTimes)
{
    fb::Transaction tr(db.database());
    // The RETURNING value is read from the insert query itself after each execute.
    fb::Query ins(tr, "insert into T (ID, VC) values (?ID, ?VC) returning ID * 10 as TEN");
    for (int i = 1; i <= 50; ++i) {
        ins.setParam("ID", i);
        ins.setParam("VC", QString::number(i));
        ins.execute();
        EXPECT_EQ(ins.value("TEN").toInt(), i * 10);
    }
    // 1 + 2 + ... + 50 = 1275.
    EXPECT_EQ(fb::Query::scalar(tr, "select sum(ID) from T").toInt(), 50 * 51 / 2);
    // run returns the number of affected rows: IDs 41 to 50 make 10 rows.
    EXPECT_EQ(fb::Query::run(tr, "update T set SM = 1 where ID > 40"), 10);
}

TEST_F(QueryTest, TooLongValueIsTheEnginesErrorNotATruncation)
{
    fb::Transaction tr(db.database());
    fb::Query ins(tr, "insert into T (ID, VC, CH) values (?ID, ?VC, ?CH)");
    ins.setParam("ID", 1);
    ins.setParam("VC", QString("x").repeated(21));
    try {
        ins.execute();
        FAIL() << "a 21-character value went into VARCHAR(20)";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.hasGdsCode(335544321)) << e.message().toStdString(); // string truncation
    }
    // The limit is counted in characters, so these 20 letters fit even though they take 40 bytes
    // in UTF-8.
    ins.setParam("VC", QString("Я").repeated(20)); // exactly fits
    // CHAR(10) gets the same check: 11 characters fail, 10 fit.
    ins.setParam("CH", QString("Я").repeated(11));
    EXPECT_THROW(ins.execute(), fb::Error);
    ins.setParam("CH", QString("Я").repeated(10));
    ins.execute();
    EXPECT_EQ(fb::Query::scalar(tr, "select VC from T").toString(), QString("Я").repeated(20));
}

TEST_F(QueryTest, DuplicateKeyAndStatementErrors)
{
    fb::Transaction tr(db.database());
    fb::Query::run(tr, "insert into T (ID) values (1)");
    try {
        fb::Query::run(tr, "insert into T (ID) values (1)");
        FAIL();
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.isDuplicateKey());
        EXPECT_FALSE(e.isLoginError());
        EXPECT_EQ(e.sqlCode(), -803);
        // The error carries the text of the statement that failed, exactly as it was passed to
        // run.
        EXPECT_EQ(e.statement(), "insert into T (ID) values (1)");
    }
    // tr is committed before db.run creates the index in its own transaction, and tr is used again
    // for the statements below.
    tr.commit();
    db.run("create unique index T_VC on T (VC)");
    fb::Query::run(tr, "update T set VC = 'a'");
    try {
        fb::Query::run(tr, "insert into T (ID, VC) values (2, 'a')");
        FAIL();
    } catch (const fb::Error &e) {
        // This duplicate comes from a unique index, not from the primary key, and is still
        // reported as a duplicate key.
        EXPECT_TRUE(e.isDuplicateKey()) << e.message().toStdString();
    }
    try {
        fb::Query::run(tr, "select NOSUCH from T");
        FAIL();
    } catch (const fb::Error &e) {
        // The message names both the statement and the unknown column.
        EXPECT_TRUE(e.message().contains("select NOSUCH from T"));
        EXPECT_TRUE(e.message().contains("NOSUCH"));
    }
}

TEST_F(QueryTest, MessagesPassThroughTheTranslator)
{
    // The translator is set through a static of Error, so it affects every Error until the reset
    // to nullptr at the end of this test.
    fb::Error::setTranslator([](const QString &m) { return "[tr] " + m; });
    fb::Transaction tr(db.database());
    try {
        fb::Query::run(tr, "select NOSUCH from T");
        FAIL();
    } catch (const fb::Error &e) {
        // engineMessage holds the translated text; the lambda's prefix shows that the translator
        // ran.
        EXPECT_TRUE(e.engineMessage().startsWith("[tr] "));
    }
    fb::Error::setTranslator(nullptr);
}

TEST_F(QueryTest, DatesAndTimesAgreeWithTheEnginesCalendar)
{
    // The engine's range ends, its day zero and the days around leap days and the Gregorian
    // reform: what a parameter stores is what the engine's own literal means, and it reads
    // back unchanged.
    const QStringList days = {"0001-01-01",
                              "1582-10-15",
                              "1858-11-16",
                              "1858-11-17",
                              "1858-11-18",
                              "1900-02-28",
                              "1900-03-01",
                              "2000-02-29",
                              "2024-02-29",
                              "2024-12-31",
                              "9999-12-31"};
    // Three queries are prepared once and run for each day. ins stores the values as parameters,
    // engine counts the rows that equal the engine's own casts of the same text, and sel reads the
    // values back.
    fb::Transaction tr(db.database());
    fb::Query ins(tr, "insert into T (ID, DT, TS, TM) values (?ID, ?DT, ?TS, ?TM)");
    fb::Query engine(tr,
                     "select count(*) from T where ID = ?ID and DT = cast(?D as date) "
                     "and TS = cast(?S as timestamp) and TM = cast(?M as time)");
    fb::Query sel(tr, "select DT, TS, TM from T where ID = ?ID");
    for (int i = 0; i < days.size(); ++i) {
        SCOPED_TRACE(days[i].toStdString());
        const QDate date = QDate::fromString(days[i], Qt::ISODate);
        // The time changes with the index so that each row has its own hour, minute and
        // millisecond: for i = 3 it is 03:56:58.996.
        const QTime time(i % 24, 59 - i, 58, 999 - i);
        ins.setParam("ID", i);
        ins.setParam("DT", date);
        ins.setParam("TS", QDateTime(date, time));
        ins.setParam("TM", time);
        ins.execute();
        const QString literalTime = time.toString("HH:mm:ss.zzz");
        engine.setParam("ID", i);
        engine.setParam("D", days[i]);
        engine.setParam("S", days[i] + ' ' + literalTime);
        engine.setParam("M", literalTime);
        engine.execute();
        ASSERT_TRUE(engine.next());
        EXPECT_EQ(engine.value(0).toInt(), 1);
        // engine and sel are closed after each day before their next execute.
        engine.close();
        sel.setParam("ID", i);
        sel.execute();
        ASSERT_TRUE(sel.next());
        EXPECT_EQ(sel.value("DT").toDate(), date);
        EXPECT_EQ(sel.value("TS").toDateTime(), QDateTime(date, time));
        EXPECT_EQ(sel.value("TM").toTime(), time);
        sel.close();
    }
    // A date given for a timestamp is its midnight; a date-time keeps the date and time it
    // shows whatever its zone; the engine's ten-thousandths are cut to milliseconds.
    fb::Query::run(tr,
                   "insert into T (ID, TS, TM) values (100, :TS, time '10:11:12.3456')",
                   {{"TS", QDate(2024, 3, 31)}});
    fb::Query::run(tr,
                   "insert into T (ID, TS) values (101, :TS)",
                   {{"TS", QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC)}});
    EXPECT_EQ(fb::Query::scalar(tr, "select TS from T where ID = 100").toDateTime(),
              QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
    EXPECT_EQ(fb::Query::scalar(tr, "select TM from T where ID = 100").toTime(),
              QTime(10, 11, 12, 345));
    EXPECT_EQ(fb::Query::scalar(tr,
                                "select count(*) from T where ID = 101 "
                                "and TS = timestamp '2024-03-31 02:30:00'")
                      .toInt(),
              1);
}

TEST_F(QueryTest, ParameterNamesInAnyCaseAndOrder)
{
    fb::Transaction tr(db.database());
    // Four places and three names: :ID appears twice, once inside :ID + 1000, and ?Sm and ?vc
    // differ in case from their columns.
    fb::Query ins(tr, "insert into T (ID, SM, BI, VC) values (:ID, ?Sm, :ID + 1000, ?vc)");
    EXPECT_EQ(ins.paramCount(), 4);
    EXPECT_TRUE(ins.hasParam("sm"));
    EXPECT_TRUE(ins.hasParam(QLatin1String("Vc")));
    // Names must match in full, so the shorter S and the longer SMX are not found.
    EXPECT_FALSE(ins.hasParam("S"));
    EXPECT_FALSE(ins.hasParam("SMX"));
    // Set in the statement's order, then in others, with a miss in between.
    const QList<QStringList> orders = {
            {"ID", "SM", "VC"}, {"vc", "id", "Sm"}, {"sM", "Vc", "iD"}, {"ID", "ID", "VC", "SM"}};
    for (int row = 0; row < orders.size(); ++row) {
        for (const QString &name : orders[row])
            ins.setParam(name, name.toUpper() == "VC" ? QVariant(QString::number(row)) : row + 1);
        // An unknown name throws and leaves the values already set in place, as the param check
        // after it shows.
        EXPECT_THROW(ins.setParam(u"NONE", 1), fb::UsageError);
        EXPECT_EQ(ins.param("id").toInt(), row + 1);
        ins.execute();
    }
    fb::Query sel(tr, "select ID, SM, BI, VC from T order by ID");
    sel.execute();
    for (int row = 0; row < orders.size(); ++row) {
        ASSERT_TRUE(sel.next());
        EXPECT_EQ(sel.value("ID").toInt(), row + 1);
        EXPECT_EQ(sel.value("SM").toInt(), row + 1);
        // BI is ID + 1000, so row 0 gives 1001.
        EXPECT_EQ(sel.value("BI").toLongLong(), row + 1001);
        EXPECT_EQ(sel.value("VC").toString(), QString::number(row));
    }
    EXPECT_FALSE(sel.next());

    // Names outside ASCII, given as UTF-8 and as QString.
    fb::Query cyr(tr, "select cast(?Имя as varchar(10)) from RDB$DATABASE");
    EXPECT_TRUE(cyr.hasParam("имЯ"));
    EXPECT_FALSE(cyr.hasParam("Им"));
    cyr.setParam("имя", QString("а"));
    EXPECT_EQ(cyr.param(QString("ИМЯ")).toString(), "а");
    // The later setParam replaces the first, so the select returns "б".
    cyr.setParam(QString("иМЯ"), QString("б"));
    cyr.execute();
    ASSERT_TRUE(cyr.next());
    EXPECT_EQ(cyr.value(0).toString(), "б");
}
