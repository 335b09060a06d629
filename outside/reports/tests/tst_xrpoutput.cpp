// Reports laid out on pages, written as PDF and exported.
#include "reportfixture.h"

#include <velmreports/xrpengine.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <QDir>
#include <QFile>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QRegularExpression>

namespace {

// Groups with their students: a page per group, footer "Страница N из M".
const char kGroups[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Списки групп">
  <sources>
    <query name="G">select GRPID, NAME from GRP order by GRPID</query>
    <query name="S" master="G">select ID, FIO, BIRTH, AVGMARK, CODE from STUD
      where GRPID = :GRPID order by FIO</query>
  </sources>
  <header><text align="right" size="8">{PARAMETERS.OrgName}, {DATE}</text></header>
  <body>
    <band source="G" page-break="true">
      <text size="14" bold="true" align="center">Группа {NAME}</text>
      <table source="S" numbers="true" caption="{NAME}">
        <column field="FIO" caption="Фамилия, имя" width="70"/>
        <column field="BIRTH" caption="Дата рождения" width="30" format="dd.mm.yyyy"/>
        <column field="AVGMARK" caption="Балл" width="20" format="0.00" total="sum"/>
        <column field="CODE" caption="Шифр" width="20" total="count"/>
      </table>
    </band>
  </body>
  <footer><text align="center" size="8">Страница {PAGE} из {PAGES}</text></footer>
</report>)";

// Reads one entry of a zip archive. If the entry cannot be opened it returns an empty array, so
// the checks that follow fail instead of throwing.
QByteArray zipEntry(const QString &zip, const QString &entry)
{
    QuaZipFile file(zip, entry);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

class XrpOutputTest : public ReportFixture
{};

// kGroups breaks the page for each row of G, and the fixture has three groups, so there are three
// pages, each with its own number in the footer.
TEST_F(XrpOutputTest, MasterDetailToPdfHasOneKeyPerPageAndPageNumbers)
{
    const QString file = writeReport("Списки групп.xrp", kGroups);
    auto document = TXrpEngine::Run(file, {}, m_db.database());
    // ASSERT rather than EXPECT, because the checks below read pages 0 to 2.
    ASSERT_EQ(document->PageCount(), 3);
    const QString pdf = path("groups.pdf");
    document->WritePdf(pdf);

    QPdfDocument reader;
    ASSERT_EQ(reader.load(pdf), QPdfDocument::Error::None);
    ASSERT_EQ(reader.pageCount(), 3);
    const QString first = reader.getAllText(0).text();
    const QString second = reader.getAllText(1).text();
    const QString third = reader.getAllText(2).text();
    EXPECT_TRUE(first.contains("Группа 3104")) << first.toStdString();
    EXPECT_TRUE(first.contains("Андреев Андрей"));
    EXPECT_TRUE(first.contains("Борисов Борис"));
    // This student belongs to the second group. His absence from page 1 shows that the detail
    // query S is run with each master row's GRPID.
    EXPECT_FALSE(first.contains("Васильев"));
    EXPECT_TRUE(first.contains("03.02.2001"));
    // The format "0.00" is printed with a decimal comma.
    EXPECT_TRUE(first.contains("8,25")); // the sum of the marks
    // Header text from {PARAMETERS.OrgName}, which the engine reads from the database's PARAMETERS
    // table.
    EXPECT_TRUE(first.contains("Медицинский университет"));
    EXPECT_TRUE(first.contains("Страница 1 из 3"));
    EXPECT_TRUE(second.contains("Группа 3105"));
    EXPECT_TRUE(second.contains("Васильев Василий"));
    EXPECT_TRUE(second.contains("Страница 2 из 3")) << second.toStdString();
    EXPECT_TRUE(third.contains("Группа №7"));
    EXPECT_TRUE(third.contains("Страница 3 из 3"));
    // After writing, no "*.part" file and no hidden file is left in the test folder.
    EXPECT_TRUE(
            QDir(m_dir.path()).entryList({"*.part", ".*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(XrpOutputTest, ALongTableRepeatsItsHeaderOnEveryPage)
{
    // 300 more students, so that the single table runs over more than three pages.
    addStudents(300);
    const QString file = writeReport("long.xrp", R"(<report><sources>
<query name="S">select ID, FIO from STUD order by ID</query></sources>
<body><table source="S" numbers="true"><column field="FIO" caption="ФИО студента"/></table></body>
<footer><text>Страница {PAGE} из {PAGES}</text></footer></report>)");
    auto document = TXrpEngine::Run(file, {}, m_db.database());
    ASSERT_GT(document->PageCount(), 3);
    for (int page = 0; page < document->PageCount(); ++page) {
        SCOPED_TRACE(page);
        const QString text = document->PageText(page);
        EXPECT_TRUE(text.contains("ФИО студента"));
        EXPECT_TRUE(text.contains(
                QString("Страница %1 из %2").arg(page + 1).arg(document->PageCount())));
    }
    // With numbers="true" the last row number is 304: the 300 added students plus the 4 in the
    // fixture.
    EXPECT_TRUE(document->PageText(document->PageCount() - 1).contains("\n304\n"));
}

TEST_F(XrpOutputTest, GroupsCarryHeadingsAndTotals)
{
    // group="NAME" starts a heading each time NAME changes, so the query must order by NAME to
    // keep each group together.
    const QString file = writeReport("grouped.xrp", R"(<report><sources>
<query name="S">select G.NAME, S.FIO, S.AVGMARK from STUD S join GRP G on G.GRPID = S.GRPID
order by G.NAME, S.FIO</query></sources>
<body><table source="S" numbers="true" group="NAME" group-text="Группа {NAME}">
<column field="FIO"/><column field="AVGMARK" total="sum" format="0.0"/></table></body></report>)");
    auto document = TXrpEngine::Run(file, {}, m_db.database());
    const QString text = document->PageText(0);
    EXPECT_TRUE(text.contains("Группа 3104\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Группа 3105\n"));
    // One total line for each of the three groups that have students.
    EXPECT_EQ(text.count("Итого по группе"), 3);
    // 4.5 + 3.75 + 5 + 4 = 17.25, printed with format "0.0" and a decimal comma, gives "17,3".
    EXPECT_TRUE(text.contains("Итого\n17,3")) << text.toStdString(); // 4.5 + 3.75 + 5 + 4
}

// Each group gets its own table, and so its own sheet, named by caption="{NAME}"; a name may
// contain non-ASCII characters.
TEST_F(XrpOutputTest, XlsxExportWritesASheetPerTableWithTypedCells)
{
    const QString file = writeReport("groups.xrp", kGroups);
    auto document = TXrpEngine::Run(file, {}, m_db.database());
    const QString xlsx = path("groups.xlsx");
    document->Export(TExportFormat::Xlsx, xlsx);
    const QByteArray workbook = zipEntry(xlsx, "xl/workbook.xml");
    EXPECT_TRUE(workbook.contains("name=\"3104\""));
    EXPECT_TRUE(workbook.contains(QString("name=\"Группа №7\"").toUtf8()));
    const QString sheet = QString::fromUtf8(zipEntry(xlsx, "xl/worksheets/sheet1.xml"));
    // Row 2 is Андреев: № 1 a number, his code "0123" a string, the date a number with a style.
    const QRegularExpression row2("<row r=\"2\"[^>]*>(.*?)</row>");
    const QString cells = row2.match(sheet).captured(1);
    ASSERT_FALSE(cells.isEmpty()) << sheet.toStdString();
    // The columns are A = row number, B = FIO, C = BIRTH, D = AVGMARK, E = CODE. Row 2 is the
    // first data row, numbered 1.
    EXPECT_TRUE(cells.contains(QRegularExpression("<c r=\"A2\"[^>]*><v>1</v>")))
            << cells.toStdString();
    // CODE is written as a string, so the leading zero of "0123" survives.
    EXPECT_TRUE(cells.contains(QRegularExpression("<c r=\"E2\"[^>]*t=\"(inlineStr|s)\"")))
            << cells.toStdString();
    EXPECT_TRUE(cells.contains("0123")) << cells.toStdString();
    // 03.02.2001 is the spreadsheet date serial 36925 (2001-01-01 is 36892, plus 31 + 2). It
    // carries a style index so it displays as a date.
    EXPECT_TRUE(cells.contains(QRegularExpression("<c r=\"C2\" s=\"\\d+\"><v>36925</v>")))
            << cells.toStdString();
    EXPECT_TRUE(cells.contains(QRegularExpression("<c r=\"D2\"[^>]*><v>4.5</v>")))
            << cells.toStdString();
}
