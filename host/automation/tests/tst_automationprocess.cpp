// velmor --automation as another program drives it: velmorctl and plain bus calls against the
// program itself, on the installation's database.

#include "bustest.h"
#include "hostfixture.h"
#include "velmorbus.h"

#include <velmcom/comserver.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace BusTest;

namespace {

// Paths of the built binaries, fixed when compiling through VELMOR_BIN_DIR, so the tests drive the
// real programs in separate processes.
const QString kVelmor = QStringLiteral(VELMOR_BIN_DIR "/velmor");
const QString kVelmorCtl = QStringLiteral(VELMOR_BIN_DIR "/velmorctl");
const QString kApp = QLatin1String(VelmorBus::ApplicationPath);
const QString kAppIface = QLatin1String(VelmorBus::ApplicationInterface);

// The result of one velmorctl run. exitCode stays -1 when the process does not finish within ctl's
// minute, so a hang fails the comparisons instead of blocking them.
struct CtlRun
{
    int exitCode = -1;
    QString output;
    QString errors;
};

// A personal installation with SYSDBA, and velmor started on it in automation mode with a
// home of its own (its log and temporary folder). The test's connection is closed while
// velmor runs: the embedded engine opens a file for one process.
class AutomationProcessTest : public testing::Test
{
protected:
    // The order matters. The installation is registered and SYSDBA inserted while the test holds
    // the database, and the connection is dropped before velmor can open the same file.
    void SetUp() override
    {
        if (const QString reason = Unavailable(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        m_registry.SetPersonalInstallation(m_db.path(), m_options.path());
        m_db.run("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, PASSWD) "
                 "values (1, 'SYSDBA', 'U', 'bWFzdGVya2V5')"); // Base64 of "masterkey"
        m_db->disconnect();
        // Creates velmor's state and temporary folders beforehand, so both paths exist when velmor
        // starts.
        for (const char *dir : {"state", "tmp"})
            QDir(m_home.path()).mkpath(QLatin1String(dir));
        // Starting from the system environment keeps the session bus address set by
        // dbus-run-session, so velmor joins the test's bus. Only the platform, state and temporary
        // paths are replaced.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("XDG_STATE_HOME", m_home.filePath("state"));
        environment.insert("TMPDIR", m_home.filePath("tmp"));
        m_velmor.setProcessEnvironment(environment);
    }

    // Kills a velmor left running by a failed test, so the next test finds the database file and
    // the bus name free.
    void TearDown() override
    {
        if (m_velmor.state() != QProcess::NotRunning) {
            m_velmor.kill();
            m_velmor.waitForFinished(10000);
        }
    }

    // Starts velmor in automation mode. It waits up to 30 seconds until the service name appears
    // or the process has ended; the last assertion turns an early exit into a failure that shows
    // velmor's stderr.
    void startVelmor(const QStringList &switches = {})
    {
        m_velmor.start(kVelmor, QStringList{"--automation"} + switches);
        ASSERT_TRUE(m_velmor.waitForStarted(10000));
        // Polls through the client connection while qWaitFor keeps the event loop running.
        ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    return Client().interface()->isServiceRegistered(
                                   QLatin1String(VelmorBus::Service))
                           || m_velmor.state() == QProcess::NotRunning;
                },
                30000));
        ASSERT_EQ(m_velmor.state(), QProcess::Running)
                << m_velmor.readAllStandardError().toStdString();
    }

    // Runs velmorctl once and writes input to its stdin, such as the password for login. Closing
    // the write channel ends any read of stdin instead of leaving it waiting.
    static CtlRun ctl(const QStringList &arguments, const QByteArray &input = {})
    {
        QProcess process;
        process.start(kVelmorCtl, arguments);
        process.write(input);
        process.closeWriteChannel();
        CtlRun run;
        if (!process.waitForFinished(60000))
            return run;
        run.exitCode = process.exitCode();
        run.output = QString::fromLocal8Bit(process.readAllStandardOutput());
        run.errors = QString::fromLocal8Bit(process.readAllStandardError());
        return run;
    }

