// Loading .xrp files, their inputs and their data.
#include "reportfixture.h"

#include <lxlib/lxerror.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmreports/xrpdata.h>
#include <velmreports/xrpengine.h>
#include <velmreports/xrpinputs.h>
#include <velmreports/xrpreport.h>

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

namespace {

// A report of a list of students: the id list STUDENTIDS and their names in key order.
const char kList[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Список">
  <inputs>
    <input name="STUDENTIDS" type="idlist" default="selection"/>
  </inputs>
  <sources>
    <query name="S">select ID, FIO from STUD where ID in ( :STUDENTIDS ) order by ID</query>
  </sources>
  <body>
    <table source="S"><column field="FIO"/></table>
  </body>
</report>)";

// Runs the call and returns the message of the LxError it throws, or "(no error)" if it throws
// none. Other exception types propagate. The placeholder text contains none of the fragments the
// tests look for, so a call that does not fail makes the checks fail.
QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const LxError &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

// Fixture for tests that load and run .xrp files.
class XrpLoadTest : public ReportFixture
{};

// Every fault of a report file is found before any query runs: the last source divides by
// zero when it is executed, so an error that is not the expected one shows a query ran.
TEST_F(XrpLoadTest, BrokenReportsAreRefusedNamingFileAndFault)
{
    // Template for a broken report: %1 adds sources between G and Z, and %2 adds body items after
    // Z's table. Z divides by zero, so a zero-division message instead of the expected one shows
    // that a query ran.
    const QString head = R"(<?xml version="1.0" encoding="UTF-8"?>
<report><inputs><input name="ID" type="bigint"/><input name="L" type="idlist"/></inputs>
<sources><query name="G">select GRPID, NAME from GRP</query>%1
<query name="Z">select 1/0 as X from RDB$DATABASE</query></sources>
<body><table source="Z"><column field="X"/></table>%2</body></report>)";
    // Each case gives the file name, the XML (a null string means the file is never written), and
    // a fragment the error message must contain.
    const struct
    {
        const char *file;
        QString xml;
        const char *message;
    } cases[] = {
            {"missing.xrp", {}, "не найден"},
            {"notxml.xrp", "<report><body></report>", "строка 1, позиция"},
            {"root.xrp", "<rapport/>", "корневой элемент должен быть <report>"},
            {"element.xrp", head.arg("", "<picture/>"), "строка 5: неизвестный элемент <picture>"},
            {"attribute.xrp",
             head.arg("", "<text colour=\"red\">x</text>"),
             "неизвестный атрибут \"colour\""},
            {"inputtype.xrp",
             "<report><inputs><input name=\"A\" type=\"money\"/></inputs></report>",
             "неизвестный тип \"money\""},
            {"undeclaredinput.xrp",
             head.arg("<query name=\"S\">select ID from STUD where GRPID = :GROUPID</query>", ""),
             "необъявленный входной параметр :GROUPID"},
            {"undeclaredsource.xrp",
             head.arg("", "<table source=\"Q\"><column field=\"A\"/></table>"),
             "необъявленный источник \"Q\""},
            {"undeclaredplace.xrp",
             head.arg("", "<text>{NAME}</text>"),
             "необъявленный входной параметр или поле {NAME}"},
            {"detailoutside.xrp",
             head.arg("<query name=\"D\" master=\"G\">select FIO from STUD where GRPID = "
                      ":GRPID</query>",
                      "<table source=\"D\"><column field=\"FIO\"/></table>"),
             "должен стоять внутри <band source=\"G\">"},
            {"listpasted.xrp",
             head.arg("<query name=\"S\">select ID from STUD where ID = :L</query>", ""),
             "только как \"in (:L)\""},
            // Found by preparing, still before any query runs.
            {"undeclaredfield.xrp",
             head.arg("", "<table source=\"G\"><column field=\"TITLE\"/></table>"),
             "у источника G нет поля TITLE"},
            {"badsql.xrp",
             head.arg("<query name=\"S\">select NOPE from STUD</query>", ""),
             "источник S (строка 3)"},
            {"detailfield.xrp",
             head.arg("<query name=\"D\" master=\"G\">select FIO from STUD where GRPID = "
                      ":GRPKEY</query>",
                      "<band source=\"G\"><table source=\"D\"><column "
                      "field=\"FIO\"/></table></band>"),
             "параметр :GRPKEY не является ни входным параметром, ни полем главного источника G"},
            {"bandplace.xrp",
             head.arg("", "<band source=\"G\"><text>{SURNAME}</text></band>"),
             "{SURNAME} не является ни входным параметром, ни полем источников G"},
            {"write.xrp",
             head.arg("<query name=\"W\">delete from STUD</query>", ""),
             "запрос должен быть select"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        // Only the "missing.xrp" case has a null xml, so it is the one file that does not exist.
        const QString file = c.xml.isNull() ? path(c.file) : writeReport(c.file, c.xml);
        const QString message = messageOf([&] {
            // ID is given a value so that the fault reported is the one the case was built to
            // show.
            TXrpEngine::Run(file, {{"ID", 1}}, m_db.database());
        });
        // Every message must name the report by its bare file name, not its full path.
        EXPECT_TRUE(message.contains(QFileInfo(file).fileName())) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << message.toStdString();
    }
}

TEST_F(XrpLoadTest, AQueryErrorNamesTheReportAndTheQuery)
{
    // The fault only appears when the query runs, unlike the cases above.
    const QString file = writeReport("zero.xrp", R"(<report><sources>
<query name="ZERO">select 1/0 as X from RDB$DATABASE</query></sources>
<body><table source="ZERO"><column field="X"/></table></body></report>)");
    const QString message = messageOf([&] { TXrpEngine::Run(file, {}, m_db.database()); });
    EXPECT_TRUE(message.contains("zero.xrp")) << message.toStdString();
    // A run-time query error is wrapped with the report file and the name of the failing source.
    EXPECT_TRUE(message.contains("источник ZERO")) << message.toStdString();
}

TEST_F(XrpLoadTest, ReportFileStaysInsideTheReportsFolder)
{
    EXPECT_EQ(TXrpEngine::ReportPath("/opt/options/reports", "Список.xrp"),
              "/opt/options/reports/Список.xrp");
    // Refused names: a parent step, an absolute path, a subfolder, backslash steps, a different
    // extension, and the empty name. Only a plain "*.xrp" name directly inside the folder is
    // accepted.
    for (const char *name :
         {"../secret.xrp", "/etc/passwd", "sub/a.xrp", "a\\..\\b.xrp", "a.txt", ""}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(TXrpEngine::ReportPath("/opt/options/reports", QString::fromUtf8(name)),
                     LxError);
    }
}

// Each case gives a type, a given value and the parsed value. An invalid expected value means
// ParseScalar must refuse, with a message naming both the input and the given text.
TEST(XrpInputs, ValuesAreCheckedByType)
{
    const struct
    {
        TXrpInputType type;
        QVariant given;
        QVariant expected; // invalid: refused
    } cases[] = {
            {TXrpInputType::Integer, "42", qint64(42)},
            {TXrpInputType::Integer, " -7 ", qint64(-7)},
            {TXrpInputType::Integer, 42, qint64(42)},
            {TXrpInputType::Integer, "abc", {}},
            {TXrpInputType::Integer, "1.5", {}},
            {TXrpInputType::Integer, "3000000000", {}},
            {TXrpInputType::BigInt, "3000000000", qint64(3000000000)},
            {TXrpInputType::BigInt, "5 or 1=1", {}},
            {TXrpInputType::Date, "31.12.2024", QDate(2024, 12, 31)},
            {TXrpInputType::Date, QDate(2024, 1, 2), QDate(2024, 1, 2)},
            {TXrpInputType::Date, "31.02.2024", {}},
            {TXrpInputType::Text, "O'Brien; --", "O'Brien; --"},
            {TXrpInputType::File, "/nonexistent/data.xml", {}},
    };
    // "3000000000" is out of range for Integer (above 2147483647) but valid for BigInt.
    // "31.02.2024" is not a real date. Text passes through unchanged, quotes and semicolons
    // included.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given.toString().toStdString());
        // A fresh input per case, always named PLANID, so each message can be checked for that
        // name.
        TXrpInput input;
        input.name = "PLANID";
        input.type = c.type;
        if (c.expected.isValid()) {
            EXPECT_EQ(TXrpInputs::ParseScalar(input, c.given), c.expected);
        } else {
            const QString message = messageOf([&] { TXrpInputs::ParseScalar(input, c.given); });
            EXPECT_TRUE(message.contains("PLANID")) << message.toStdString();
            EXPECT_TRUE(message.contains(c.given.toString())) << message.toStdString();
        }
    }
}

