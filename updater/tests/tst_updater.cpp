/*
 * Tests whole updater runs against a recording UI: packages are added as rows, RunUpdater runs
 * them, and each case then checks the recorded stages, errors, information boxes, password prompts
 * and restarts, along with the registry, the log and the temp folder. The cases cover the order
 * packages apply in, the rules that skip or stop them, failures that must change nothing, the
 * settings script and its mutex, how credentials travel, connection retries, progress and readme
 * driven by scripts, and the database mode that runs SQL scripts.
 */
#include "updaterfixture.h"

#include "updater.h"

#include <lxlib/credentials.h>
#include <lxlib/namedmutex.h>
#include <lxlib/registry.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDir>
#include <QFile>

namespace {

// A package map that holds only the update script.
QMap<QString, QByteArray> scriptOnly(const QByteArray &script)
{
    return {{QStringLiteral("update.pass"), script}};
}

} // namespace

TEST_F(UpdaterTest, PackagesRunInBuildOrderEachWithItsOwnVersion)
{
    // The rows are added with build 3 first, so the result shows the run sorting them by build.
    AddPackages({{3, QStringLiteral("5.0.1.3"), scriptOnly(RecordingScript(RecordFile()))},
                 {2, QStringLiteral("5.0.1.2"), scriptOnly(RecordingScript(RecordFile()))}});
    EXPECT_EQ(RunUpdater(), 0);
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Recorded(), QStringLiteral("applied 5.0.1.2\napplied 5.0.1.3"));
    EXPECT_EQ(ui.caption, QStringLiteral("Велмор 5"));
    EXPECT_EQ(ui.stages,
              QStringList({QStringLiteral("Обновление версии 5.0.1.1 до версии 5.0.1.2"),
                           QStringLiteral("Обновление версии 5.0.1.2 до версии 5.0.1.3")}));
    // Three entries for two stages: the last, 2, comes after the final stage.
    EXPECT_EQ(ui.runningStages, QList<int>({0, 1, 2}));
    EXPECT_EQ(ui.informations, QStringList({QStringLiteral("Обновление установлено успешно.")}));
    EXPECT_EQ(Reg(QStringLiteral("Version")), QStringLiteral("5.0.1.3"));
    // The scripts write the user's layer, never the machine's file.
    EXPECT_EQ(GetRegValue(rgVelmKey(), QStringLiteral("Version"), RegRoot::MachineFile),
              QStringLiteral("5.0.1.1"));
    ASSERT_EQ(ui.started.size(), 1);
    // The restarted host is the program in the updater's own folder.
    EXPECT_EQ(ui.started[0], UpdaterDir() + QStringLiteral("/velmor"));
    // The credentials go back to the host in its environment only.
    EXPECT_EQ(ui.startedArguments[0], QStringList({QStringLiteral("-UPD")}));
    EXPECT_EQ(ui.startedEnvironment.value(QLatin1String(CredentialsVariable)),
              CredentialsText(QStringLiteral("SYSDBA"), QStringLiteral("masterkey")));
    // The registry layer variable is not passed on to the restarted host.
    EXPECT_FALSE(ui.startedEnvironment.contains(QStringLiteral("VELMOR_REGISTRY_LAYER")));
    // The password given was used without asking.
    EXPECT_TRUE(ui.passwordPrompts.isEmpty());
    // A successful run leaves the temp folder empty.
    EXPECT_TRUE(TempEntries().isEmpty());
    const QString log = LogText();
    // Lines a client update must write to the log; only their presence is checked, not their
    // order.
    for (const char *line : {"Begin update",
                             "Result of WaitForSingleObject: 0",
                             "Begin client update",
                             "TryDBConnect(1)",
                             "Begin update to version: 5.0.1.2",
                             "End update to version: 5.0.1.3",
                             "End client update",
                             "End update"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
    // The password given on the command line never reaches the log.
    EXPECT_FALSE(log.contains(QStringLiteral("masterkey")));
}

TEST_F(UpdaterTest, WhatTheRunAppliesAndShows)
{
    // Each case sets the installed version and the packages, and states the expected record,
    // stages, success box and restart.
    struct Case
    {
        const char *what;
        QString installed;
        std::vector<TestPackage> packages;
        QString recorded;
        QStringList stages;
        bool success; // the success box
        bool restarted;
    };
    const QByteArray recording = RecordingScript(RecordFile());
    const Case cases[] = {
            {"no newer package: nothing shown, the host restarted",
             QStringLiteral("5.0.1.4"),
             {{4, QStringLiteral("5.0.1.4"), scriptOnly(recording)}},
             QString(),
             {},
             false,
             true},
            {"an installed version without a fourth number takes every package",
             QStringLiteral("5.0.1"),
             {{1, QStringLiteral("5.0.1.1"), scriptOnly(recording)}},
             QStringLiteral("applied 5.0.1.1"),
             {QStringLiteral("Обновление версии 5.0.1 до версии 5.0.1.1")},
             true,
             true},
            {"an updater row stops the run before it",
             QStringLiteral("5.0.1.1"),
             {{2, QStringLiteral("5.0.1.2"), scriptOnly(recording)},
              {3, QStringLiteral("5.0.1.3"), {}, true, QByteArray("#!/bin/sh\n")},
              {4, QStringLiteral("5.0.1.4"), scriptOnly(recording)}},
             QStringLiteral("applied 5.0.1.2"),
             {QStringLiteral("Обновление версии 5.0.1.1 до версии 5.0.1.2")},
             false,
             true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case resets the UI record, the record file and the CLIENT_UPDATES rows, so no case
        // sees another's packages.
        ui = TestUpdaterUi();
        QFile::remove(RecordFile());
        database->connect();
        database.run(QStringLiteral("delete from CLIENT_UPDATES"));
        database->disconnect();
        SetReg(QStringLiteral("Version"), c.installed);
        AddPackages(c.packages);
        EXPECT_EQ(RunUpdater(), 0);
        EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Recorded(), c.recorded);
        EXPECT_EQ(ui.stages, c.stages);
        // success is compared with whether any information box was shown.
        EXPECT_EQ(!ui.informations.isEmpty(), c.success);
        EXPECT_EQ(ui.started.size(), c.restarted ? 1 : 0);
    }
}

TEST_F(UpdaterTest, AFailingPackageStopsTheRunAndChangesNothing)
{
    struct Case
    {
        const char *what;
        TestPackage bad;
        const char *expected; // in the error; nullptr: a silent end
    };
    // The expected fragment is the version for a broken zip, the missing file's name, the bad
    // entry's path, a compile position or the raised message; Abort ends the run with no error box
    // at all.
    const Case cases[] = {
            {"not a zip",
             {3, QStringLiteral("5.0.1.3"), {}, false, QByteArray("not a zip")},
             "5.0.1.3"},
            {"no update.pass",
             {3, QStringLiteral("5.0.1.3"), {{QStringLiteral("readme.txt"), "x"}}},
             "update.pass"},
            {"an unsafe entry",
             {3,
              QStringLiteral("5.0.1.3"),
              {{QStringLiteral("update.pass"), "begin end."}, {QStringLiteral("../evil"), "x"}}},
             "../evil"},
            {"a script that does not compile",
             {3, QStringLiteral("5.0.1.3"), scriptOnly("begin\n  Log('x')\n  Log('y');\nend.")},
             " at 3:"},
            {"a runtime error",
             {3,
              QStringLiteral("5.0.1.3"),
              scriptOnly("begin\n  raise Exception.Create('broken package');\nend.")},
             "broken package"},
            {"Abort", {3, QStringLiteral("5.0.1.3"), scriptOnly("begin\n  Abort;\nend.")}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ui = TestUpdaterUi();
        QFile::remove(RecordFile());
        database->connect();
        database.run(QStringLiteral("delete from CLIENT_UPDATES"));
        database->disconnect();
        SetReg(QStringLiteral("Version"), QStringLiteral("5.0.1.2"));
        SetReg(QStringLiteral("BinPath"), UpdaterDir());
        // Build 4 records if it runs, so an empty record proves the run stopped at build 3.
        AddPackages(
                {c.bad, {4, QStringLiteral("5.0.1.4"), scriptOnly(RecordingScript(RecordFile()))}});
        EXPECT_EQ(RunUpdater(), 1);
        if (c.expected) {
            ASSERT_EQ(ui.errors.size(), 1);
            EXPECT_TRUE(ui.errors[0].contains(QString::fromUtf8(c.expected)))
                    << ui.errors[0].toStdString();
            EXPECT_TRUE(ui.errors[0].contains(QStringLiteral("5.0.1.3")))
                    << ui.errors[0].toStdString();
        } else {
            EXPECT_TRUE(ui.errors.isEmpty());
        }
        // Nothing ran, nothing restarted, no success box, and the registry and temp folder are as
        // they were.
        EXPECT_TRUE(Recorded().isEmpty());
        EXPECT_TRUE(ui.started.isEmpty());
        EXPECT_TRUE(ui.informations.isEmpty());
        EXPECT_EQ(Reg(QStringLiteral("Version")), QStringLiteral("5.0.1.2"));
        EXPECT_EQ(Reg(QStringLiteral("BinPath")), UpdaterDir());
        EXPECT_TRUE(TempEntries().isEmpty()) << TempEntries().join(QLatin1Char(' ')).toStdString();
    }
}

TEST_F(UpdaterTest, ALastPackageThatRecordsNoVersionIsAnError)
{
    // The host would come back to the same update on every start.
    AddPackages({{2, QStringLiteral("5.0.1.2"), scriptOnly(RecordingScript(RecordFile()))},
                 {3,
                  QStringLiteral("5.0.1.3"),
                  scriptOnly("begin\n  Log('forgot the version');\nend.")}});
    EXPECT_EQ(RunUpdater(), 1);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].contains(QStringLiteral("5.0.1.3"))) << ui.errors[0].toStdString();
    EXPECT_TRUE(ui.informations.isEmpty());
    EXPECT_TRUE(ui.started.isEmpty());
    EXPECT_EQ(Reg(QStringLiteral("Version")), QStringLiteral("5.0.1.2"));
}

