// The host program as a process: what it prints, how it ends after a failed start or a
// termination signal, and what it leaves behind.

#include "hostfixture.h"

#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

const QString kVelmor = QStringLiteral(VELMOR_BIN_DIR "/velmor");
const QString kOptions = QStringLiteral(VELMOR_BIN_DIR "/../options");

QString readText(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A host started as a user would start it, with a home of its own: its log, its user registry
// and its temporary folder, so what it leaves behind can be seen.
class HostProcess
{
public:
    explicit HostProcess(const QString &program = kVelmor)
        : m_program(program)
    {
        for (const char *dir : {"state", "config", "tmp"})
            QDir(m_home.path()).mkpath(QLatin1String(dir));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_STATE_HOME", m_home.filePath("state"));
        environment.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        environment.insert("TMPDIR", m_home.filePath("tmp"));
        environment.insert("LD_LIBRARY_PATH", VELMOR_BIN_DIR);
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(m_home.path());
    }

    void unsetVariable(const QString &name)
    {
        QProcessEnvironment environment = m_process.processEnvironment();
        environment.remove(name);
        m_process.setProcessEnvironment(environment);
    }

    ~HostProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    void start(const QStringList &arguments)
    {
        m_process.start(m_program, arguments);
        ASSERT_TRUE(m_process.waitForStarted(10000)) << m_process.errorString().toStdString();
    }

    // False when the program has not ended in time.
    bool finish(int milliseconds = 60000) { return m_process.waitForFinished(milliseconds); }

    // Waits until the log holds the text; false when the program ends or the time is up first.
    bool waitForLog(const QString &text, int milliseconds = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!Log().contains(text)) {
            if (m_process.state() == QProcess::NotRunning || timer.elapsed() > milliseconds)
                return false;
            QThread::msleep(50);
        }
        return true;
    }

    void signal(int signalNumber) { ::kill(pid_t(m_process.processId()), signalNumber); }

    int ExitCode() const { return m_process.exitCode(); }
    bool Crashed() const { return m_process.exitStatus() != QProcess::NormalExit; }
    QString Output() { return QString::fromLocal8Bit(m_process.readAllStandardOutput()); }
    QString Errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }
    QString Log() const { return readText(m_home.filePath("state/velmor/velmor.log")); }
    // The run's own folders left in the temporary folder (each run removes its own at the end).
    QStringList TempEntries() const
    {
        return QDir(m_home.filePath("tmp"))
                .entryList({QStringLiteral("velm*")}, QDir::AllEntries | QDir::NoDotAndDotDot);
    }

private:
    QTemporaryDir m_home;
    QString m_program;
    QProcess m_process;
};

TEST(HostProgram, HelpPrintsTheSwitchesWithoutAWindowOrTheDatabase)
{
    QTemporaryDir dir;
    const QString registry = dir.filePath("registry.ini");
    qputenv("VELMOR_REGISTRY", QFile::encodeName(registry));
    for (const char *option : {"--help", "-h", "/?", "-?"}) {
        HostProcess host;
        // A window would need a display: without one Qt aborts the program.
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            host.unsetVariable(QLatin1String(name));
        ASSERT_NO_FATAL_FAILURE(host.start({"-nosplash", QLatin1String(option)}));
        ASSERT_TRUE(host.finish(20000)) << option;
        EXPECT_FALSE(host.Crashed()) << option;
        EXPECT_EQ(host.ExitCode(), 0) << option;
        const QString output = host.Output();
        for (const char *word :
             {"-reg", "-U", "-P", "-Debug", "-UPD", "-nosplash", "--regserver", "--unregserver"})
            EXPECT_TRUE(output.contains(QLatin1String(word))) << option << ": " << word;
        EXPECT_TRUE(host.TempEntries().isEmpty()) << option;
    }
    EXPECT_FALSE(QFile::exists(registry));
    qunsetenv("VELMOR_REGISTRY");
}

// A personal installation: the schema with the SYSDBA user, the options built for the
// installation; the test's own connection is closed while the host runs (the embedded engine
// opens a file for one process).
class HostProcessTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!QFile::exists(kOptions + "/userinterface.cml"))
            GTEST_SKIP() << "the options folder is not built";
        m_registry.SetPersonalInstallation(m_db.path(), m_options.path());
        for (const char *file : {"userinterface.cml",
                                 "rights.cml",
                                 "fields.xml",
                                 "DefaultSettings.xml",
                                 "ColorSettings.xml"})
            ASSERT_TRUE(QFile::copy(kOptions + "/" + file, m_options.filePath(file))) << file;
        m_db.run("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, PASSWD) "
                 "values (1, 'SYSDBA', 'U', 'bWFzdGVya2V5')"); // Base64 of "masterkey"
    }

    void closeDatabase() { m_db->disconnect(); }

    QVariant scalar(const QString &sql)
    {
        if (!m_db->isConnected())
            m_db->connect();
        fb::Transaction transaction(m_db.database());
        return fb::Query::scalar(transaction, sql);
    }

    TestRegistry m_registry;
    SchemaDatabase m_db;
    QTemporaryDir m_options;
};

