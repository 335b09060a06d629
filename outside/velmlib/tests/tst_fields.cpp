/*
 * Tests TLxFields, the field repository read from an XML file, and the register SQL it generates,
 * both on small fixtures and on the installed repository. Plain tests write XML into a per-test
 * temporary directory and load it, then check defaults, error reports and the text of generated
 * statements. Database tests build the installation schema in a test database, insert two students
 * with history rows, and run the generated statements with the register's WHERE clause appended.
 * History-mode statements take a :CurDate parameter. Their results are compared with expected
 * values and with a hand-written correlated query on every date where a history row begins.
 */
#include <lxlib/lxerror.h>
#include <velmlib/fieldutils.h>
#include <velmlib/lxfields.h>

#include <velmfb/query.h>
#include <velmfb/scriptrunner.h>
#include <velmfb/testing/testdatabase.h>
#include <velmfb/transaction.h>

#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The installation's repository in the source tree: the database tests read it, and the shipped
// copy is compared against it.
const QString realFieldsXml = QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/fields.xml");

// A small repository: a plain field, a list, a lookup with a history, a second field sharing
// the lookup's join, a history field without a column of its own.
const char *const smallRepository = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Fields>
  <Field Name="STUDENTID" Visible="0"/>
  <Field Name="FIO" GridCaption="ФИО" ControlType="0" Domain="Name" EditMask="&gt;L">
    <History Table="HS_FIO"/>
  </Field>
  <Field Name="SEX" GridCaption="Пол" ControlType="2" Domain="Person" WordWrap="0">
    <Item Value="М">мужской</Item>
    <Item Value="Ж">женский</Item>
  </Field>
  <Field Name="SPECIALITY" GridCaption="Специальность" CardCaption="Специальность студента"
         ControlType="5" Origin="SPECIALITYID" LookupSQL="select SPECIALITYID, SPECIALITY from GUIDE_SPECIALITY"
         Width="25" Domain="Study">
    <History Table="HS_SPECIALITY" ShowFields="SPECIALITY, ORDERNUM"/>
  </Field>
  <Field Name="SPECIALITYCODE" Origin="SPECIALITYID" Domain="Study">
    <History Table="HS_SPECIALITY"/>
  </Field>
  <Field Name="MOVEMENT" ControlType="5" Origin="" KeyField="MOVEMENTID"
         LookupSQL="select MOVEMENTID, MOVEMENT from GUIDE_MOVEMENT">
    <History Table="HS_MOVEMENT"/>
  </Field>
  <FieldSet Name="StudentList">
    <Select Field="STUDENTID"/>
    <Select Field="FIO"/>
    <Select Field="SEX"/>
    <Select Field="SPECIALITY" Expr="GSP.SPECIALITY"
            Join="left join GUIDE_SPECIALITY GSP on (GSP.SPECIALITYID = {KEY})"/>
    <Select Field="SPECIALITYCODE" Expr="GSP.CODE"
            Join="left join GUIDE_SPECIALITY GSP on (GSP.SPECIALITYID = {KEY})"/>
    <Select Field="MOVEMENT" Expr="GMV.MOVEMENT"
            Join="left join GUIDE_MOVEMENT GMV on (GMV.MOVEMENTID = {KEY})"/>
  </FieldSet>
</Fields>
)xml";

// Each test gets its own QTemporaryDir, removed with the fixture, so fixture files never leak
// between tests.
class FieldsTest : public testing::Test
{
protected:
    // Creates or truncates the file under dir and returns its full path, which the error tests
    // look for in LxError messages; a short write throws, so a test never loads a half-written
    // fixture.
    QString write(const QString &name, const QByteArray &content)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            throw std::runtime_error("fixture not written");
        return path;
    }

    // Lives as long as the test; writing the same name twice overwrites the earlier file, which
    // the broken-file loop relies on.
    QTemporaryDir dir;
};