TEST_F(UpdaterTest, TheSettingsScriptIsWrittenWhenMissingAndUsedAsEdited)
{
    const QString settings = UpdaterDir() + QStringLiteral("/updater.pass");
    // With no settings script, the first run writes the default one next to the updater.
    EXPECT_EQ(RunUpdater(), 0);
    QFile written(settings);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), TUpdater::DefaultSettingsScript());
    written.close();

    // The default names the host's mutex: a running host keeps the update waiting.
    {
        // While this mutex is held, the run fails with the message telling the user to close the
        // program, and the log records a mutex error.
        NamedMutex host(QStringLiteral("Velmor5_mutex"));
        ASSERT_TRUE(host.tryLock());
        ui = TestUpdaterUi();
        EXPECT_EQ(RunUpdater(), 1);
        ASSERT_EQ(ui.errors.size(), 1);
        EXPECT_EQ(ui.errors[0],
                  QStringLiteral(
                          "Необходимо завершить программу \"Велмор 5\" или другие обновления."));
        EXPECT_TRUE(ui.started.isEmpty());
        EXPECT_TRUE(LogText().contains(QStringLiteral("Mutex error")));
    }

    // An edited script without GetAppMutexName waits on the updater's own mutex.
    QString text = TUpdater::DefaultSettingsScript();
    // Without GetAppMutexName the updater waits on its own mutex; the caption is changed as well,
    // so the error shows that the edited script was the one used.
    text.replace(QStringLiteral("function GetAppMutexName: string;\nbegin\n  Result := "
                                "'Velmor5_mutex';\nend;\n"),
                 QString());
    text.replace(QStringLiteral("'Велмор 5'"), QStringLiteral("'Деканат'"));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
    written.write(text.toUtf8());
    written.close();
    // Holding the updater's own mutex blocks the run; once it is released, the next run finishes
    // and restarts the host.
    NamedMutex other(QStringLiteral("LxUpdater_mutex"));
    ASSERT_TRUE(other.tryLock());
    ui = TestUpdaterUi();
    EXPECT_EQ(RunUpdater(), 1);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].contains(QStringLiteral("Деканат")));
    other.unlock();
    ui = TestUpdaterUi();
    EXPECT_EQ(RunUpdater(), 0);
    EXPECT_EQ(ui.started.size(), 1);
}

