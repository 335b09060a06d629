/*
 * Tests of the replication job driven directly through TDMRepl, without the wizards. They cover
 * the progress rule on a fake console, a full export and import of the students between two
 * databases, and a declined package. They also cover an export that must change nothing, a failing
 * import that must roll back, and packages refused for unsafe entry names. Each job is compiled,
 * run through RunMain and then exported or imported, in that order; imports set the archive name
 * before RunMain.
 */
#include "replfixture.h"

#include <lxlib/lxerror.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The transfer's view of the students and their history.
const QString StudentsSql = QStringLiteral(
        "select STUDENTID, FIO, LASTNAME, GROUPNUM, DEPARTMENTID, NOTE, ARCHIVE from STUDENTS "
        "order by STUDENTID");
const QString HistorySql
        = QStringLiteral("select STUDENTID, BEGINDATE, COURSE from HS_COURSE order by 1, 2");

// One step of the progress rule: a position at a time, and what the console shows.
struct ProgressStep
{
    // The position passed to SetPositionAt, the time in milliseconds, and the percentage the
    // console must show, or none.
    int position;
    qint64 time;
    std::optional<int> shown;
};

// Keeps only the last percentage shown, so each step can tell whether anything was shown.
class ProgressConsole : public IReplConsole
{
public:
    void Clear() override {}
    void OutMessage(const QString &, int, int, int) override {}
    void StartProgress() override {}
    void ShowPercent(int percent) override { last = percent; }
    std::optional<int> last;
};

} // namespace

// Traced through the table: 20 is shown 500 ms after the start, 21 at 700 is only 200 ms after
// that, and 21 at 1100 is 600 ms on. 21 at 1700 is unchanged and less than a second on, so it is
// not shown; at 2100 it is a second on and is shown. 100 at 2150 is the end and is shown at once,
// but not again at 2200.
TEST(ReplProgress, AtMostEveryHalfSecondAndTheEndAlways)
{
    const ProgressStep steps[] = {
            {10, 100, std::nullopt},  // too soon
            {20, 500, 20},            // half a second on
            {21, 700, std::nullopt},  // too soon
            {21, 1100, 21},           // changed, half a second on
            {21, 1700, std::nullopt}, // unchanged before a second
            {21, 2100, 21},           // unchanged after a second
            {100, 2150, 100},         // the end, however soon
            {100, 2200, std::nullopt},
    };
    ProgressConsole console;
    TReplProgress progress(console);
    progress.Start(100);
    for (const ProgressStep &step : steps) {
        // Cleared per step so a step sees only what its own call showed.
        console.last.reset();
        progress.SetPositionAt(step.position, step.time);
        EXPECT_EQ(console.last, step.shown) << step.position << " at " << step.time;
    }
}

TEST_F(ReplFixture, StudentsMoveToAnotherDatabaseWithKeysAndHistory)
{
    const QString package = m_work.filePath(QStringLiteral("students.pkg"));
    {
        TDMRepl repl(job("rpExportStudents"), environment(), console);
        repl.Compile();
        repl.RunMain();
        ASSERT_FALSE(repl.GetOptions().isNull());
        ASSERT_TRUE(repl.Export(package));
        // While the job lives its temporary folder exists.
        EXPECT_TRUE(QFileInfo(repl.TempDir()).isDir());
    }
    ASSERT_TRUE(QFileInfo::exists(package));
    // Once the job is destroyed no Repl folder stays in the work folder.
    EXPECT_FALSE(QFileInfo::exists(m_work.filePath(QStringLiteral("Repl"))));

    fb::Database &other = target();
    {
        // The import runs on the second database, the export on the host's.
        TDMRepl repl(job("rpImport"), environment(&other), console);
        repl.Compile();
        repl.SetArchFileName(package);
        repl.RunMain();
        EXPECT_FALSE(repl.GetOptions().isNull());
        // On failure the red messages are printed to tell why.
        ASSERT_TRUE(repl.ImportPackage(package))
                << qPrintable(console.InColor(ReplColor::Red).join(u'\n'));
    }
    // The source has no database code: the import asked before taking the package.
    EXPECT_EQ(questions.size(), 1);
    // Both views must match the source row for row, keys and note line breaks included.
    EXPECT_EQ(rows(other, StudentsSql), rows(*DM->DB(), StudentsSql));
    EXPECT_EQ(rows(other, HistorySql), rows(*DM->DB(), HistorySql));
    // Each history row arrived.
    EXPECT_EQ(rows(other, HistorySql).size(), 8);
    // The owner stayed at home: the importing user owns the new students.
    EXPECT_EQ(scalar(other, QStringLiteral("select list(distinct OWNER) from STUDENTS")).toString(),
              QStringLiteral("SYSDBA"));
    // Exactly one journal entry records the import.
    EXPECT_EQ(scalar(other,
                     QStringLiteral("select count(*) from JOURNAL_ACTIONS where ACTIONINFO = "
                                    "'Приём пакета' and MODULENAME = 'Репликатор'"))
                      .toInt(),
              1);

    // Taken in again: the same rows are updated, nothing is doubled.
    {
        // A second import of the same package into the same database.
        TDMRepl repl(job("rpImport"), environment(&other), console);
        repl.Compile();
        repl.SetArchFileName(package);
        repl.RunMain();
        repl.GetOptions();
        ASSERT_TRUE(repl.ImportPackage(package));
    }
    EXPECT_EQ(rows(other, StudentsSql), rows(*DM->DB(), StudentsSql));
}

