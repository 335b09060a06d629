/*
 * Tests the client package path: a fake build tree is packed with the real update script, and the
 * updater installs it as a copy for the user under the client folder. The cases check what the
 * package holds, that a good copy comes into force while the previous one stays, and that a copy
 * that fails its start check or is killed midway leaves the registry as it was. The last case
 * checks that velmpack refuses a short version, stores an updater row and packs a tree into a zip.
 */
#include "updaterfixture.h"

#include "packagebuilder.h"

#include <lxlib/registry.h>
#include <lxlib/userclient.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <quazip/quazip.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

namespace {

// A build tree whose velmor answers --version (or fails it) and records --regserver calls.
void MakeBuildTree(const QString &tree, bool starts)
{
    // Mimics a build output: bin for the program and its libraries, options for settings and
    // reports.
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/bin")));
    ASSERT_TRUE(QDir().mkpath(tree + QStringLiteral("/options/reports")));
    QFile velmor(tree + QStringLiteral("/bin/velmor"));
    ASSERT_TRUE(velmor.open(QIODevice::WriteOnly));
    // The exit code for --version is the start check, 0 when starts is true and 3 otherwise; each
    // --regserver call appends its second argument to a file named registered next to the script.
    velmor.write(QByteArray("#!/bin/sh\n"
                            "case \"$1\" in\n"
                            "--version) exit ")
                 + (starts ? "0" : "3")
                 + ";;\n"
                   "--regserver) echo \"$2\" >> \"$(dirname \"$0\")/registered\";;\n"
                   "esac\n");
    velmor.close();
    velmor.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Each file holds its own path as content, so the package has something to carry.
    for (const char *name : {"/bin/liblxlib.so",
                             "/bin/libdossier.so",
                             "/bin/fbbench",
                             "/options/fields.xml",
                             "/options/reports/a.xrp"}) {
        QFile file(tree + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name);
    }
}

QByteArray UpdateScript()
{
    // The real update script from the source tree, so these tests run it rather than a script
    // written only for tests.
    QFile file(QStringLiteral(VELMOR_SOURCE_DIR "/installation/updates/update.pass"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

QByteArray Package(const QString &tree, bool starts)
{
    MakeBuildTree(tree, starts);
    QMap<QString, QByteArray> files = TPackageBuilder::ClientFiles(tree, UpdateScript(), QString());
    // A stand-in library is no plug-in; name it as one.
    files.insert(QStringLiteral("plugins.txt"), "libdossier.so\n");
    return TPackageBuilder::Zip(files);
}

} // namespace

TEST_F(UpdaterTest, TheClientPackageHoldsTheProgramsLibrariesAndOptions)
{
    // The suffix keeps this tree apart from the other paths the tests derive from RecordFile().
    const QString tree = RecordFile() + QStringLiteral(".tree");
    MakeBuildTree(tree, true);
    const QMap<QString, QByteArray> files
            = TPackageBuilder::ClientFiles(tree, "begin end.", QString());
    // QMap keys come back sorted, so the expected list is alphabetical: the program and libraries
    // under client/, the options with their subfolders, and the plugins.txt and update.pass that
    // ClientFiles adds.
    EXPECT_EQ(files.keys(),
              QStringList({"client/libdossier.so",
                           "client/liblxlib.so",
                           "client/velmor",
                           "options/fields.xml",
                           "options/reports/a.xrp",
                           "plugins.txt",
                           "update.pass"}));
    EXPECT_FALSE(TPackageBuilder::ValidVersion(QStringLiteral("5.0.1")));
    EXPECT_TRUE(TPackageBuilder::ValidVersion(QStringLiteral("5.0.1.12")));
}

TEST_F(UpdaterTest, UpdatePassInstallsACopyForTheUserAndKeepsThePreviousOne)
{
    const QString clients = UserClientDir();
    // Copies of earlier runs: the one in force stays, an older one goes.
    ASSERT_TRUE(QDir().mkpath(clients + QStringLiteral("5.0.1.1/bin")));
    ASSERT_TRUE(QDir().mkpath(clients + QStringLiteral("5.0.0.9/bin")));
    SetReg(QStringLiteral("BinPath"), clients + QStringLiteral("5.0.1.1/bin"));

    AddPackages({{2,
                  QStringLiteral("5.0.1.2"),
                  {},
                  false,
                  Package(RecordFile() + QStringLiteral(".a"), true)}});
    EXPECT_EQ(RunUpdater(), 0);
    EXPECT_TRUE(ui.errors.isEmpty()) << ui.errors.join(QLatin1Char('\n')).toStdString();
    const QString copy = clients + QStringLiteral("5.0.1.2/");
    // The registry now points at the new copy's bin and options folders and names its version.
    EXPECT_EQ(Reg(QStringLiteral("BinPath")), copy + QStringLiteral("bin"));
    EXPECT_EQ(Reg(QStringLiteral("OptionsPath")), copy + QStringLiteral("options"));
    EXPECT_EQ(Reg(QStringLiteral("Version")), QStringLiteral("5.0.1.2"));
    EXPECT_TRUE(QFileInfo(copy + QStringLiteral("bin/velmor")).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(copy + QStringLiteral("options/reports/a.xrp")));
    // The --regserver record shows that the one library listed in plugins.txt was registered from
    // its new location.
    QFile registered(copy + QStringLiteral("bin/registered"));
    ASSERT_TRUE(registered.open(QIODevice::ReadOnly));
    EXPECT_EQ(registered.readAll().trimmed(),
              (copy + QStringLiteral("bin/libdossier.so")).toUtf8());
    EXPECT_EQ(QDir(clients).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("5.0.1.1"), QStringLiteral("5.0.1.2")}));
    // A successful run restarts the host once.
    ASSERT_EQ(ui.started.size(), 1);
}

TEST_F(UpdaterTest, ACopyThatDoesNotStartLeavesThePreviousBuildInForce)
{
    // BinPath names the updater's folder, so after the failure the test knows exactly what should
    // still be there.
    SetReg(QStringLiteral("BinPath"), UpdaterDir());
    AddPackages({{2,
                  QStringLiteral("5.0.1.2"),
                  {},
                  false,
                  Package(RecordFile() + QStringLiteral(".b"), false)}});
    // Exit code 1 and a single error naming both the version and the --version check that failed.
    EXPECT_EQ(RunUpdater(), 1);
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].contains(QStringLiteral("5.0.1.2"))) << ui.errors[0].toStdString();
    EXPECT_TRUE(ui.errors[0].contains(QStringLiteral("--version"))) << ui.errors[0].toStdString();
    EXPECT_EQ(Reg(QStringLiteral("BinPath")), UpdaterDir());
    EXPECT_EQ(Reg(QStringLiteral("Version")), QStringLiteral("5.0.1.1"));
    EXPECT_TRUE(ui.started.isEmpty());
}

