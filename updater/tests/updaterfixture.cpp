/*
 * Builds the isolated installation the updater tests run in. SetUp points the registry, config,
 * temp, runtime and client folders and the log into a temporary directory through environment
 * variables, writes the product key, and creates the CLIENT_UPDATES table. AddPackages inserts
 * rows whose blobs are zips from MakeZip. RunUpdater drives a TUpdater against the recording
 * TestUpdaterUi, and Reg, LogText, TempEntries and Recorded inspect what the run left. TearDown
 * restores each environment variable SetUp changed, and the database is left disconnected between
 * steps so the updater can open the file itself.
 */
#include "updaterfixture.h"

#include "updater.h"

#include <lxlib/lxlog.h>
#include <lxlib/registry.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>

// Records the user name the dialog opened with, then consumes the next queued answer. An empty
// queue or a null answer acts as Cancel and leaves password untouched.
bool TestUpdaterUi::AskPassword(QString &user, QString &password)
{
    passwordPrompts << user;
    if (passwordAnswers.empty())
        return false;
    const QString answer = passwordAnswers.front();
    passwordAnswers.pop_front();
    if (answer.isNull())
        return false;
    password = answer;
    return true;
}

// Builds the zip wholly in memory: QuaZip writes through a QBuffer into bytes, one entry per map
// key in key order. Open failures become test failures, not exceptions.
QByteArray MakeZip(const QMap<QString, QByteArray> &files)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    EXPECT_TRUE(zip.open(QuaZip::mdCreate));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QuaZipFile file(&zip);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly, QuaZipNewInfo(it.key())));
        file.write(it.value());
        file.close();
    }
    // Closing the zip writes its central directory; before this the bytes are not a complete
    // archive.
    zip.close();
    return bytes;
}

QByteArray RecordingScript(const QString &recordFile, const QString &extra)
{
    return QStringLiteral(R"(var F: TStringList;
begin
  F := TStringList.Create;
  try
    if FileExists('%1') then F.LoadFromFile('%1');
    F.Add('applied ' + NewVersion);
    F.SaveToFile('%1');
  finally
    F.Free;
  end;
  %2
  SetRegValue(rgVelmKey, rgVersion, NewVersion);
end.
)")
            .arg(recordFile, extra)
            .toUtf8();
}

void UpdaterTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    // The updater's folder (bin) and the temp, runtime, client and config folders all live under
    // the temporary directory.
    for (const char *name : {"bin", "tmp", "run", "client", "config"})
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QString::fromLatin1(name)));
    // A null value means the variable is unset, and a string value means it is set. Clearing the
    // credentials, language and registry-layer variables keeps values from the outer environment
    // out of the run.
    const QMap<QByteArray, QString> environment = {
            {"VELMOR_REGISTRY", m_dir.path() + QStringLiteral("/registry.ini")},
            {"XDG_CONFIG_HOME", m_dir.path() + QStringLiteral("/config")},
            {"TMPDIR", m_dir.path() + QStringLiteral("/tmp")},
            {"XDG_RUNTIME_DIR", m_dir.path() + QStringLiteral("/run")},
            {"VELMOR_CLIENT_DIR", m_dir.path() + QStringLiteral("/client")},
            {"VELMOR_CREDENTIALS", QString()},
            {"LANGUAGE", QString()},
            {"VELMOR_REGISTRY_LAYER", QString()},
    };
    for (auto it = environment.cbegin(); it != environment.cend(); ++it) {
        // The previous value is kept for TearDown, which unsets a variable whose saved value is
        // null and otherwise puts the old value back.
        m_savedEnvironment.insert(it.key(), qgetenv(it.key().constData()));
        if (it.value().isNull())
            qunsetenv(it.key().constData());
        else
            qputenv(it.key().constData(), it.value().toUtf8());
    }
    SetLogFileName(m_dir.path() + QStringLiteral("/velmupdate.log"));

    // An empty ServerName makes prepareConnection treat DBName as the path of a personal database,
    // and Version starts every test at 5.0.1.1.
    Registry registry(RegRoot::MachineFile);
    registry.CreateKey(rgVelmKey());
    SetReg(QStringLiteral("ServerName"), QString());
    SetReg(QStringLiteral("DBName"), database.path());
    SetReg(QStringLiteral("BinPath"), m_dir.path() + QStringLiteral("/bin"));
    SetReg(QStringLiteral("Version"), QStringLiteral("5.0.1.1"));

    // The columns match what the updater's SELECT reads: the build as key and sort order, the
    // version, the date, the zip blob and the updater flag.
    database.run(QStringLiteral(R"(
create table CLIENT_UPDATES (
    UPD_BUILD integer not null primary key,
    UPD_VERSION varchar(30) not null,
    UPD_DATE date,
    UPD_FILE blob sub_type 0,
    UPD_ISUPDATER smallint default 0 not null);
grant select on CLIENT_UPDATES to public)"));
    // The updater opens the file itself.
    database->disconnect();
}