// A database error after the connection was made ended in std::terminate: no message, the
// temporary folder left behind.
TEST_F(HostProcessTest, ADatabaseErrorAfterTheConnectionEndsTheRunWithAnError)
{
    const QString gfix = QStandardPaths::findExecutable("gfix");
    struct Case
    {
        const char *name;
        std::function<void()> breakDatabase;
    };
    const Case cases[] = {
            {"journal refused by the database",
             [&] {
                 m_db.run("create exception E_NO_JOURNAL 'journal refused';\n"
                          "set term ^;\n"
                          "create trigger T_NO_JOURNAL for JOURNAL before insert as\n"
                          "begin exception E_NO_JOURNAL; end^\n"
                          "set term ;^");
                 closeDatabase();
             }},
            {"read-only database",
             [&] {
                 if (!m_db->isConnected())
                     m_db->connect();
                 m_db.run("drop trigger T_NO_JOURNAL; drop exception E_NO_JOURNAL");
                 closeDatabase();
                 ASSERT_FALSE(gfix.isEmpty()) << "gfix (firebird3.0-utils) is missing";
                 ASSERT_EQ(QProcess::execute(
                                   gfix, {"-mode", "read_only", m_db.path(), "-user", "SYSDBA"}),
                           0);
             }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.breakDatabase());
        HostProcess host;
        ASSERT_NO_FATAL_FAILURE(host.start({"-U", "SYSDBA", "-P", "masterkey", "-nosplash"}));
        ASSERT_TRUE(host.finish());
        EXPECT_FALSE(host.Crashed()) << host.Errors().toStdString();
        EXPECT_EQ(host.ExitCode(), 1);
        EXPECT_FALSE(host.Errors().isEmpty()); // no display: the error box is a line on stderr
        EXPECT_TRUE(host.Log().contains("[ERROR]")) << host.Log().toStdString();
        EXPECT_TRUE(host.Log().contains("Login: ")) << host.Log().toStdString();
        EXPECT_TRUE(host.TempEntries().isEmpty()) << host.TempEntries().join(' ').toStdString();
        // The login left nothing behind: no journal row stays open.
        EXPECT_EQ(scalar("select count(*) from JOURNAL where ENDTIME is null").toInt(), 0);
    }
}

// The start ended with an error message and exit code 0, so scripts and the desktop could not
// tell; every such end is 1, and what was made is released in order.
TEST_F(HostProcessTest, AStartThatEndsWithAnErrorExitsWithOne)
{
    struct Case
    {
        const char *name;
        const char *removedValue; // a registry value taken away
        const char *removedFile;  // a file taken from the options folder
        const char *expected;     // on stderr
    };
    const Case cases[] = {
            {"no OptionsPath", "OptionsPath", nullptr, "userinterface.cml"},
            {"no menu definition", nullptr, "userinterface.cml", "userinterface.cml"},
            {"no default settings", nullptr, "DefaultSettings.xml", "DefaultSettings.xml"},
    };
    closeDatabase();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_registry.SetPersonalInstallation(m_db.path(), m_options.path());
        QDir(m_options.path()).mkpath("kept");
        if (c.removedValue)
            m_registry.Set(c.removedValue, "");
        if (c.removedFile)
            QFile::rename(m_options.filePath(c.removedFile),
                          m_options.filePath(QStringLiteral("kept/") + c.removedFile));
        HostProcess host;
        ASSERT_NO_FATAL_FAILURE(host.start({"-U", "SYSDBA", "-P", "masterkey", "-nosplash"}));
        ASSERT_TRUE(host.finish());
        EXPECT_FALSE(host.Crashed());
        EXPECT_EQ(host.ExitCode(), 1);
        const QString errors = host.Errors();
        EXPECT_TRUE(errors.contains(QLatin1String(c.expected))) << errors.toStdString();
        EXPECT_TRUE(host.Log().contains("[ERROR]")) << host.Log().toStdString();
        EXPECT_TRUE(host.TempEntries().isEmpty());
        if (c.removedFile)
            QFile::rename(m_options.filePath(QStringLiteral("kept/") + c.removedFile),
                          m_options.filePath(c.removedFile));
        // The login was ended in order: its journal row is closed.
        EXPECT_EQ(scalar("select count(*) from JOURNAL where ENDTIME is null").toInt(), 0);
        closeDatabase();
    }
}