TEST_F(UpdaterTest, CredentialsComeFromTheHostsEnvironmentAndGoBackThere)
{
    qputenv(CredentialsVariable,
            CredentialsText(QStringLiteral("IVANOVA"), QStringLiteral("secret")).toUtf8());
    // An empty argument list leaves the environment variable as the only source of the
    // credentials.
    EXPECT_EQ(RunUpdater({}), 0);
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(QLatin1Char('\n')).toStdString();
    // Read once, and no longer there for any program started later.
    EXPECT_FALSE(qEnvironmentVariableIsSet(CredentialsVariable));
    ASSERT_EQ(ui.started.size(), 1);
    EXPECT_EQ(ui.startedEnvironment.value(QLatin1String(CredentialsVariable)),
              CredentialsText(QStringLiteral("IVANOVA"), QStringLiteral("secret")));
    // The password appears in no argument of the restarted host and nowhere in the log.
    for (const QString &argument : ui.startedArguments[0])
        EXPECT_FALSE(argument.contains(QStringLiteral("secret")));
    EXPECT_FALSE(LogText().contains(QStringLiteral("secret")));
}

TEST_F(UpdaterTest, AFailedConnectionAsksForThePasswordWithTheUserFilledIn)
{
    // A database file that does not exist makes every connection attempt fail.
    SetReg(QStringLiteral("DBName"), database.folder() + QStringLiteral("/missing.fdb"));
    // Attempt 1 uses the given password; attempts 2 and 3 each prompt first, and the empty answer
    // at attempt 3 cancels, so TryDBConnect(4) never happens.
    ui.passwordAnswers = {QStringLiteral("second"), QString()};
    EXPECT_EQ(RunUpdater(), 1);
    // The given password is tried first, then the dialog asks until "Отмена".
    EXPECT_EQ(ui.passwordPrompts,
              QStringList({QStringLiteral("SYSDBA"), QStringLiteral("SYSDBA")}));
    EXPECT_TRUE(ui.errors.isEmpty());
    EXPECT_TRUE(ui.started.isEmpty());
    const QString log = LogText();
    EXPECT_TRUE(log.contains(QStringLiteral("TryDBConnect(3)")));
    EXPECT_TRUE(log.contains(QStringLiteral("DBBeforeConnect canceled")));
    EXPECT_FALSE(log.contains(QStringLiteral("TryDBConnect(4)")));
}

