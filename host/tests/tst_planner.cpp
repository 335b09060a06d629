/*
 * Tests of Planner::RunPlan. It reads an XML plan of tasks and, for each task and the given date,
 * decides whether the task runs. It counts NumShow down and saves it at once. It removes expired
 * tasks together with their DelList files, and deletes the plan file when no task is left. The
 * fixture writes the plan into a temporary folder and swaps the program runner for one that only
 * records command lines, so no task program is actually started. Planner::RunProgram is tested on
 * its own at the end.
 */
#include "planner.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/windows1251xml.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A plan file in its own folder and a runner that records what it was asked to start.
class PlannerTest : public testing::Test
{
protected:
    QString planFile() const { return m_dir.filePath("plan.xml"); }
    QString file(const QString &name) const { return m_dir.filePath(name); }

    // The header declares windows-1251 while the text is written as UTF-8; the two agree for the
    // ASCII task text written here.
    void writePlan(const QString &tasks)
    {
        QFile out(planFile());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Plan>" + tasks.toUtf8()
                  + "</Plan>");
    }

    // Creates an empty file, or empties an existing one, to serve as a DelList target.
    void touch(const QString &name)
    {
        QFile out(file(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    }

    // The runner records each command line, adds " (wait)" when RunPlan asks to wait, and reports
    // exit code 0.
    void run(const QDate &today)
    {
        Planner::RunPlan(planFile(), today, [this](const QString &commandLine, bool wait) {
            m_started << commandLine + (wait ? " (wait)" : "");
            return 0;
        });
    }

    // A missing or unreadable file reads as empty bytes, so a deleted plan compares unequal to any
    // plan that was written.
    static QByteArray readFile(const QString &name)
    {
        QFile in(name);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // Reloads the plan from disk on every call, so it shows what RunPlan saved; an index past the
    // last task gives a null element.
    QDomElement task(int index) const
    {
        QDomDocument plan;
        Windows1251Xml::load(plan, planFile());
        QDomElement element = plan.documentElement().firstChildElement();
        for (int i = 0; i < index; ++i)
            element = element.nextSiblingElement();
        return element;
    }

    // Removed with its contents when the fixture is destroyed, so each test starts without a plan.
    QTemporaryDir m_dir;
    QStringList m_started;
};

struct DayCase
{
    const char *attributes;
    QDate today;
    bool runs;
};

// The cases show DaysOfWeek as a string of digits with 1 for Monday and 6 for Saturday,
// DaysOfMonth as a comma list, an inclusive Begin–End range (the 10th still runs), and NumShow 0
// as never due.
TEST_F(PlannerTest, DayRulesDecideWhetherATaskRuns)
{
    // 2026-12-05 is a Saturday, 2026-12-07 a Monday.
    const DayCase cases[] = {
            {"DaysOfMonth=\"1,15\"", QDate(2026, 12, 1), true},
            {"DaysOfMonth=\"1,15\"", QDate(2026, 12, 15), true},
            {"DaysOfMonth=\"1,15\"", QDate(2026, 12, 11), false},
            {"DaysOfMonth=\"1,15\"", QDate(2026, 12, 5), false},
            {"DaysOfWeek=\"6\"", QDate(2026, 12, 5), true},
            {"DaysOfWeek=\"6\"", QDate(2026, 12, 7), false},
            {"DaysOfWeek=\"135\"", QDate(2026, 12, 7), true},
            {"Begin=\"01.12.2026\" End=\"10.12.2026\"", QDate(2026, 12, 10), true},
            {"Begin=\"01.12.2026\" End=\"10.12.2026\"", QDate(2026, 11, 30), false},
            // A range counts only with both ends.
            {"Begin=\"01.12.2027\"", QDate(2026, 12, 1), true},
            {"NumShow=\"0\"", QDate(2026, 12, 1), false},
    };
    for (const DayCase &c : cases) {
        // The plan is rewritten for each case because a run may change or delete it.
        m_started.clear();
        writePlan(QString("<Task ExecApp=\"prog\" %1/>").arg(c.attributes));
        run(c.today);
        EXPECT_EQ(m_started.size(), c.runs ? 1 : 0)
                << c.attributes << " on " << c.today.toString().toStdString();
    }
}

// NumShow 1 lets the task run once and is written back as 0 in the same run, before any later
// start.
TEST_F(PlannerTest, NumShowCountsDownAndIsSavedAtOnce)
{
    writePlan("<Task ExecApp=\"prog a\" WaitExec=\"True\" NumShow=\"1\"/>");
    run(QDate(2026, 12, 1));
    EXPECT_EQ(m_started, QStringList{"prog a (wait)"});
    EXPECT_EQ(task(0).attribute("NumShow"), "0");

    // From the next start on the task is expired; without a DelList it stays in the plan.
    run(QDate(2026, 12, 2));
    // Still the single start from the first run: the expired task did not run again.
    EXPECT_EQ(m_started.size(), 1);
    EXPECT_FALSE(task(0).isNull());
}

// The range ended before today, so the task does not run. Both DelList files go, and because it
// was the only task, the plan file is deleted as well.
TEST_F(PlannerTest, ExpiredTaskDeletesItsFilesAndTheLastTaskTheWholePlan)
{
    touch("old1.dat");
    touch("old2.dat");
    writePlan(QString("<Task ExecApp=\"prog\" Begin=\"01.01.2026\" End=\"31.01.2026\">"
                      "<DelList><File>%1</File><File>%2</File></DelList></Task>")
                      .arg(file("old1.dat"), file("old2.dat")));
    run(QDate(2026, 12, 1));
    EXPECT_TRUE(m_started.isEmpty());
    EXPECT_FALSE(QFile::exists(file("old1.dat")));
    EXPECT_FALSE(QFile::exists(file("old2.dat")));
    EXPECT_FALSE(QFile::exists(planFile()));
}

TEST_F(PlannerTest, ConsecutiveExpiredTasksGoAndTheDueTaskAfterThemRuns)
{
    // Two expired tasks in a row must both be removed; task c, which follows them, becomes the
    // first task and runs.
    writePlan("<Task ExecApp=\"a\" NumShow=\"0\"><DelList/></Task>"
              "<Task ExecApp=\"b\" End=\"01.01.2020\" Begin=\"01.01.2019\"><DelList/></Task>"
              "<Task ExecApp=\"c\"/>");
    run(QDate(2026, 12, 1));
    EXPECT_EQ(m_started, QStringList{"c"});
    EXPECT_EQ(task(0).attribute("ExecApp"), "c");
    EXPECT_TRUE(task(1).isNull());
}

TEST_F(PlannerTest, TaskNeitherDueNorExpiredLeavesTheFileUntouched)
{
    // Begin lies in the future and NumShow is 2, so the task is neither due nor expired; the byte
    // comparison shows the plan is not rewritten when nothing changed.
    writePlan("<Task ExecApp=\"prog\" Begin=\"01.01.2030\" End=\"31.01.2030\" NumShow=\"2\">"
              "<DelList/></Task>");
    QFile before(planFile());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    run(QDate(2026, 12, 1));
    QFile after(planFile());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
    EXPECT_TRUE(m_started.isEmpty());
}

TEST_F(PlannerTest, BrokenValuesStopTheRunWithAnError)
{
    // An impossible date, a negative or non-numeric NumShow, a WaitExec that is no boolean, and
    // unclosed XML must each throw LxError before any program starts.
    const char *broken[] = {
            "<Task ExecApp=\"p\" Begin=\"32.01.2026\" End=\"01.02.2026\"/>",
            "<Task ExecApp=\"p\" NumShow=\"-1\"/>",
            "<Task ExecApp=\"p\" NumShow=\"many\"/>",
            "<Task ExecApp=\"p\" WaitExec=\"perhaps\"/>",
            "<Task ExecApp=\"p\"",
    };
    for (const char *tasks : broken) {
        writePlan(tasks);
        EXPECT_THROW(run(QDate(2026, 12, 1)), LxError) << tasks;
    }
    EXPECT_TRUE(m_started.isEmpty());
}

TEST_F(PlannerTest, MissingPlanIsNoError)
{
    // Without a plan file, RunPlan returns quietly.
    EXPECT_NO_THROW(run(QDate(2026, 12, 1)));
}

// Runs one test of this program again as the user nobody: root writes into any folder, so a
// read-only folder is read-only to root's tests only through another user.
void runAsNobody(const QString &test)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty())
        GTEST_SKIP() << "run as root without setpriv: a read-only folder cannot be made";
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The child runs this same test binary, filtered to the one test; because it is no longer root
    // there, the test body runs instead of calling this helper again.
    child.start(setpriv,
                {"--reuid=65534",
                 "--regid=65534",
                 "--clear-groups",
                 "--",
                 QCoreApplication::applicationFilePath(),
                 "--gtest_filter=" + test});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    // Exit codes 126 and 127 are taken to mean that nobody cannot execute the test program, which
    // counts as a skip rather than a failure.
    if (child.exitCode() == 126 || child.exitCode() == 127)
        GTEST_SKIP() << "nobody cannot run the test program: " << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The child must also report exactly one passed test, so a filter that matches nothing is not
    // taken for success.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// The options folder of an installed system is read-only to its users: a finished plan, or a
// task that must count down, stayed there and stopped every start with an error box. The plan
// is left as it is and the fact logged; a task that cannot count down does not run.
TEST_F(PlannerTest, AReadOnlyFolderLeavesThePlanAsItIsAndLogsIt)
{
    if (::geteuid() == 0) {
        runAsNobody(QStringLiteral("PlannerTest.AReadOnlyFolderLeavesThePlanAsItIsAndLogsIt"));
        return;
    }
    QTemporaryDir logDir;
    const QString log = logDir.filePath("test.log");
    // Logging goes to a file of its own at error level, so the check below can look for an
    // "[ERROR]" line; both settings are restored at the end.
    SetLogFileName(log);
    const int debugLevel = DebugLevel;
    DebugLevel = elError;
    struct Case
    {
        const char *name;
        const char *tasks;
        QStringList started;
    };
    const Case cases[] = {
            {"finished plan", "<Task ExecApp=\"a\" NumShow=\"0\"><DelList/></Task>", {}},
            {"task counting down", "<Task ExecApp=\"b\" NumShow=\"2\"/>", {}},
            {"task without a count", "<Task ExecApp=\"c\"/>", {"c"}},
    };
    const QFile::Permissions writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(log);
        m_started.clear();
        writePlan(QString::fromUtf8(c.tasks));
        const QByteArray before = readFile(planFile());
        // Owner read and execute only: the plan can still be read, but no file in the folder can
        // be written, created or removed.
        ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner));
        EXPECT_NO_THROW(run(QDate(2026, 12, 1)));
        // Write access is restored before the checks, so the plan can be read back and the
        // temporary folder can be removed later.
        QFile::setPermissions(m_dir.path(), writable);
        EXPECT_EQ(m_started, c.started);
        EXPECT_EQ(readFile(planFile()), before);
        // An error is logged exactly when the plan needed a change it could not save; in these
        // cases that is just when nothing started.
        EXPECT_EQ(readFile(log).contains("[ERROR]"), c.started.isEmpty()) << readFile(log).data();
    }
    DebugLevel = debugLevel;
    SetLogFileName(QString());
}

TEST(PlannerRunProgram, ExitCodesOfStartedAndUnstartableProgramsAreReturned)
{
    // The quoted argument reaches sh as one word, and a waited run returns the program's own exit
    // code.
    EXPECT_EQ(Planner::RunProgram("sh -c \"exit 3\"", true), 3);
    // A program that cannot start gives 1, whether or not RunPlan waits for it.
    EXPECT_EQ(Planner::RunProgram("/nonexistent/program", true), 1);
    EXPECT_EQ(Planner::RunProgram("/nonexistent/program", false), 1);
    // A started program that is not waited for gives 0.
    EXPECT_EQ(Planner::RunProgram("true", false), 0);
}

} // namespace