TEST_F(UpdaterTest, VelmpackWritesOrStoresTheRow)
{
    const QString velmpack = QStringLiteral(VELMOR_BIN_DIR "/velmpack");
    // Runs velmpack with ISC_USER set and returns its exit code, allowing up to a minute for each
    // run.
    auto run = [&](const QStringList &arguments) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ISC_USER"), QStringLiteral("SYSDBA"));
        process.setProcessEnvironment(environment);
        process.start(velmpack, arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return process.exitCode();
    };
    const QString program = RecordFile() + QStringLiteral(".updater");
    QFile file(program);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n");
    file.close();

    // A three-number version is refused with exit 1; the four-number one stores the row, whose
    // UPD_BUILD of 7 is the fourth number of 5.0.1.7.
    EXPECT_EQ(run({"--version", "5.0.1", "--updater", program, "--store", database.path()}), 1);
    EXPECT_EQ(run({"--version", "5.0.1.7", "--updater", program, "--store", database.path()}), 0);
    database->connect();
    fb::Transaction tran(database.database());
    tran.start();
    fb::Query row(tran,
                  QStringLiteral("select UPD_VERSION, UPD_DATE, UPD_FILE, UPD_ISUPDATER from "
                                 "CLIENT_UPDATES where UPD_BUILD = 7"));
    row.execute();
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("5.0.1.7"));
    // The row holds today's date, the updater file's bytes as written, and 1 in UPD_ISUPDATER.
    EXPECT_EQ(row.value(1).toDate(), QDate::currentDate());
    EXPECT_EQ(row.value(2).toByteArray(), QByteArray("#!/bin/sh\n"));
    EXPECT_EQ(row.value(3).toInt(), 1);
    row.close();
    tran.commit();
    database->disconnect();

    const QString tree = RecordFile() + QStringLiteral(".c");
    MakeBuildTree(tree, true);
    const QString out = RecordFile() + QStringLiteral(".zip");
    // With --from and --out, velmpack packs the tree into a zip instead of storing a row; the zip
    // holds the script and the program under client/.
    EXPECT_EQ(run({"--version", "5.0.1.8", "--from", tree, "--out", out}), 0);
    QuaZip zip(out);
    ASSERT_TRUE(zip.open(QuaZip::mdUnzip));
    EXPECT_TRUE(zip.getFileNameList().contains(QStringLiteral("update.pass")));
    EXPECT_TRUE(zip.getFileNameList().contains(QStringLiteral("client/velmor")));
}