TEST_F(UpdaterTest, TenFailedAttemptsEndSilently)
{
    SetReg(QStringLiteral("DBName"), database.folder() + QStringLiteral("/missing.fdb"));
    // Twenty answers are more than the run uses: prompts come before attempts 2 to 10, which gives
    // ConnectAttempts − 1 prompts before the tenth failure ends the run.
    ui.passwordAnswers.assign(20, QStringLiteral("again"));
    EXPECT_EQ(RunUpdater(), 1);
    EXPECT_EQ(ui.passwordPrompts.size(), TUpdater::ConnectAttempts - 1);
    EXPECT_TRUE(LogText().contains(QStringLiteral("TryDBConnect(10)")));
    EXPECT_TRUE(ui.started.isEmpty());
}

TEST_F(UpdaterTest, ScriptsDriveTheProgressAndTheReadme)
{
    // The script shows the readme from its temp folder and aborts if it is declined, then steps a
    // bar of 3 twice, hides the bar and steps once more.
    const QByteArray script = RecordingScript(RecordFile(), QStringLiteral(R"(
  if not ShowReadme(TempDir + 'readme.rtf') then Abort;
  ShowProgress(3);
  StepProgress;
  StepProgress;
  HideProgress;
  StepProgress;)"));
    AddPackages({{2,
                  QStringLiteral("5.0.1.2"),
                  {{QStringLiteral("update.pass"), script},
                   {QStringLiteral("readme.rtf"), "{\\rtf1 Hello}"}}}});
    EXPECT_EQ(RunUpdater(), 0);
    ASSERT_EQ(ui.readmes.size(), 1);
    EXPECT_TRUE(ui.readmes[0].endsWith(QStringLiteral("/readme.rtf")));
    const QString log = LogText();
    // Two steps reach Pos = 2; the step after HideProgress never reaches Pos = 3.
    EXPECT_TRUE(log.contains(QStringLiteral("Execute STEPPROGRESS from script; Pos = 2")));
    EXPECT_FALSE(log.contains(QStringLiteral("Pos = 3")));

    // "Отмена" in the readme ends the update without a restart.
    ui = TestUpdaterUi();
    ui.readmeAnswer = false;
    AddPackages({{3,
                  QStringLiteral("5.0.1.3"),
                  {{QStringLiteral("update.pass"), script},
                   {QStringLiteral("readme.rtf"), "{\\rtf1 Hi}"}}}});
    EXPECT_EQ(RunUpdater(), 1);
    EXPECT_TRUE(ui.errors.isEmpty());
    EXPECT_TRUE(ui.started.isEmpty());
    EXPECT_EQ(Reg(QStringLiteral("Version")), QStringLiteral("5.0.1.2"));
}

TEST_F(UpdaterTest, TheDatabaseModeRunsAnSqlScriptWithSetTerm)
{
    // The set term lines switch the terminator to ^ around the procedure, whose inner semicolons
    // would otherwise split it, and then back to ;.
    const QByteArray sql = "create table T (A integer);\n"
                           "set term ^ ;\n"
                           "create procedure P returns (R integer) as begin R = 7; suspend; end^\n"
                           "set term ; ^\n"
                           "insert into T (A) select R from P;\n";
    // Runs the file's statements and commits, then runs one more statement given as text; T ends
    // with 7 from the procedure and 8 from the second insert.
    const QByteArray script = "begin\n"
                              "  DB.Connected := True;\n"
                              "  ShowProgress(3);\n"
                              "  SQLScript.Script.LoadFromFile(TempDir + 'update.sql');\n"
                              "  SQLScript.ExecuteScript;\n"
                              "  Tran.Commit;\n"
                              "  HideProgress;\n"
                              "  SQLScript.Script.Text := 'insert into T (A) values (8);';\n"
                              "  SQLScript.ExecuteScript;\n"
                              "  Tran.Commit;\n"
                              "end.";
    const QString package = database.folder() + QStringLiteral("/db.zip");
    QFile file(package);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(MakeZip(
            {{QStringLiteral("update.pass"), script}, {QStringLiteral("update.sql"), sql}}));
    file.close();

    // -dbupdate names a package file to run in database mode, and no host restart follows it.
    EXPECT_EQ(RunUpdater({QStringLiteral("-U"),
                          QStringLiteral("SYSDBA"),
                          QStringLiteral("-dbupdate"),
                          package}),
              0);
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ui.started.isEmpty());
    database->connect();
    fb::Transaction tran(database.database());
    tran.start();
    EXPECT_EQ(fb::Query::scalar(tran, QStringLiteral("select list(A, ',') from T")).toString(),
              QStringLiteral("7,8"));
    tran.commit();
    const QString log = LogText();
    // Pos is 0 for create table and 1 for create procedure, so the set term lines between them are
    // not counted as statements.
    for (const char *line : {"Begin database update",
                             "Pos = 0; Execute SQL:\r\ncreate table T",
                             "Pos = 1; Execute SQL:\r\ncreate procedure P",
                             "Execute SQL:\r\ninsert into T (A) values (8)",
                             "End database update"})
        EXPECT_TRUE(log.contains(QString::fromUtf8(line))) << line;
    EXPECT_TRUE(TempEntries().isEmpty());
}