TEST_F(ReplFixture, ADeclinedPackageLeavesNothingAndNoJournalRow)
{
    const QString package = m_work.filePath(QStringLiteral("students.pkg"));
    {
        TDMRepl repl(job("rpExportStudents"), environment(), console);
        repl.Compile();
        repl.RunMain();
        repl.GetOptions();
        ASSERT_TRUE(repl.Export(package));
    }
    // With answer false the confirmation is refused and RunMain throws before any row or journal
    // entry is written.
    answer = false;
    fb::Database &other = target();
    TDMRepl repl(job("rpImport"), environment(&other), console);
    repl.Compile();
    repl.SetArchFileName(package);
    EXPECT_THROW(repl.RunMain(), LxError);
    EXPECT_EQ(scalar(other, QStringLiteral("select count(*) from STUDENTS")).toInt(), 0);
    EXPECT_EQ(scalar(other, QStringLiteral("select count(*) from JOURNAL_ACTIONS")).toInt(), 0);
}

// The script updates STUDENTS during the export and checks that SQL2XML on an empty select returns
// 0 and writes no file. The test expects the export's transaction closed afterwards and the update
// not visible.
TEST_F(ReplFixture, AnExportChangesNothingAndAnEmptySelectWritesNoFile)
{
    const TReplJob exportJob
            = scriptJob(QStringLiteral("export_test.pass"), false, QStringLiteral(R"(
var Rows: Integer;
procedure StartExport;
var Q: TpFIBQuery;
begin
  Q := TpFIBQuery.Create(nil);
  Q.SQL.Text := 'update STUDENTS set GROUPNUM = ''99''';
  Q.ExecQuery;
  Q.Free;
  Rows := SQL2XML('select * from STUDENTS where STUDENTID < 0', 'none.xml', '');
  if Rows <> 0 then raise Exception.Create('rows');
  if FileExists(AddSlash2(TempDir) + 'none.xml') then raise Exception.Create('file');
end;
begin
end.)"));
    TDMRepl repl(exportJob, environment(), console);
    repl.Compile();
    repl.RunMain();
    ASSERT_TRUE(repl.Export(m_work.filePath(QStringLiteral("x.pkg"))));
    EXPECT_FALSE(repl.Tran().isActive());
    EXPECT_EQ(
            scalar(*DM->DB(), QStringLiteral("select count(*) from STUDENTS where GROUPNUM = '99'"))
                    .toInt(),
            0);
    // Even an export that wrote no rows shows 100% as its first percentage.
    EXPECT_EQ(console.percents.value(0), 100);
}

TEST_F(ReplFixture, AFailedImportRollsBackWithItsJournalRowAndTriggersComeBack)
{
    // A trigger on the target shows whether triggers deactivated for the import are active again
    // after it fails.
    fb::Database &other = target();
    {
        fb::Transaction tr(other);
        fb::Query::run(tr,
                       QStringLiteral("create trigger GUIDE_REASON_TEST for GUIDE_REASON before "
                                      "insert as begin end"));
        tr.commit();
    }
    // One GUIDE_REASON row in the DATAPACKET form the import reads, packed as r.xml.
    const QByteArray packet
            = "<?xml version=\"1.0\" encoding=\"windows-1251\"?><DATAPACKET Version=\"2.0\">"
              "<METADATA><FIELDS><FIELD attrname=\"REASONID\" fieldtype=\"i4\"/>"
              "<FIELD attrname=\"REASONFULL\" fieldtype=\"string\" WIDTH=\"100\"/>"
              "</FIELDS></METADATA><ROWDATA><ROW REASONID=\"900\" REASONFULL=\"x\"/>"
              "</ROWDATA></DATAPACKET>";
    const QString package = zip(QStringLiteral("reason.pkg"), {{QStringLiteral("r.xml"), packet}});
    // The script's BeforeQueryExecute handler always raises, so the import fails at its first
    // query with triggers deactivated.
    const TReplJob importJob
            = scriptJob(QStringLiteral("import_test.pass"), true, QStringLiteral(R"(
procedure Stop(Sender: TFIBImport);
begin
  raise Exception.Create('stopped by the script');
end;
procedure Start;
begin
  DeCompress(ArchFileName, '*.xml', TempDir);
  Import.TableName := 'GUIDE_REASON';
  Import.DeactivateTriggers := True;
  Import.BeforeQueryExecute := @Stop;
  if not Import.Execute(AddSlash2(TempDir) + 'r.xml', 1) then
    raise Exception.Create('not taken');
end;
begin
end.)"));
    TDMRepl repl(importJob, environment(&other), console);
    repl.Compile();
    repl.SetArchFileName(package);
    repl.RunMain();
    // The handler's exception reaches the script, which ends the import with it.
    try {
        repl.ImportPackage(package);
        ADD_FAILURE() << "the import went through";
    } catch (const LxError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("stopped by the script")))
                << qPrintable(e.message());
    }
    // Nothing of the failed import stays: no row, no journal entry, the trigger active again and
    // the temporary folder empty.
    EXPECT_EQ(
            scalar(other, QStringLiteral("select count(*) from GUIDE_REASON where REASONID = 900"))
                    .toInt(),
            0);
    EXPECT_EQ(scalar(other, QStringLiteral("select count(*) from JOURNAL_ACTIONS")).toInt(), 0);
    EXPECT_EQ(scalar(other,
                     QStringLiteral("select RDB$TRIGGER_INACTIVE from RDB$TRIGGERS where "
                                    "RDB$TRIGGER_NAME = 'GUIDE_REASON_TEST'"))
                      .toInt(),
              0);
    EXPECT_TRUE(QDir(repl.TempDir()).isEmpty());
}