TEST_F(FieldsTest, DefinitionsAreReadWithTheirDefaults)
{
    TLxFields fields(write(QStringLiteral("fields.xml"), smallRepository));

    // An unknown name gives nullptr from FN but an LxError from FBN, so FN is the probe and FBN
    // the accessor that assumes the field exists.
    EXPECT_EQ(fields.FN(QStringLiteral("NOSUCHFIELD")), nullptr);
    EXPECT_THROW(fields.FBN(QStringLiteral("NOSUCHFIELD")), LxError);
    ASSERT_NE(fields.FN(QStringLiteral("fio")), nullptr) << "names are case-insensitive";

    const TLxField &fio = fields.FBN(QStringLiteral("FIO"));
    // FIO has no Origin, CardCaption or ShowFields, so the column falls back to the name, the card
    // caption to the grid caption, and the history shows the field itself.
    EXPECT_EQ(fio.GetFieldOrigin(), QStringLiteral("FIO"));
    EXPECT_EQ(fio.GetCardCaption(), QStringLiteral("ФИО"));
    EXPECT_TRUE(fio.GetIsHistory());
    EXPECT_EQ(fio.GetHistoryShowFields(), QStringList{QStringLiteral("FIO")});
    // GetAttribute returns the raw attribute with the XML entity decoded ("&gt;L" reads as ">L");
    // an absent attribute gives the caller's default.
    EXPECT_EQ(fio.GetAttribute(QStringLiteral("EditMask")), QStringLiteral(">L"));
    EXPECT_EQ(fio.GetAttribute(QStringLiteral("WordWrap"), QStringLiteral("1")),
              QStringLiteral("1"));

    const TLxField &speciality = fields.FBN(QStringLiteral("SPECIALITY"));
    EXPECT_EQ(speciality.GetControlType() & 0x7f, ctLookup);
    // With no KeyField attribute the key column is the Origin, SPECIALITYID here.
    EXPECT_EQ(speciality.GetKeyFieldName(), QStringLiteral("SPECIALITYID"));
    // ShowFields is split on commas with the spaces trimmed, keeping file order.
    EXPECT_EQ(speciality.GetHistoryShowFields(),
              (QStringList{QStringLiteral("SPECIALITY"), QStringLiteral("ORDERNUM")}));
    EXPECT_EQ(speciality.GetWidth(), 25);

    QStringList items, values;
    // Items take the element text and values the Value attribute, in file order, so index i of one
    // list matches index i of the other.
    fields.FBN(QStringLiteral("SEX")).FillComboItems(items, values);
    EXPECT_EQ(items, (QStringList{QStringLiteral("мужской"), QStringLiteral("женский")}));
    EXPECT_EQ(values, (QStringList{QStringLiteral("М"), QStringLiteral("Ж")}));
    EXPECT_FALSE(fields.FBN(QStringLiteral("STUDENTID")).GetVisible());
    EXPECT_FALSE(fields.FBN(QStringLiteral("SEX")).GetIsHistory());

    // Fields come back in file order; FIO is in domain Name and MOVEMENT has no domain, so only
    // these two match; an unknown domain gives an empty list, not an error.
    EXPECT_EQ(fields.GetFieldsByDomain(QStringLiteral("Study")),
              (QStringList{QStringLiteral("SPECIALITY"), QStringLiteral("SPECIALITYCODE")}));
    EXPECT_TRUE(fields.GetFieldsByDomain(QStringLiteral("Nothing")).isEmpty());
}