// SIGTERM was ignored at the login dialog, so a desktop logout hung; SIGTERM and SIGINT end the
// run in order from the login dialog and from the main window.
TEST_F(HostProcessTest, TerminationSignalsEndTheRunInOrder)
{
    struct Case
    {
        const char *name;
        QStringList arguments;
        const char *ready; // the log line after which the signal is sent
        int signalNumber;
        bool loggedIn;
    };
    const Case cases[] = {
            {"login dialog", {"-U", "SYSDBA"}, "Login dialog", SIGTERM, false},
            // The silent first try loads the engine, which takes the signals for itself.
            {"login dialog after a wrong password",
             {"-U", "SYSDBA", "-P", "wrong"},
             "Login dialog",
             SIGTERM,
             false},
            {"main window",
             {"-U", "SYSDBA", "-P", "masterkey"},
             "End application preparing",
             SIGINT,
             true},
            {"main window, SIGTERM",
             {"-U", "SYSDBA", "-P", "masterkey"},
             "End application preparing",
             SIGTERM,
             true},
    };
    closeDatabase();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HostProcess host;
        ASSERT_NO_FATAL_FAILURE(host.start(c.arguments + QStringList{"-nosplash", "-Debug"}));
        ASSERT_TRUE(host.waitForLog(QLatin1String(c.ready))) << host.Log().toStdString();
        QThread::msleep(500); // the dialog or the window is up
        host.signal(c.signalNumber);
        ASSERT_TRUE(host.finish(20000)) << "the program did not end";
        EXPECT_FALSE(host.Crashed()) << host.Errors().toStdString();
        EXPECT_EQ(host.ExitCode(), 128 + c.signalNumber);
        const QString log = host.Log();
        EXPECT_TRUE(log.contains(QStringLiteral("Termination signal %1").arg(c.signalNumber)))
                << log.toStdString();
        EXPECT_TRUE(log.contains("End application destroying")) << log.toStdString();
        EXPECT_EQ(log.contains("End application unpreparing"), c.loggedIn) << log.toStdString();
        EXPECT_TRUE(host.TempEntries().isEmpty());
        if (c.loggedIn) {
            // Logged out in order: the journal row is closed and the settings are stored.
            EXPECT_EQ(scalar("select count(*) from JOURNAL where ENDTIME is null").toInt(), 0);
            EXPECT_FALSE(scalar("select SETTINGS from SEC_USERSGROUPS where UGID = 1").isNull());
            closeDatabase();
        }
    }
}

// Without a configured connection the host started BinPath's velmconf or nothing, and said
// nothing either way: it finds velmconf beside itself and tells when it cannot start it.
TEST(HostProgram, ConnectionSetupIsStartedFromBesideTheProgramOrTheFailureIsShown)
{
    TestRegistry registry; // a product key without ServerName and DBName
    QTemporaryDir installed;
    const QString program = installed.filePath("velmor");
    ASSERT_TRUE(QFile::copy(kVelmor, program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QTemporaryDir emptyBin;
    registry.Set("BinPath", emptyBin.path()); // holds no velmconf
    {
        HostProcess host(program);
        ASSERT_NO_FATAL_FAILURE(host.start({}));
        ASSERT_TRUE(host.finish());
        EXPECT_FALSE(host.Crashed());
        EXPECT_EQ(host.ExitCode(), 1);
        EXPECT_TRUE(host.Errors().contains("velmconf"));
        EXPECT_TRUE(host.Log().contains("Cannot start velmconf")) << host.Log().toStdString();
    }
    WriteRecordingProgram(installed.path(), "velmconf");
    for (const char *binPath : {"", "empty"}) {
        SCOPED_TRACE(binPath);
        QFile::remove(installed.filePath("velmconf.runs"));
        registry.Set("BinPath", *binPath ? emptyBin.path() : QString());
        HostProcess host(program);
        ASSERT_NO_FATAL_FAILURE(host.start({}));
        ASSERT_TRUE(host.finish());
        EXPECT_EQ(host.ExitCode(), 0) << host.Errors().toStdString();
        QElapsedTimer timer;
        timer.start();
        while (RecordedRuns(installed.path(), "velmconf").isEmpty() && timer.elapsed() < 10000)
            QThread::msleep(50);
        EXPECT_EQ(RecordedRuns(installed.path(), "velmconf"), "\n");
    }
}

} // namespace