TEST_F(UpdaterTest, AFailingStatementIsLoggedWithItsText)
{
    const QString package = database.folder() + QStringLiteral("/db.zip");
    QFile file(package);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A single insert into a table that does not exist makes the script fail.
    file.write(MakeZip(scriptOnly("begin\n  DB.Connected := True;\n  SQLScript.Script.Text := "
                                  "'insert into NO_SUCH values (1);';\n"
                                  "  SQLScript.ExecuteScript;\nend.")));
    file.close();
    EXPECT_EQ(RunUpdater({QStringLiteral("-dbupdate"), package}), 1);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].contains(QStringLiteral("NO_SUCH")));
    // The failing statement's text is logged ahead of the error.
    EXPECT_TRUE(LogText().contains(
            QStringLiteral("Execute:\r\ninsert into NO_SUCH values (1)\r\nError:\r\n")));
}

TEST_F(UpdaterTest, AnUpdaterFolderThatCannotBeWrittenRunsOnTheDefaultSettings)
{
    // Not even root writes there.
    const QString folder = QStringLiteral("/proc/self/velmor");
    // The arguments follow a normal command line: the program path, the user, the password after
    // -P, and debug.
    TUpdater updater(ui,
                     folder,
                     {folder + QStringLiteral("/velmupdate"),
                      QStringLiteral("-U"),
                      QStringLiteral("SYSDBA"),
                      QStringLiteral("-P"),
                      QStringLiteral("masterkey"),
                      QStringLiteral("debug")});
    updater.SetMutexWait(mutexWait);
    EXPECT_EQ(updater.Run(), 0);
    // Cleared after the run so that later tests in this process start without it.
    qunsetenv("VELMOR_REGISTRY_LAYER");
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ui.started.size(), 1);
    EXPECT_TRUE(LogText().contains(QStringLiteral("the default settings are used")));
}