    // Reads the log under the XDG_STATE_HOME set in SetUp; gives an empty string when the file
    // cannot be opened.
    QString log() const
    {
        QFile file(m_home.filePath("state/velmor/velmor.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TestRegistry m_registry;
    SchemaDatabase m_db;
    QTemporaryDir m_options;
    QTemporaryDir m_home;
    QProcess m_velmor;
};

} // namespace

TEST_F(AutomationProcessTest, AScriptLogsInWritesTheJournalAndQuits)
{
    // Every level is logged, the SQL monitor's lines too.
    ASSERT_NO_FATAL_FAILURE(startVelmor({"-Debug"}));

    // Before login every command is refused with exit code 1.
    CtlRun run = ctl({"journal", "до входа"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("Не произведен вход в программу.")) << run.errors.toStdString();

    run = ctl({"login", "SYSDBA"}, "wrong\n");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.errors.isEmpty());
    run = ctl({"login", "SYSDBA"}, "masterkey\n");
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // A second login in the same run exits with 4, a code distinct from the failure code 1.
    run = ctl({"login", "SYSDBA"}, "masterkey\n");
    EXPECT_EQ(run.exitCode, 4);

    run = ctl({"journal", "Ночная выгрузка"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    run = ctl({"log", "Строка скрипта"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();

    // tempdir prints the run's temporary folder. It must lie under the TMPDIR given in SetUp, and
    // it is checked again after quit to be gone.
    run = ctl({"tempdir"});
    EXPECT_EQ(run.exitCode, 0);
    const QString tempDir = run.output.trimmed();
    EXPECT_TRUE(tempDir.startsWith(m_home.filePath("tmp"))) << tempDir.toStdString();
    EXPECT_TRUE(QFileInfo(tempDir).isDir());

    run = ctl({"quit"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    ASSERT_TRUE(m_velmor.waitForFinished(30000));
    EXPECT_EQ(m_velmor.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_velmor.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(tempDir));
    EXPECT_TRUE(log().contains("Строка скрипта"));
    // A password never reaches the log.
    EXPECT_FALSE(log().contains("masterkey"));

    // Reconnects only after velmor has ended, since the embedded engine lets one process at a time
    // have the file.
    m_db->connect();
    fb::Transaction transaction(m_db.database());
    EXPECT_EQ(fb::Query::scalar(transaction,
                                "select count(*) from JOURNAL_ACTIONS "
                                "where ACTIONINFO = 'Ночная выгрузка'")
                      .toInt(),
              1);
    // The run's login row was closed at the end.
    EXPECT_EQ(fb::Query::scalar(transaction, "select count(*) from JOURNAL where ENDTIME is null")
                      .toInt(),
              0);
}

// An automation run logs in but loads no register. Each listed member must then fail with
// NoRegister and its message, and velmor must keep running.
TEST_F(AutomationProcessTest, WhatNeedsTheRegisterIsRefusedWithoutOne)
{
    ASSERT_NO_FATAL_FAILURE(startVelmor());
    ASSERT_TRUE(
            Call(kApp, kAppIface, "Login", {"SYSDBA", "masterkey"}).arguments().value(0).toBool());
    // Each member with its arguments; an empty list calls the member without any.
    const struct
    {
        const char *member;
        QVariantList arguments;
    } cases[] = {
            {"Visible", {}},
            {"SetVisible", {true}},
            {"Data", {}},
            {"CurrentDate", {}},
            {"ScreenRefresh", {}},
            {"Plugins", {}},
            // Nothing was loaded that could be saved: the user's stored options stay.
            {"SaveUserOptions", {}},
            {"SaveUserColorSettings", {}},
            {"UserOptions", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.member);
        const QDBusMessage reply = Call(kApp, kAppIface, c.member, c.arguments);
        EXPECT_EQ(reply.errorName(), VelmorBus::NoRegister);
        EXPECT_TRUE(reply.errorMessage().contains("без списка студентов"))
                << reply.errorMessage().toStdString();
    }
    // The data object at its own path is refused the same way.
    const QDBusMessage data = Call(QLatin1String(VelmorBus::DataPath),
                                   QLatin1String(VelmorBus::DataInterface),
                                   "GetSelCount");
    EXPECT_EQ(data.errorName(), VelmorBus::NoRegister);
    CtlRun run = ctl({"selected", "STUDENTID"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("без списка студентов")) << run.errors.toStdString();
    // The plug-in command needs the collection, which exists only with the register, so velmorctl
    // exits with 1.
    run = ctl({"plugin", "Dossier", "execute", "Action=DossierView"});
    EXPECT_EQ(run.exitCode, 1);
    // velmor is still there and still answers.
    EXPECT_EQ(m_velmor.state(), QProcess::Running);
    // A second server finds the name taken and ends at once.
    QProcess second;
    second.setProcessEnvironment(m_velmor.processEnvironment());
    // The second instance gets the same environment, and so the same bus. It must exit with 1 and
    // name the taken service on stderr, while the first one keeps answering tempdir and quit.
    second.start(kVelmor, {"--automation"});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(second.readAllStandardError()).contains("занято"));
    EXPECT_EQ(ctl({"tempdir"}).exitCode, 0);
    EXPECT_EQ(ctl({"quit"}).exitCode, 0);
    ASSERT_TRUE(m_velmor.waitForFinished(30000));
    EXPECT_EQ(m_velmor.exitCode(), 0);
}

// Wrong command lines exit with 2, and a host that cannot be reached gives 3; each case must also
// print something on stderr.
TEST_F(AutomationProcessTest, VelmorctlExplainsAWrongCommandLineAndAMissingHost)
{
    // Each command line with its exit code: an empty one, an unknown command, login without a
    // user, an unknown plug-in verb, a parameter without '=', and an execute without Action all
    // expect 2.
    const struct
    {
        QStringList arguments;
        int exitCode;
    } cases[] = {
            {{}, 2},
            {{"frobnicate"}, 2},
            {{"login"}, 2},
            {{"plugin", "Dossier", "run"}, 2},
            {{"plugin", "Dossier", "execute", "NoEquals"}, 2},
            {{"plugin", "Dossier", "execute", "Value=1"}, 2},
            // No velmor runs and the bus of the test knows no way to start one.
            {{"journal", "x"}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CtlRun run = ctl(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors.toStdString();
        EXPECT_FALSE(run.errors.isEmpty());
    }
    // --help alone succeeds with 0.
    EXPECT_EQ(ctl({"--help"}).exitCode, 0);
}

// The bus starts velmor --automation for a client from the installed service file; the
// program runs until the client's quit.
TEST_F(AutomationProcessTest, TheBusStartsVelmorForAClient)
{
    // This test needs a bus daemon it configures itself, so it has its own reason to skip besides
    // the one in SetUp.
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon (package dbus-daemon) is missing";
    // The config includes the desktop's session configuration and adds the build's service folder,
    // so the daemon can start velmor on demand.
    QFile config(m_home.filePath("session.conf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    // The desktop's session bus, with this build's service file.
    config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                                "Configuration 1.0//EN\"\n"
                                " \"http://www.freedesktop.org/standards/dbus/1.0/"
                                "busconfig.dtd\">\n"
                                "<busconfig><include>/usr/share/dbus-1/session.conf</include>"
                                "<servicedir>%1</servicedir></busconfig>\n")
                         .arg(QStringLiteral(VELMOR_BUS_SERVICES_DIR))
                         .toUtf8());
    config.close();
    // The started velmor inherits the bus's environment: the test's installation and home.
    QProcess bus;
    // Any velmor started by this daemon inherits the daemon's environment, here the test's
    // installation and home.
    bus.setProcessEnvironment(m_velmor.processEnvironment());
    // --nofork keeps the daemon as this QProcess, so kill ends it. --print-address=1 writes the
    // bus address to stdout, and the first line read from it is that address.
    bus.start(daemon, {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bus.canReadLine(); }, 10000));
    const QString address = QString::fromLocal8Bit(bus.readLine()).trimmed();

    // Runs velmorctl on the private bus through DBUS_SESSION_BUS_ADDRESS and expects exit code 0.
    // The first call finds no velmor there, and the bus starts one from the service file.
    const auto ctlOnBus = [&](const QStringList &arguments, const QByteArray &input = {}) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        process.setProcessEnvironment(environment);
        process.start(kVelmorCtl, arguments);
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    };
    ctlOnBus({"login", "SYSDBA"}, "masterkey\n");
    ctlOnBus({"journal", "Запущено шиной"});
    ctlOnBus({"quit"});
    {
        // A named connection to the private bus waits until velmor drops its name after quit. The
        // block ends this handle before disconnectFromBus releases the name.
        QDBusConnection connection = QDBusConnection::connectToBus(address, "activation");
        EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    return !connection.interface()->isServiceRegistered(
                            QLatin1String(VelmorBus::Service));
                },
                30000));
    }
    QDBusConnection::disconnectFromBus("activation");
    bus.kill();
    bus.waitForFinished(10000);
    // velmor has closed the database once its name is gone; give it the moment to end.
    QTest::qWait(500);
    m_db->connect();
    fb::Transaction transaction(m_db.database());
    EXPECT_EQ(fb::Query::scalar(transaction,
                                "select count(*) from JOURNAL_ACTIONS "
                                "where ACTIONINFO = 'Запущено шиной'")
                      .toInt(),
              1);
}

// A user's velmor serves its register: a script reads the selection and ends the run.
TEST_F(AutomationProcessTest, TheRunningRegisterAnswersAScript)
{
    // The register needs the built options files. They are copied into the folder that
    // SetPersonalInstallation registered as the installation's options.
    const QString options = QStringLiteral(VELMOR_BIN_DIR "/../options");
    if (!QFile::exists(options + "/userinterface.cml"))
        GTEST_SKIP() << "the options folder is not built";
    for (const char *file : {"userinterface.cml",
                             "rights.cml",
                             "fields.xml",
                             "DefaultSettings.xml",
                             "ColorSettings.xml"})
        ASSERT_TRUE(QFile::copy(options + "/" + file, m_options.filePath(file))) << file;
    m_db->connect();
    // Adds students 101 and 102 owned by SYSDBA, then closes the connection again before velmor
    // opens the file.
    for (int id : {101, 102})
        m_db.run(QStringLiteral("insert into STUDENTS (STUDENTID, FIO, GROUPNUM, OWNER) "
                                "values (%1, 'Студент %1', '21', 'SYSDBA')")
                         .arg(id));
    m_db->disconnect();
#ifdef VELMOR_TEST_PLUGIN
    RegisterServer(QStringLiteral(VELMOR_TEST_PLUGIN));
#endif
    // A normal run without --automation, with the login on the command line. It loads the register
    // and publishes the service, and the wait allows it 60 seconds.
    m_velmor.start(kVelmor, {"-nosplash", "-U", "SYSDBA", "-P", "masterkey"});
    ASSERT_TRUE(m_velmor.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return Client().interface()->isServiceRegistered(QLatin1String(VelmorBus::Service))
                       || m_velmor.state() == QProcess::NotRunning;
            },
            60000));
    ASSERT_EQ(m_velmor.state(), QProcess::Running) << m_velmor.readAllStandardError().toStdString();

    // The user is logged in already: a script's login changes nothing.
    EXPECT_EQ(ctl({"login", "SYSDBA"}, "masterkey\n").exitCode, 4);
    CtlRun run = ctl({"selected", "STUDENTID"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    // Nothing marked: the current row, the first of the list.
    EXPECT_EQ(run.output, "101\n");
    EXPECT_TRUE(Call(kApp, kAppIface, "Visible").arguments().value(0).toBool());
#ifdef VELMOR_TEST_PLUGIN
    // A plug-in holding unsaved work keeps the run going, as when the user closes the window.
    run = ctl({"plugin", "VelmTest", "execute", "Action=RefuseClose"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(ctl({"quit"}).exitCode, 0);
    // The quit is accepted, yet velmor must still be running 1.5 seconds later while the plug-in
    // refuses to close. Value=0 then lets the last quit end the run.
    EXPECT_FALSE(m_velmor.waitForFinished(1500));
    EXPECT_TRUE(Call(kApp, kAppIface, "Visible").arguments().value(0).toBool());
    run = ctl({"plugin", "VelmTest", "execute", "Action=RefuseClose", "Value=0"});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
#endif
    EXPECT_EQ(ctl({"quit"}).exitCode, 0);
    ASSERT_TRUE(m_velmor.waitForFinished(60000));
    EXPECT_EQ(m_velmor.exitCode(), 0);
}