// Every malformed file must throw LxError whose message contains the file's path, so a user can
// tell which repository is at fault.
TEST_F(FieldsTest, BrokenFilesAreReportedWithTheirName)
{
    struct Case
    {
        const char *what;
        QByteArray content;
    };
    // The cases cover unparsable XML, a wrong root, a missing or repeated name (A and a clash
    // because names are case-insensitive), bad control types, a lookup with no LookupSQL, SQL text
    // in a column name, a set naming an undeclared field and an alias with a space.
    const Case cases[] = {
            {"not XML", "<Fields><Field Name=\"A\"></Fields>"},
            {"another root", "<Props/>"},
            {"field without name", "<Fields><Field GridCaption=\"X\"/></Fields>"},
            {"field twice", "<Fields><Field Name=\"A\"/><Field Name=\"a\"/></Fields>"},
            {"control type not a number", "<Fields><Field Name=\"A\" ControlType=\"x\"/></Fields>"},
            {"unknown control type", "<Fields><Field Name=\"A\" ControlType=\"9\"/></Fields>"},
            {"lookup without query", "<Fields><Field Name=\"A\" ControlType=\"5\"/></Fields>"},
            {"SQL in a column name",
             "<Fields><Field Name=\"A\" Origin=\"A from RDB$DATABASE --\"/></Fields>"},
            {"set naming an unknown field",
             "<Fields><Field Name=\"A\"/><FieldSet Name=\"L\"><Select Field=\"B\"/></FieldSet>"
             "</Fields>"},
            {"set with a bad alias", "<Fields><FieldSet Name=\"L\" Alias=\"S S\"/></Fields>"},
    };
    for (const Case &c : cases) {
        // Each case overwrites the same broken.xml, so the path checked in the message is the same
        // every time.
        const QString path = write(QStringLiteral("broken.xml"), c.content);
        try {
            TLxFields fields(path);
            // Reaching this line means the constructor accepted the file.
            ADD_FAILURE() << c.what << ": loaded";
        } catch (const LxError &error) {
            EXPECT_TRUE(error.message().contains(path))
                    << c.what << ": " << error.message().toStdString();
        }
    }
    // A file that does not exist is reported the same way, with its path in the message.
    const QString missing = dir.filePath(QStringLiteral("missing.xml"));
    try {
        TLxFields fields(missing);
        ADD_FAILURE() << "a missing file loaded";
    } catch (const LxError &error) {
        EXPECT_TRUE(error.message().contains(missing)) << error.message().toStdString();
    }
}

// The global repository is process-wide state: the test expects it unloaded on entry and frees it
// at the end so other tests start the same way.
TEST_F(FieldsTest, FailedReloadKeepsTheGlobalRepository)
{
    EXPECT_FALSE(FieldsRepLoaded());
    // FieldsRep before any load throws instead of returning an empty repository.
    EXPECT_THROW(FieldsRep(), LxError);
    LoadFieldsRep(write(QStringLiteral("fields.xml"), smallRepository));
    // A failed reload throws and leaves the previously loaded repository in place, as the FN
    // lookup on the next line shows.
    EXPECT_THROW(LoadFieldsRep(write(QStringLiteral("broken.xml"), "<Fields>")), LxError);
    EXPECT_NE(FieldsRep().FN(QStringLiteral("FIO")), nullptr);

    TLxFields fields(write(QStringLiteral("fields2.xml"), smallRepository));
    // broken.xml still holds the truncated "<Fields>" written above; LoadFromFile on an instance
    // must likewise keep its old contents.
    EXPECT_THROW(fields.LoadFromFile(dir.filePath(QStringLiteral("broken.xml"))), LxError);
    // Both were loaded from the same small repository, so equal counts show the failed load
    // removed nothing.
    EXPECT_EQ(fields.Count(), FieldsRep().Count());
    FreeFieldsRep();
    EXPECT_FALSE(FieldsRepLoaded());
}