// One entry climbs out with ../ and one has an absolute path; each must be refused with the
// package's name in the error and nothing unpacked.
TEST_F(ReplFixture, UnsafePackagesAreRefusedByName)
{
    const struct
    {
        const char *name;
        QList<std::pair<QString, QByteArray>> entries;
    } cases[] = {
            {"climbs.pkg", {{QStringLiteral("../outside.xml"), "x"}}},
            {"absolute.pkg", {{QStringLiteral("/tmp/outside.xml"), "x"}}},
    };
    TDMRepl repl(job("rpImport"), environment(), console);
    for (const auto &c : cases) {
        const QString package = zip(QString::fromLatin1(c.name), c.entries);
        try {
            repl.DeCompress(package, QStringLiteral("*.xml"), repl.TempDir());
            ADD_FAILURE() << c.name << " was unpacked";
        } catch (const LxError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.name)))
                    << qPrintable(e.message());
        }
        EXPECT_TRUE(QDir(repl.TempDir()).isEmpty()) << c.name;
    }
    // A file that is no zip at all must raise LxError too.
    QFile notZip(m_work.filePath(QStringLiteral("text.pkg")));
    ASSERT_TRUE(notZip.open(QIODevice::WriteOnly));
    notZip.write("not a zip");
    notZip.close();
    EXPECT_THROW(repl.DeCompress(notZip.fileName(), QStringLiteral("*.xml"), repl.TempDir()),
                 LxError);
    // No outside.xml was written into the work folder by any of the packages.
    EXPECT_FALSE(QFileInfo::exists(m_work.filePath(QStringLiteral("outside.xml"))));
}
