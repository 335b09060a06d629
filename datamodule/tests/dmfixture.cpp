/*
 * Gives each test its own copy of a database built from the installation's SQL scripts, plus its
 * own registry file, config folder, log, options and temp folders, and a data module created over
 * them. The schema is built once for each fingerprint of the scripts and cached beside the test
 * program. The constructor copies that schema, connects a SYSDBA session for direct SQL, points
 * the registry at the copy in personal mode, writes rights.cml and creates DM. The destructor
 * undoes these steps in reverse. The helper methods change users, groups and rights through the
 * direct connection, in transactions they commit themselves.
 */
#include "dmfixture.h"

#include <velmdm/security.h>
#include <velmdm/xmlsecurity.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/scriptrunner.h>
#include <velmfb/testing/testdatabase.h>
#include <velmfb/transaction.h>

#include <lxlib/lxlog.h>
#include <lxlib/registry.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <stdexcept>

// Three Right IDs govern five action names. The blank after the comma in Protocols is dropped when
// the list is split.
const char TestRightsXml[] = R"(<?xml version="1.0" encoding="windows-1251"?>
<Rights>
 <Actions>
  <Right ID="StudentEdit" Actions="actStudentListEdit,actDossierPost"/>
  <Right ID="OrdersConfirm" Actions="actNCOrdersConfirmOrder"/>
  <Right ID="Protocols" Actions="actProtocolsDelete, actProtocolsConfirm"/>
 </Actions>
 <Tree/>
</Rights>
)";

namespace {

QDir installationSqlDir()
{
    // VELMOR_SOURCE_DIR is a string macro that is joined with the literal at compile time.
    return QDir(QStringLiteral(VELMOR_SOURCE_DIR "/installation/sql"));
}

// A fingerprint of the installation's scripts, so a schema file made from older scripts is
// never reused.
QString scriptsFingerprint()
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const QDir sqlDir = installationSqlDir();
    // Sorting by name keeps the hash independent of directory order. Each file's name and content
    // are hashed, so renaming or editing a script gives a new fingerprint.
    for (const QString &name :
         sqlDir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile file(sqlDir.filePath(name));
        // A file that cannot be opened is left out of the hash.
        if (file.open(QIODevice::ReadOnly)) {
            hash.addData(name.toUtf8());
            hash.addData(file.readAll());
        }
    }
    return QString::fromLatin1(hash.result().toHex().left(12));
}

// The installation's schema is built once (DDL is slow on disk) and kept next to the test
// program, since ctest runs every test in its own process; each test gets its own copy.
QString templateDatabase()
{
    // The static lambda runs once per process, and later calls return the cached path.
    static const QString path = [] {
        const QString target = QCoreApplication::applicationDirPath()
                               + QStringLiteral("/velmdm-schema-%1.fdb").arg(scriptsFingerprint());
        // A file left by an earlier test process with the same scripts is reused as it is.
        if (QFile::exists(target))
            return target;
        fb::TestDatabase schema(QStringLiteral("schema.fdb"));
        RunInstallationScripts(schema.database());
        // The password column holds a Base64 form, the same form AddUser writes.
        schema.run(QStringLiteral("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, PASSWD) "
                                  "values (1, 'SYSDBA', 'U', '%1')")
                           .arg(QString::fromLatin1(QByteArray("masterkey").toBase64())));
        // Disconnecting closes the file before it is copied.
        schema.database().disconnect();
        // Written under a private name and renamed, so a parallel test never sees half a file.
        const QString partial
                = target + QStringLiteral(".%1").arg(QCoreApplication::applicationPid());
        if (!QFile::copy(schema.path(), partial))
            throw std::runtime_error("the schema database was not stored");
        // QFile::rename does not overwrite an existing file. When another process stored the file
        // first, this copy is dropped and the existing target is used.
        if (!QFile::rename(partial, target))
            QFile::remove(partial); // another test stored it first
        return target;
    }();
    return path;
}

} // namespace

void RunInstallationScripts(fb::Database &db)
{
    const QDir sqlDir = installationSqlDir();
    const QStringList scripts
            = sqlDir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    if (scripts.isEmpty())
        throw std::runtime_error("no installation scripts found");
    // All scripts run in one transaction, which is committed at the end only if it is still
    // active.
    fb::Transaction tr(db);
    fb::ScriptRunner runner(tr);
    for (const QString &script : scripts)
        runner.runFile(sqlDir.filePath(script));
    if (tr.isActive())
        tr.commit();
}