// GenerateSQL takes the list of names, the field set, a flag that puts the key column first, a row
// limit (-1 for none) and the history flag.
TEST_F(FieldsTest, GeneratedSelectIsOpenForTheCallersClauses)
{
    TLxFields fields(write(QStringLiteral("fields.xml"), smallRepository));
    // The list has spaces, an unknown name and FIO twice, to check trimming, skipping and
    // duplicate removal.
    const QString list = QStringLiteral("FIO, SPECIALITY,SPECIALITYCODE,UNKNOWN,FIO");

    const QString current
            = fields.GenerateSQL(list, QStringLiteral("StudentList"), true, -1, false);
    // With the key flag set, STUDENTID from the STUDENTS alias S comes first even though the list
    // does not name it.
    EXPECT_TRUE(current.startsWith(QStringLiteral("select S.STUDENTID as STUDENTID,")))
            << current.toStdString();
    // SPECIALITY and SPECIALITYCODE have the same join text, which appears once; a second copy
    // would repeat the alias GSP and the statement would not run.
    EXPECT_EQ(current.count(QStringLiteral("left join GUIDE_SPECIALITY")), 1);
    EXPECT_EQ(current.count(QStringLiteral(" as FIO")), 1);
    // Unknown names are skipped silently here, unlike GetAliasForField, which throws.
    EXPECT_FALSE(current.contains(QStringLiteral("UNKNOWN")));
    EXPECT_FALSE(current.contains(QStringLiteral("CurDate")));

    const QString limited = fields.GenerateSQL(
            QStringLiteral("FIO"), QStringLiteral("StudentList"), false, 0, false);
    // The exact text: no key column with the flag off, a limit of 0 still emits "first 0", CRLF
    // before from, and no WHERE or ORDER BY, which the caller appends.
    EXPECT_EQ(limited, QStringLiteral("select first 0 S.FIO as FIO\r\nfrom STUDENTS S"));

    const QString history = fields.GenerateSQL(list, QStringLiteral("StudentList"), true, 10, true);
    EXPECT_TRUE(history.startsWith(QStringLiteral("select first 10 ")));
    // History mode refers to the :CurDate parameter that the caller binds.
    EXPECT_TRUE(history.contains(QStringLiteral(":CurDate")));

    // SEX has no history, so both modes give the plain column; FIO gives S.FIO in current mode and
    // a reference to HS_FIO in history mode.
    EXPECT_EQ(fields.GetAliasForField(QStringLiteral("SEX"), true), QStringLiteral("S.SEX"));
    EXPECT_EQ(fields.GetAliasForField(QStringLiteral("FIO"), false), QStringLiteral("S.FIO"));
    EXPECT_TRUE(fields.GetAliasForField(QStringLiteral("FIO"), true).contains("HS_FIO"));
    EXPECT_THROW(fields.GetAliasForField(QStringLiteral("UNKNOWN"), false), LxError);
    EXPECT_THROW(fields.GenerateSQL(list, QStringLiteral("NoSuchSet"), true, -1, false), LxError);
}

// The shipped copy (Windows-1251 by the test's name) must give the same captions as the UTF-8
// source field by field, which fails if the copy is read with the wrong encoding.
TEST_F(FieldsTest, ShippedWindows1251CopyReadsAsTheSource)
{
    const QString shipped = QStringLiteral(VELMOR_BIN_DIR "/../options/fields.xml");
    // Builds without the options directory skip instead of failing.
    if (!QFile::exists(shipped))
        GTEST_SKIP() << "the options directory is not in this build";
    const TLxFields source(realFieldsXml);
    const TLxFields copy(shipped);
    // Same count first, so Field(i) indexes both repositories safely and compares fields in the
    // same order.
    ASSERT_EQ(copy.Count(), source.Count());
    for (int i = 0; i < source.Count(); ++i) {
        EXPECT_EQ(copy.Field(i).GetGridCaption(), source.Field(i).GetGridCaption());
        EXPECT_EQ(copy.Field(i).GetCardCaption(), source.Field(i).GetCardCaption());
    }
}