// Lists accept ",", ";" and space as separators and drop repeats, keeping the first: "3,1;3 2"
// gives 3, 1, 2. A single integer becomes a one-element list, and an empty string an empty list.
// Any other text is refused, naming the input and the text.
TEST(XrpInputs, IdListsAreKeysOnly)
{
    TXrpInput input;
    input.name = "TESTLISTS";
    input.type = TXrpInputType::IdList;
    EXPECT_EQ(TXrpInputs::ParseList(input, "1, 2"), (QList<qint64>{1, 2}));
    EXPECT_EQ(TXrpInputs::ParseList(input, "3,1;3 2"), (QList<qint64>{3, 1, 2}));
    EXPECT_EQ(TXrpInputs::ParseList(input, qint64(9)), (QList<qint64>{9}));
    EXPECT_TRUE(TXrpInputs::ParseList(input, "").isEmpty());
    const QString message = messageOf([&] { TXrpInputs::ParseList(input, "5) or (1=1"); });
    EXPECT_TRUE(message.contains("TESTLISTS")) << message.toStdString();
    EXPECT_TRUE(message.contains("5) or (1=1")) << message.toStdString();
}

TEST_F(XrpLoadTest, InputsAreBoundByNameWithDefaults)
{
    const TXrpReport report = TXrpReport::Parse(R"(<report><inputs>
<input name="STUDENTIDS" type="idlist" default="selection"/>
<input name="PLANID" type="bigint"/>
<input name="NOTE" type="text" required="false"/>
<input name="ON" type="date" default="today"/></inputs></report>)",
                                                "bind.xrp");
    // "planid" binds PLANID, so names match regardless of case. "ReportFile" is ignored, while the
    // undeclared GROUPID below is refused. STUDENTIDS has no given value, so its "selection"
    // default takes the callback's "5,6".
    const TXrpValues values = TXrpInputs::Bind(report,
                                               {{"ReportFile", "bind.xrp"}, {"planid", "7"}},
                                               [] { return QStringLiteral("5,6"); });
    EXPECT_EQ(values.lists.value("STUDENTIDS"), (QList<qint64>{5, 6}));
    EXPECT_EQ(values.scalars.value("PLANID"), QVariant(qint64(7)));
    // An input with required="false" and no value is bound as null.
    EXPECT_TRUE(values.scalars.value("NOTE").isNull());
    EXPECT_EQ(values.scalars.value("ON"), QVariant(QDate::currentDate()));
    // Without PLANID, which is required and has no default, Bind refuses and names it.
    EXPECT_TRUE(messageOf([&] { TXrpInputs::Bind(report, {}); }).contains("PLANID"));
    EXPECT_TRUE(messageOf([&] {
                    TXrpInputs::Bind(report, {{"PLANID", 1}, {"GROUPID", 2}});
                }).contains("GROUPID"));
}