void UpdaterTest::TearDown()
{
    // Clearing the log file name detaches logging from the temporary directory before that
    // directory goes away.
    SetLogFileName(QString());
    for (auto it = m_savedEnvironment.cbegin(); it != m_savedEnvironment.cend(); ++it) {
        if (it.value().isNull())
            qunsetenv(it.key().constData());
        else
            qputenv(it.key().constData(), it.value());
    }
}

void UpdaterTest::AddPackages(const std::vector<TestPackage> &packages)
{
    // SetUp and each earlier call leave the database disconnected, so it reconnects here and
    // disconnects again after the commit, leaving the file free for the updater.
    if (!database->isConnected())
        database->connect();
    fb::Transaction tran(database.database());
    tran.start();
    for (const TestPackage &package : packages) {
        fb::Query insert(tran,
                         QStringLiteral("insert into CLIENT_UPDATES (UPD_BUILD, UPD_VERSION, "
                                        "UPD_DATE, UPD_FILE, UPD_ISUPDATER) values (:B, :V, :D, "
                                        ":F, :U)"));
        insert.setParam(QStringLiteral("B"), package.build);
        insert.setParam(QStringLiteral("V"), package.version);
        insert.setParam(QStringLiteral("D"), QDate::currentDate());
        // A null raw field means the blob is built from files. Set raw to store arbitrary bytes,
        // as for an updater row.
        insert.setParam(QStringLiteral("F"),
                        package.raw.isNull() ? MakeZip(package.files) : package.raw);
        insert.setParam(QStringLiteral("U"), package.isUpdater ? 1 : 0);
        insert.execute();
    }
    tran.commit();
    database->disconnect();
}

int UpdaterTest::RunUpdater(const QStringList &arguments)
{
    // "debug" writes the information lines the tests read.
    TUpdater updater(ui,
                     UpdaterDir(),
                     QStringList{UpdaterDir() + QStringLiteral("/velmupdate")} + arguments
                             + QStringList{QStringLiteral("debug")});
    // mutexWait lets a test change how long checkMutex keeps retrying. The package pause is zeroed
    // so no wait happens before each package.
    updater.SetMutexWait(mutexWait);
    updater.SetPackagePause(0);
    const int code = updater.Run();
    // The run sends this process's registry writes to the user's layer.
    qunsetenv("VELMOR_REGISTRY_LAYER");
    return code;
}

QString UpdaterTest::Reg(const QString &name) const
{
    return GetRegValue(rgVelmKey(), name);
}

void UpdaterTest::SetReg(const QString &name, const QString &value)
{
    // Writes straight into the machine registry file rather than through a layer.
    Registry(RegRoot::MachineFile).SetValue(rgVelmKey(), name, value);
}

QString UpdaterTest::LogText() const
{
    QFile file(m_dir.path() + QStringLiteral("/velmupdate.log"));
    // A missing log yields an empty string, since readAll on a file that failed to open returns
    // nothing.
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

QStringList UpdaterTest::TempEntries() const
{
    return QDir(m_dir.path() + QStringLiteral("/tmp"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
}

QString UpdaterTest::Recorded() const
{
    QFile file(RecordFile());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll())
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
            .trimmed();
}