// The installation's schema with two students: Смирнова (history of name, faculty, group and
// movement) and Козлов (no history rows at all).
class FieldsDatabaseTest : public FieldsTest
{
protected:
    // Runs every installation script in file-name order inside one transaction, then inserts two
    // students; student 1's history rows dated 1900-01-01 hold the starting values, and the later
    // rows are changes.
    void SetUp() override
    {
        const QDir sqlDir(QStringLiteral(VELMOR_SOURCE_DIR "/installation/sql"));
        fb::Transaction tr(db.database());
        fb::ScriptRunner runner(tr);
        for (const QString &name :
             sqlDir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
            runner.runFile(sqlDir.filePath(name));
        // A script may end the transaction itself, so commit only if it is still open.
        if (tr.isActive())
            tr.commit();
        // Student 1 is Петрова now, Смирнова until 2024-06-01; faculty 1 until 2023-09-01, then 2;
        // group 101, 201 from 2022-09-01, 301 from 2023-09-01; movement 1 from 2021-09-01, 3 from
        // 2023-09-01.
        db.run(QStringLiteral(
                "insert into STUDENTS (STUDENTID, LASTNAME, FIRSTNAME, MIDDLENAME, SEX, "
                "DEPARTMENTID, GROUPNUM, OWNER) values (1, 'Петрова', 'Анна', 'Ивановна', 'Ж', 2, "
                "'301', 'SYSDBA');"
                "insert into STUDENTS (STUDENTID, LASTNAME, FIRSTNAME, MIDDLENAME, SEX, "
                "DEPARTMENTID, GROUPNUM, OWNER) values (2, 'Козлов', 'Игорь', 'Петрович', 'М', 1, "
                "'105', 'SYSDBA');"
                "insert into HS_FIO (STUDENTID, BEGINDATE, FIO) values (1, '1900-01-01', "
                "'Смирнова Анна Ивановна');"
                "insert into HS_FIO (STUDENTID, BEGINDATE, FIO) values (1, '2024-06-01', "
                "'Петрова Анна Ивановна');"
                "insert into HS_DEPARTMENT (STUDENTID, BEGINDATE, DEPARTMENTID) values "
                "(1, '1900-01-01', 1);"
                "insert into HS_DEPARTMENT (STUDENTID, BEGINDATE, DEPARTMENTID) values "
                "(1, '2023-09-01', 2);"
                "insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) values "
                "(1, '1900-01-01', '101');"
                "insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) values "
                "(1, '2022-09-01', '201');"
                "insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) values "
                "(1, '2023-09-01', '301');"
                "insert into HS_MOVEMENT (STUDENTID, BEGINDATE, MOVEMENTID) values "
                "(1, '2021-09-01', 1);"
                "insert into HS_MOVEMENT (STUDENTID, BEGINDATE, MOVEMENTID) values "
                "(1, '2023-09-01', 3);"));
    }

    // The rows of the statement as the register runs it (its WHERE with a filter appended),
    // by STUDENTID.
    std::vector<QVariantHash> rows(const QString &sql,
                                   const QDate &curDate = {},
                                   const QString &filter = QStringLiteral("1=1"))
    {
        // Each call uses its own transaction, so rows committed by SetUp or by db.run in a test
        // are visible.
        fb::Transaction tr(db.database());
        // ARCHIVE = 0 and ordering by STUDENTID mean index 0 is student 1 and index 1 is student 2
        // in every result.
        fb::Query query(tr,
                        sql
                                + QStringLiteral("\r\n WHERE (S.ARCHIVE = 0) and (%1)"
                                                 " order by S.STUDENTID")
                                          .arg(filter));
        // Only history statements have CurDate; current-mode statements run with no parameter
        // bound.
        if (query.hasParam(QStringLiteral("CurDate")))
            query.setParam(QStringLiteral("CurDate"), curDate);
        query.execute();
        std::vector<QVariantHash> result;
        while (query.next()) {
            QVariantHash row;
            // Rows are keyed by column name, so two results compare equal only if every column
            // name and value matches.
            for (int i = 0; i < query.fieldCount(); ++i)
                row.insert(query.fieldName(i), query.value(i));
            result.push_back(row);
        }
        return result;
    }

    // A fresh test database for each test, so history rows added by one test are absent from the
    // next.
    fb::TestDatabase db;
};

TEST_F(FieldsDatabaseTest, HistoryModeShowsTheValuesValidAtTheDate)
{
    // History mode on the installed repository, read against the schema built in SetUp.
    const TLxFields fields(realFieldsXml);
    const QString list = QStringLiteral("FIO,DEPARTMENT,GROUPNUM,MOVEMENT,SEX");
    const QString history = fields.GenerateSQL(list, QStringLiteral("StudentList"), true, -1, true);

    struct Case
    {
        QDate date;
        int student; // index of the row
        const char *fio;
        const char *department;
        const char *group;
        const char *movement; // nullptr: none yet
    };
    // On 2021-08-01 no movement has begun (first row 2021-09-01), so MOVEMENT is null; on
    // 2023-09-01 the rows dated that day already apply, because a row counts from its BEGINDATE
    // inclusive; Козлов has no rows and keeps his STUDENTS columns.
    const Case cases[] = {
            {QDate(2021, 8, 1), 0, "Смирнова Анна Ивановна", "Лечебный факультет", "101", nullptr},
            {QDate(2021, 10, 1),
             0,
             "Смирнова Анна Ивановна",
             "Лечебный факультет",
             "101",
             "Зачисление на первый курс"},
            {QDate(2023, 9, 1),
             0,
             "Смирнова Анна Ивановна",
             "Педиатрический факультет",
             "301",
             "Перевод на следующий курс"},
            {QDate(2024, 6, 1),
             0,
             "Петрова Анна Ивановна",
             "Педиатрический факультет",
             "301",
             "Перевод на следующий курс"},
            // Without history rows the current columns stand.
            {QDate(2021, 10, 1), 1, "Козлов Игорь Петрович", "Лечебный факультет", "105", nullptr},
    };
    for (const Case &c : cases) {
        const auto result = rows(history, c.date);
        // No filter, so both students come back on every date.
        ASSERT_EQ(result.size(), 2u);
        const QVariantHash &row = result.at(c.student);
        const QString where = c.date.toString(Qt::ISODate);
        EXPECT_EQ(row.value("FIO").toString(), QString::fromUtf8(c.fio)) << where.toStdString();
        EXPECT_EQ(row.value("DEPARTMENT").toString(), QString::fromUtf8(c.department))
                << where.toStdString();
        EXPECT_EQ(row.value("GROUPNUM").toString(), QString::fromUtf8(c.group))
                << where.toStdString();
        if (c.movement) {
            EXPECT_EQ(row.value("MOVEMENT").toString(), QString::fromUtf8(c.movement))
                    << where.toStdString();
        } else {
            // A movement with no row valid at the date is null rather than falling back to a
            // current value, unlike FIO, DEPARTMENT and GROUPNUM.
            EXPECT_TRUE(row.value("MOVEMENT").isNull()) << where.toStdString();
        }
    }

    // Current mode reads the STUDENTS columns and so shows the latest values: Петрова, faculty 2,
    // movement 3.
    const auto current
            = rows(fields.GenerateSQL(list, QStringLiteral("StudentList"), true, -1, false));
    ASSERT_EQ(current.size(), 2u);
    EXPECT_EQ(current[0].value("FIO").toString(), QStringLiteral("Петрова Анна Ивановна"));
    EXPECT_EQ(current[0].value("DEPARTMENT").toString(),
              QStringLiteral("Педиатрический факультет"));
    EXPECT_EQ(current[0].value("MOVEMENT").toString(), QStringLiteral("Перевод на следующий курс"));
    EXPECT_EQ(current[1].value("STUDENTID").toLongLong(), 2);

    // A limit of 1 keeps one of the two students after the appended WHERE and ORDER BY.
    EXPECT_EQ(rows(fields.GenerateSQL(list, QStringLiteral("StudentList"), true, 1, false)).size(),
              1u);

    // The register filters on the field's expression, here the group at the date.
    const QString filter = fields.GetAliasForField(QStringLiteral("GROUPNUM"), true)
                           + QStringLiteral(" = '101'");
    // On 2021-10-01 student 1 is in group 101 and student 2 in 105, so one row; on 2024-01-01
    // student 1 is in 301, so none, even though the HS_GROUPNUM row for 101 still exists.
    EXPECT_EQ(rows(history, QDate(2021, 10, 1), filter).size(), 1u);
    EXPECT_EQ(rows(history, QDate(2024, 1, 1), filter).size(), 0u);
}

// Selects every field of the StudentList set in both modes, which fails if any field's expression
// or join does not fit the installed schema.
TEST_F(FieldsDatabaseTest, InstalledRepositorySelectsEveryField)
{
    const TLxFields fields(realFieldsXml);
    const QStringList all = fields.FieldSetFields(QStringLiteral("StudentList"));
    ASSERT_FALSE(all.isEmpty());
    // The key flag is off, yet the results still have to contain every named column.
    for (const bool history : {false, true}) {
        const auto result = rows(fields.GenerateSQL(all.join(QLatin1Char(',')),
                                                    QStringLiteral("StudentList"),
                                                    false,
                                                    -1,
                                                    history),
                                 QDate(2022, 1, 1));
        ASSERT_EQ(result.size(), 2u);
        for (const QString &name : all)
            EXPECT_TRUE(result[0].contains(name)) << name.toStdString();
    }
}

// The value at a date as history mode first computed it: a correlated lookup per field.
QString correlatedValue(const QString &table, const QString &key, const QString &current = {})
{
    // The latest history value at or before :CurDate for the current student; with current given,
    // coalesce falls back to the STUDENTS column, so correlatedValue("HS_FIO", "FIO", "FIO") gives
    // coalesce((select first 1 H.FIO ...), S.FIO).
    const QString latest = QStringLiteral("(select first 1 H.%1 from %2 H where H.STUDENTID = "
                                          "S.STUDENTID and H.BEGINDATE <= :CurDate "
                                          "order by H.BEGINDATE desc)")
                                   .arg(key, table);
    return current.isEmpty() ? latest : QStringLiteral("coalesce(%1, S.%2)").arg(latest, current);
}

TEST_F(FieldsDatabaseTest, HistoryValuesEqualTheCorrelatedLookupsAroundEveryChange)
{
    // A status changed on a date, a reason given and then dropped, a faculty row naming what
    // the student already has.
    db.run(QStringLiteral(
            "update STUDENTS set STATUSID = 1 where STUDENTID = 2;"
            "insert into HS_STATUS (STUDENTID, BEGINDATE, STATUSID) values (1, '2022-02-01', 2);"
            "insert into HS_STATUS (STUDENTID, BEGINDATE, STATUSID) values (1, '2022-09-01', 1);"
            "update HS_MOVEMENT set REASONID = 1 where STUDENTID = 1 and BEGINDATE = '2021-09-01';"
            "insert into HS_MOVEMENT (STUDENTID, BEGINDATE, MOVEMENTID) values "
            "(1, '2024-06-01', 3);"
            "insert into HS_DEPARTMENT (STUDENTID, BEGINDATE, DEPARTMENTID) values "
            "(1, '2024-06-01', 2);"));
    // The added rows give student 1 a status change on 2022-02-01 that is undone on 2022-09-01, a
    // reason on the first movement that a movement row from 2024-06-01 does not carry, and a
    // faculty row equal to the current faculty.
    const TLxFields fields(realFieldsXml);
    const QString list = QStringLiteral("FIO,DEPARTMENT,GROUPNUM,MOVEMENT,REASON,STATUS,SEX");
    const QString generated
            = fields.GenerateSQL(list, QStringLiteral("StudentList"), true, -1, true);
    // The reference joins lookups on correlated subqueries; MOVEMENT and REASON have no coalesce,
    // so with no row at the date they are null, while FIO, GROUPNUM, DEPARTMENTID and STATUSID
    // fall back to the student's column.
    const QString reference
            = QStringLiteral("select S.STUDENTID as STUDENTID, %1 as FIO, GD.DEPARTMENT as "
                             "DEPARTMENT, %2 as GROUPNUM, GMV.MOVEMENT as MOVEMENT, "
                             "GRS.REASONFULL as REASON, GST.STATUS as STATUS, S.SEX as SEX "
                             "from STUDENTS S "
                             "left join GUIDE_DEPARTMENT GD on (GD.DEPARTMENTID = %3) "
                             "left join GUIDE_MOVEMENT GMV on (GMV.MOVEMENTID = %4) "
                             "left join GUIDE_REASON GRS on (GRS.REASONID = %5) "
                             "left join GUIDE_STATUS GST on (GST.STATUSID = %6)")
                      .arg(correlatedValue(QStringLiteral("HS_FIO"),
                                           QStringLiteral("FIO"),
                                           QStringLiteral("FIO")),
                           correlatedValue(QStringLiteral("HS_GROUPNUM"),
                                           QStringLiteral("GROUPNUM"),
                                           QStringLiteral("GROUPNUM")),
                           correlatedValue(QStringLiteral("HS_DEPARTMENT"),
                                           QStringLiteral("DEPARTMENTID"),
                                           QStringLiteral("DEPARTMENTID")),
                           correlatedValue(QStringLiteral("HS_MOVEMENT"),
                                           QStringLiteral("MOVEMENTID")),
                           correlatedValue(QStringLiteral("HS_MOVEMENT"),
                                           QStringLiteral("REASONID")),
                           correlatedValue(QStringLiteral("HS_STATUS"),
                                           QStringLiteral("STATUSID"),
                                           QStringLiteral("STATUSID")));

    // Every date a row begins on, the day before and the day after.
    std::vector<QDate> dates{QDate(1900, 1, 1), QDate(2030, 1, 1)};
    {
        // Collects every BEGINDATE across the five history tables, with the day before and the day
        // after each, on top of the two outer bounds.
        fb::Transaction tr(db.database());
        fb::Query query(tr,
                        QStringLiteral("select distinct BEGINDATE from (select BEGINDATE from "
                                       "HS_FIO union select BEGINDATE from HS_DEPARTMENT union "
                                       "select BEGINDATE from HS_GROUPNUM union select BEGINDATE "
                                       "from HS_MOVEMENT union select BEGINDATE from HS_STATUS)"));
        query.execute();
        while (query.next())
            for (const int shift : {-1, 0, 1})
                dates.push_back(query.value(0).toDate().addDays(shift));
    }
    // Guards against the date query returning too few dates, which would make the comparison loop
    // pass without checking much.
    ASSERT_GE(dates.size(), 20u);
    for (const QDate &date : dates) {
        const auto expected = rows(reference, date);
        const auto actual = rows(generated, date);
        ASSERT_EQ(actual.size(), 2u);
        // Whole rows must match, so a missing, extra or differently named column fails as well as
        // a wrong value.
        EXPECT_EQ(actual, expected) << date.toString(Qt::ISODate).toStdString();
    }
    // The lookups of history fields are no longer joins read for every student before sorting.
    EXPECT_FALSE(generated.contains(QStringLiteral("left join")));
    // The STATUS expression in history mode names exactly one HS_ table.
    EXPECT_EQ(fields.GetAliasForField(QStringLiteral("STATUS"), true).count(QStringLiteral("HS_")),
              1);
}

// Lists HS_ tables with no two-segment index of type 1 whose segment 0 is STUDENTID and segment 1
// is BEGINDATE; every history table must have one, so the list has to be empty.
TEST_F(FieldsDatabaseTest, EveryHistoryTableHasADescendingIndexByStudentAndDate)
{
    fb::Transaction tr(db.database());
    fb::Query query(
            tr,
            QStringLiteral("select trim(R.RDB$RELATION_NAME) from RDB$RELATIONS R "
                           "where R.RDB$RELATION_NAME starting with 'HS_' and not exists ("
                           "select 1 from RDB$INDICES I where I.RDB$RELATION_NAME = "
                           "R.RDB$RELATION_NAME and I.RDB$INDEX_TYPE = 1 "
                           "and I.RDB$SEGMENT_COUNT = 2 and exists (select 1 from "
                           "RDB$INDEX_SEGMENTS G where G.RDB$INDEX_NAME = I.RDB$INDEX_NAME "
                           "and G.RDB$FIELD_NAME = 'STUDENTID' and G.RDB$FIELD_POSITION = 0) "
                           "and exists (select 1 from RDB$INDEX_SEGMENTS G where "
                           "G.RDB$INDEX_NAME = I.RDB$INDEX_NAME and G.RDB$FIELD_NAME = "
                           "'BEGINDATE' and G.RDB$FIELD_POSITION = 1))"));
    query.execute();
    QStringList missing;
    while (query.next())
        missing << query.value(0).toString();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u',').toStdString();
    // At least 9 HS_ tables must exist, so an empty list above cannot come from finding no history
    // tables at all.
    EXPECT_GE(fb::Query::scalar(tr,
                                QStringLiteral("select count(*) from RDB$RELATIONS where "
                                               "RDB$RELATION_NAME starting with 'HS_'"))
                      .toInt(),
              9);
}

} // namespace
