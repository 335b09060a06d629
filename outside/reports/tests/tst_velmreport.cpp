// velmreport run as a child process on a database file.
#include "reportfixture.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace {

// Fixture that runs the built tool as a child process against the fixture's database file and
// keeps what it wrote to stderr for the checks.
class VelmReportTest : public ReportFixture
{
protected:
    // Runs the tool with the database's credentials and the arguments; the exit code.
    int run(const QStringList &arguments)
    {
        QProcess tool;
        // The path is the build macro VELMOR_BIN_DIR pasted onto the literal, so the test runs the
        // tool from the build's binary folder.
        tool.setProgram(QStringLiteral(VELMOR_BIN_DIR "/velmreport"));
        tool.setArguments(
                QStringList{
                        "--database", m_db.path(), "--user", "SYSDBA", "--password", "masterkey"}
                + arguments);
        tool.start();
        // A timeout fails the expectation but the method still reads stderr and returns a code, so
        // one hung run does not stop the test.
        EXPECT_TRUE(tool.waitForFinished(60000));
        m_stderr = QString::fromLocal8Bit(tool.readAllStandardError());
        // A crash gives -1, which cannot be confused with the tool's own codes 0 (success), 1
        // (report error) or 2 (wrong command line).
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    // stderr of the most recent run, replaced on every call.
    QString m_stderr;
};

TEST_F(VelmReportTest, RendersWithoutAWindowAndFailsWithTheMessage)
{
    const QString report = writeReport("Список.xrp", R"(<report><inputs>
<input name="GROUPID" type="integer"/></inputs><sources>
<query name="S">select FIO, BIRTH from STUD where GRPID = :GROUPID order by FIO</query></sources>
<body><table source="S"><column field="FIO"/><column field="BIRTH"/></table></body></report>)");
    // The tool opens the file itself: the fixture lets go of it.
    m_db->disconnect();
    // Each format is a separate run writing out.pdf, out.xlsx or out.csv.
    for (const char *format : {"pdf", "xlsx", "csv"}) {
        SCOPED_TRACE(format);
        const QString out = path(QString("out.") + format);
        EXPECT_EQ(run({"--report", report, "--input", "GROUPID=1", QString("--") + format, out}), 0)
                << m_stderr.toStdString();
        // A missing file has size 0, so this also catches a run that wrote nothing.
        EXPECT_GT(QFileInfo(out).size(), 50);
    }
    QFile csv(path("out.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The CSV is UTF-8 with a byte-order mark, uses ";" between fields and CRLF line ends, and has
    // dates as dd.mm.yyyy; only the students of group 1 appear.
    EXPECT_EQ(csv.readAll(),
              QByteArray("\xEF\xBB\xBF")
                      + QString("FIO;BIRTH\r\nАндреев Андрей;03.02.2001\r\n"
                                "Борисов Борис;04.03.2002\r\n")
                                .toUtf8());
    // A value that is not an integer is a report error: exit code 1, a message naming the input
    // and the value, and no PDF left behind.
    EXPECT_EQ(run({"--report", report, "--input", "GROUPID=abc", "--pdf", path("bad.pdf")}), 1);
    EXPECT_TRUE(m_stderr.contains("GROUPID")) << m_stderr.toStdString();
    EXPECT_TRUE(m_stderr.contains("abc"));
    EXPECT_FALSE(QFileInfo::exists(path("bad.pdf")));
    EXPECT_EQ(run({"--report", path("missing.xrp"), "--pdf", path("bad.pdf")}), 1);
    EXPECT_TRUE(m_stderr.contains("missing.xrp")) << m_stderr.toStdString();
    // "GROUPID" has no "=", so the tool's argument loop rejects it as a wrong command line: exit
    // code 2 and the usage text.
    EXPECT_EQ(run({"--report", report, "--input", "GROUPID"}), 2);
    EXPECT_TRUE(m_stderr.contains("usage:"));
}

} // namespace