DMFixture::DMFixture()
{
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    // The registry and config files live in the test's own temporary folder, so the test never
    // reads or changes the user's real ones. Both are set before the registry is used.
    qputenv("VELMOR_REGISTRY", dir.filePath(QStringLiteral("registry.ini")).toLocal8Bit());
    // The user's own registry file (the last user name of the login dialog).
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    SetLogFileName(dir.filePath(QStringLiteral("test.log")));
    DebugLevel = elInfo;
    QDir(dir.path()).mkpath(QStringLiteral("options"));
    QDir(dir.path()).mkpath(QStringLiteral("temp"));

    dbPath = dir.filePath(QStringLiteral("velmor.fdb"));
    // Each test works on its own copy, so its changes never reach other tests.
    if (!QFile::copy(templateDatabase(), dbPath))
        throw std::runtime_error("the template database was not copied");
    // Sets owner read and write on the copy so the test can change it.
    QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
    db = std::make_unique<fb::Database>();
    fb::ConnectParams params;
    params.databaseName = dbPath;
    params.userName = QStringLiteral("SYSDBA");
    db->connect(params);

    // The ServerName "$Personal" makes DatabaseNameFromRegistry choose personal mode, with DBName
    // as the local file.
    Registry().CreateKey(rgVelmKey());
    SetReg(QStringLiteral("ServerName"), QStringLiteral("$Personal"));
    SetReg(QStringLiteral("DBName"), dbPath);
    SetReg(QStringLiteral("OptionsPath"), dir.filePath(QStringLiteral("options")));
    SetReg(QStringLiteral("BinPath"), QStringLiteral(VELMOR_SOURCE_DIR "/installation/options"));
    WriteRights();

    // Error boxes of the data module are collected in errors for the test to inspect, instead of
    // being shown.
    TDM::SetErrorBox([this](const QString &message) { errors << message; });
    dm = CreateDM();
    // The temp folder is given with a trailing separator, as TempDir requires.
    dm->SetTempDir(dir.filePath(QStringLiteral("temp")) + QLatin1Char('/'));
}

DMFixture::~DMFixture()
{
    // DM is destroyed, logging out if it is still connected, before the hooks are reset and before
    // the fixture's own connection closes.
    DestroyDM();
    TDM::SetErrorBox({});
    TDM::SetLoginDialog({});
    SetLogFileName({});
    db.reset();
    qunsetenv("VELMOR_REGISTRY");
    qunsetenv("XDG_CONFIG_HOME");
}

void DMFixture::SetReg(const QString &name, const QString &value)
{
    Registry().SetValue(rgVelmKey(), name, value);
}

void DMFixture::WriteRights(const QByteArray &xml)
{
    // This overload encodes the XML with EncodeString first. WriteRightsFile writes its bytes
    // exactly as given.
    WriteRightsFile(EncodeString(xml, DefinitionFileKey));
}

void DMFixture::WriteRightsFile(const QByteArray &content)
{
    QFile file(dir.filePath(QStringLiteral("options/rights.cml")));
    // Truncating makes shorter content fully replace longer content.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0)
        throw std::runtime_error("rights.cml not written");
}

void DMFixture::RemoveRights()
{
    QFile::remove(dir.filePath(QStringLiteral("options/rights.cml")));
}

void DMFixture::Sql(const QString &script)
{
    fb::Transaction tr(*db);
    fb::ScriptRunner runner(tr);
    runner.run(script);
    // The script may end the transaction itself, so only a transaction that is still active is
    // committed.
    if (tr.isActive())
        tr.commit();
}

QVariant DMFixture::Scalar(const QString &sql)
{
    fb::Transaction tr(*db);
    const QVariant value = fb::Query::scalar(tr, sql);
    tr.commit();
    return value;
}

void DMFixture::AddUser(int ugid, const QString &name, const QString &password)
{
    fb::Transaction tr(*db);
    fb::Query::run(tr,
                   QStringLiteral("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, PASSWD) "
                                  "values (?UGID, ?UGNAME, 'U', ?PASSWD)"),
                   {{"UGID", ugid},
                    {"UGNAME", name},
                    {"PASSWD", QString::fromLatin1(password.toLatin1().toBase64())}});
    tr.commit();
    if (name != QLatin1String("SYSDBA"))
        Sql(QStringLiteral("grant VELMOR_OPERATOR to \"%1\"").arg(name));
}

void DMFixture::AddGroup(int ugid,
                         const QString &name,
                         const QVariant &rights,
                         const QList<int> &members)
{
    fb::Transaction tr(*db);
    fb::Query::run(tr,
                   QStringLiteral("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, RIGHTS) "
                                  "values (?UGID, ?UGNAME, 'G', ?RIGHTS)"),
                   {{"UGID", ugid}, {"UGNAME", name}, {"RIGHTS", rights}});
    // The memberships are inserted in the group's transaction and committed together with the
    // group.
    for (int member : members)
        fb::Query::run(tr,
                       QStringLiteral("insert into SEC_USERSTOGROUPS (USERID, GROUPID) "
                                      "values (?USERID, ?GROUPID)"),
                       {{"USERID", member}, {"GROUPID", ugid}});
    tr.commit();
}

void DMFixture::SetUserRights(const QString &name, const QVariant &rights)
{
    fb::Transaction tr(*db);
    // Updates every row with that name, whether it is a user or a group.
    fb::Query::run(tr,
                   QStringLiteral("update SEC_USERSGROUPS set RIGHTS = ?RIGHTS "
                                  "where UGNAME = ?UGNAME"),
                   {{"UGNAME", name}, {"RIGHTS", rights}});
    tr.commit();
}

QString DMFixture::LogText() const
{
    QFile file(dir.filePath(QStringLiteral("test.log")));
    // A missing log yields an empty text, not an error.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QString DMFixture::DatabasePath() const
{
    return dbPath;
}