TEST_F(UpdaterTest, AnUpdateKilledHalfWayLeavesThePreviousBuildInForce)
{
    const QString clients = UserClientDir();
    SetReg(QStringLiteral("BinPath"), UpdaterDir());
    const QString tree = RecordFile() + QStringLiteral(".k");
    MakeBuildTree(tree, true);
    // The copy's start check takes a while: the update is killed during it.
    QFile velmor(tree + QStringLiteral("/bin/velmor"));
    ASSERT_TRUE(velmor.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The program now only sleeps, so the start check lasts long enough for the test to kill the
    // updater during it.
    velmor.write("#!/bin/sh\nsleep 5\n");
    velmor.close();
    QMap<QString, QByteArray> files = TPackageBuilder::ClientFiles(tree, UpdateScript(), QString());
    AddPackages({{2, QStringLiteral("5.0.1.2"), {}, false, TPackageBuilder::Zip(files)}});

    QProcess updater;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The credentials go in through the environment, the way the host passes them.
    environment.insert(QStringLiteral("VELMOR_CREDENTIALS"), QStringLiteral("SYSDBA\nmasterkey"));
    updater.setProcessEnvironment(environment);
    updater.start(QStringLiteral(VELMOR_BIN_DIR "/velmupdate"), {});
    ASSERT_TRUE(updater.waitForStarted());
    const QString copy = clients + QStringLiteral("5.0.1.2/bin/velmor");
    // Polls up to 300 times at 50 ms, about 15 seconds, until the copied program appears.
    for (int i = 0; i < 300 && !QFileInfo::exists(copy); ++i)
        QThread::msleep(50);
    ASSERT_TRUE(QFileInfo::exists(copy));
    // A kill gives the updater no chance to clean up or roll back.
    updater.kill();
    updater.waitForFinished();

    // The values the updater reads are as they were before the run.
    EXPECT_EQ(Reg(QStringLiteral("BinPath")), UpdaterDir());
    EXPECT_EQ(Reg(QStringLiteral("Version")), QStringLiteral("5.0.1.1"));
    // Nothing in the user's layer names the new build, so the host starts the previous one.
    EXPECT_TRUE(GetRegValue(rgVelmKey(), QStringLiteral("BinPath"), RegRoot::UserLayer).isEmpty());
    EXPECT_TRUE(GetRegValue(rgVelmKey(), QStringLiteral("Version"), RegRoot::UserLayer).isEmpty());
}