TEST_F(XrpLoadTest, IdListsWorkPastTheInLimitAndEmptyGivesAnEmptyTable)
{
    // 3000 keys go through the SELECTEDIDS table instead of a literal list in the SQL, so their
    // number does not hit a limit on "in" lists.
    addStudents(3000);
    const QString file = writeReport("list.xrp", kList);
    QStringList ids;
    for (int i = 0; i < 3000; ++i)
        ids << QString::number(1000 + i);
    auto document = TXrpEngine::Run(file, {{"STUDENTIDS", ids.join(", ")}}, m_db.database());
    ASSERT_EQ(document->Sheets().size(), 1u);
    EXPECT_EQ(document->Sheets()[0].rows.size(), 3000u);
    EXPECT_EQ(document->Sheets()[0].rows.back().value(0), "Студент 2999");

    // An empty list is valid and gives an empty table, not an error.
    document = TXrpEngine::Run(file, {{"STUDENTIDS", ""}}, m_db.database());
    EXPECT_TRUE(document->Sheets()[0].rows.empty());
    // The default: the caller's selection.
    document = TXrpEngine::Run(file, {}, m_db.database(), [] { return QStringLiteral("21,11"); });
    ASSERT_EQ(document->Sheets()[0].rows.size(), 2u);
    EXPECT_EQ(document->Sheets()[0].rows[0].value(0), "Андреев Андрей");
    // The engine never pastes a key into the text.
    TXrpSource source = TXrpReport::Parse(kList, "list.xrp").sources.front();
    // EngineSql swaps :STUDENTIDS for a select from SELECTEDIDS, so no key is written into the SQL
    // text.
    EXPECT_FALSE(TXrpData::EngineSql(source).contains(":STUDENTIDS"));
    EXPECT_TRUE(TXrpData::EngineSql(source).contains("SELECTEDIDS"));
}

TEST_F(XrpLoadTest, AReportLeavesTheDatabaseAsItWas)
{
    // A selectable statement that would write is refused by the read-only transaction.
    m_db.run(R"(SET TERM ^ ;
CREATE PROCEDURE SP_WRITE RETURNS (N INTEGER) AS
BEGIN DELETE FROM STUD; N = 1; SUSPEND; END^
SET TERM ; ^)");
    const QString file = writeReport("write.xrp", R"(<report><sources>
<query name="W">select N from SP_WRITE</query></sources>
<body><table source="W"><column field="N"/></table></body></report>)");
    EXPECT_THROW(TXrpEngine::Run(file, {}, m_db.database()), LxError);
    fb::Transaction tr(m_db.database());
    EXPECT_EQ(fb::Query::scalar(tr, "select count(*) from STUD").toInt(), 4);
}

TEST_F(XrpLoadTest, DataPacketsAreReadTypedFromTheirFile)
{
    // As the statistics write it: windows-1251, no line breaks, a null left out.
    const QString packet = path("data.xml");
    {
        QFile file(packet);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QStringEncoder encoder("windows-1251");
        file.write(encoder.encode(QString::fromUtf8(
                R"(<?xml version="1.0" encoding="windows-1251" standalone="yes"?>)"
                R"(<DATAPACKET Version="2.0"><METADATA><FIELDS>)"
                R"(<FIELD attrname="NAME" fieldtype="string" WIDTH="40"/>)"
                R"(<FIELD attrname="CNT" fieldtype="i4"/><FIELD attrname="SHARE" fieldtype="r8"/>)"
                R"(<FIELD attrname="D" fieldtype="date"/></FIELDS></METADATA><ROWDATA>)"
                R"(<ROW NAME="Лечебный &quot;ЛФ&quot;" CNT="120" SHARE="0,5" D="20240901"/>)"
                R"(<ROW NAME="Педиатрический" CNT="80"/></ROWDATA></DATAPACKET>)")));
    }
    // The packet source takes its file path from the DataFile input. {FROMDATE} matches the input
    // FromDate regardless of case, and CNT is summed: 120 + 80 = 200.
    const QString file = writeReport("packet.xrp", R"(<report>
<inputs><input name="DataFile" type="file"/><input name="FromDate" type="date"/></inputs>
<sources><packet name="DATA" file="DataFile"/></sources>
<body><text>с {FROMDATE}</text><table source="DATA">
<column field="NAME"/><column field="CNT" total="sum"/><column field="SHARE"/><column field="D"/>
</table></body></report>)");
    auto document = TXrpEngine::Run(
            file, {{"DataFile", packet}, {"FromDate", "01.09.2024"}}, m_db.database());
    const TXrpSheet &sheet = document->Sheets().front();
    ASSERT_EQ(sheet.rows.size(), 2u);
    // Values are typed by fieldtype: i4 gives qint64, r8 "0,5" with a decimal comma gives 0.5,
    // date "20240901" gives a QDate, and the "&quot;" entities become quotes.
    EXPECT_EQ(sheet.rows[0],
              (QVariantList{"Лечебный \"ЛФ\"", qint64(120), 0.5, QDate(2024, 9, 1)}));
    EXPECT_EQ(sheet.rows[1].value(0), "Педиатрический");
    // An attribute left out of a row reads as null.
    EXPECT_TRUE(sheet.rows[1].value(2).isNull());
    EXPECT_EQ(sheet.columns[1].type, TExportType::Integer);
    EXPECT_EQ(sheet.columns[3].type, TExportType::Date);
    const QString text = document->PageText(0);
    EXPECT_TRUE(text.contains("с 01.09.2024"));
    EXPECT_TRUE(text.contains("Итого\n200")) << text.toStdString();

    // A packet cut short is reported with its file, line and column.
    {
        QFile file(packet);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?><DATAPACKET><METADATA><FIELDS><FIELD attrname=\"A\"");
    }
    const QString message = messageOf([&] {
        TXrpEngine::Run(file, {{"DataFile", packet}, {"FromDate", "01.09.2024"}}, m_db.database());
    });
    EXPECT_TRUE(message.contains("источник DATA")) << message.toStdString();
    EXPECT_TRUE(message.contains("data.xml")) << message.toStdString();
    EXPECT_TRUE(message.contains("строка 1")) << message.toStdString();
}
