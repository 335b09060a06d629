/*
 * Drives a velmor-install run. run() checks its inputs and then does one of three things: it
 * writes only the registry, upgrades a database, or creates one embedded or on a server and then
 * writes the registry. Creation makes the file and then fills it: scripts, administrators, code
 * and demo data, then forced writes on, and for a server the clearing of its incomplete mark.
 * Failure cleanup differs by kind. An embedded database is built as a ".part" file and renamed on
 * success. A server database is dropped on failure, and one left marked by a killed run is dropped
 * by the next run. m_options.database is turned into an absolute path, which the registry then
 * stores.
 */
#include "installer.h"

#include "databasefile.h"
#include "demofavorites.h"
#include "demousers.h"
#include "schemascripts.h"

#include <velmfb/database.h>
#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <lxlib/lxerror.h>
#include <lxlib/registry.h>
#include <lxlib/windows1251xml.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace Qt::StringLiterals;

const QString Installer::RegistryKey = u"Software\\Orvane\\Velmor\\5"_s;
const QString Installer::AdministratorsGroup = u"Администраторы"_s;

namespace {

// The engine's code for a database file that cannot be opened (it does not exist).
constexpr qint64 IoError = 335544344;

// The description a database carries from its creation until it is complete: a server
// database cannot be built under another name and renamed, so a run that was killed leaves
// this mark, and the next run knows the database for its own unfinished work.
const QString IncompleteMark = u"velmor-install: incomplete"_s;

// Reads an options XML file through the windows-1251 loader and returns the document.
QDomDocument loadXml(const QString &fileName)
{
    QDomDocument document;
    Windows1251Xml::load(document, fileName);
    return document;
}

} // namespace

Installer::Installer(const InstallOptions &options)
    : m_options(options)
{}

// A colon after the first character, and no leading "/" or "./". For example, "srv:/data/a.fdb" is
// a server name, while "db.fdb", ":x" and "/x:y" are not.
bool Installer::isServerName(const QString &database)
{
    const qsizetype colon = database.indexOf(u':');
    return colon > 0 && !database.startsWith(u'/') && !database.startsWith(u"./"_s);
}

// Sorting by name with QDir::Name lets numbered prefixes fix the order. A missing folder or one
// without *.sql files throws.
QStringList Installer::scriptFiles(const QString &dir)
{
    const QDir folder(dir);
    if (!folder.exists())
        throw LxError(u"The scripts folder %1 does not exist"_s.arg(dir));
    QStringList files;
    for (const QString &name : folder.entryList({u"*.sql"_s}, QDir::Files, QDir::Name))
        files << folder.filePath(name);
    if (files.isEmpty())
        throw LxError(u"The scripts folder %1 holds no *.sql files"_s.arg(dir));
    return files;
}

// Takes the ID of each child of the root's Actions element, in order of first appearance. Empty
// and repeated IDs are skipped, and an empty result throws.
QString Installer::allRights(const QString &rightsFile)
{
    const QDomElement actions
            = loadXml(rightsFile).documentElement().firstChildElement(u"Actions"_s);
    QStringList lines;
    for (QDomElement right = actions.firstChildElement(); !right.isNull();
         right = right.nextSiblingElement()) {
        const QString id = right.attribute(u"ID"_s);
        if (!id.isEmpty() && !lines.contains(id + u"=1"_s))
            lines << id + u"=1"_s;
    }
    if (lines.isEmpty())
        throw LxError(u"%1 defines no rights"_s.arg(rightsFile));
    return lines.join(u"\r\n"_s);
}

// Does nothing when no callback was set.
void Installer::report(const QString &message)
{
    if (m_report)
        m_report(message);
}

void Installer::run()
{
    // A relative local path is made absolute so that the registry holds a full path.
    if (m_options.registryOnly) {
        if (m_options.registryFile.isEmpty())
            throw LxError(u"No registry file given"_s);
        if (!isServerName(m_options.database))
            m_options.database = QFileInfo(m_options.database).absoluteFilePath();
        writeRegistry();
        return;
    }
    // Everything that can be checked before a database exists is checked first.
    scriptFiles(m_options.scriptsDir);
    if (m_options.upgrade) {
        upgrade();
        return;
    }
    allRights(QDir(m_options.optionsDir).filePath(u"rights.xml"_s));
    // Exactly two digits: "07" passes, while "7" and "007" throw.
    if (!m_options.dbCode.isEmpty()
        && !QRegularExpression(u"^[0-9]{2}$"_s).match(m_options.dbCode).hasMatch())
        throw LxError(u"The database code must be two digits, not \"%1\""_s.arg(m_options.dbCode));
    if (isServerName(m_options.database))
        runOnServer();
    else
        runEmbedded();
    // By now runEmbedded has made m_options.database absolute.
    if (!m_options.registryFile.isEmpty())
        writeRegistry();
}

void Installer::runEmbedded()
{
    const QString target = QFileInfo(m_options.database).absoluteFilePath();
    // Without --replace an existing target is refused before anything is written.
    if (QFileInfo::exists(target) && !m_options.replace)
        throw LxError(
                u"The database %1 exists already (use --replace to overwrite it)"_s.arg(target));
    const QString work = target + u".part"_s;
    // Removes any ".part" file left by a killed run.
    QFile::remove(work);

    fb::Database database;
    database.setParams({work, m_options.userName, m_options.password, {}});
    report(u"Creating %1"_s.arg(target));
    try {
        DatabaseFile::create(database.params(), m_options.pageSize, false);
        fill(database);
    } catch (...) {
        try {
            database.disconnect();
        } catch (...) {
            // The file goes anyway.
        }
        QFile::remove(work);
        throw;
    }
    // The target is touched only here, after the new database is complete. If the rename fails,
    // the work file is removed and errno's text is reported.
    if (std::rename(QFile::encodeName(work).constData(), QFile::encodeName(target).constData())
        != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(work);
        throw LxError(u"Cannot move the new database to %1: %2"_s.arg(target, reason));
    }
    // Stores the absolute path for writeRegistry.
    m_options.database = target;
}

void Installer::upgrade()
{
    // A local file is checked first so that a missing file gets a plain message.
    if (!isServerName(m_options.database)) {
        m_options.database = QFileInfo(m_options.database).absoluteFilePath();
        if (!QFileInfo::exists(m_options.database))
            throw LxError(u"The database %1 does not exist"_s.arg(m_options.database));
    }
    fb::Database database;
    database.setParams({m_options.database, m_options.userName, m_options.password, {}});
    database.connect();
    // Only server databases carry the incomplete mark; embedded ones are created without it.
    if (isServerName(m_options.database) && isIncomplete(database))
        throw LxError(u"The database %1 is the incomplete work of an interrupted run; "
                      "create it again"_s.arg(m_options.database));
    report(u"Upgrading %1"_s.arg(m_options.database));
    SchemaScripts::upgrade(database, scriptFiles(m_options.scriptsDir), m_report);
    database.disconnect();
}

// The mark is put into the SQL text and compared with RDB$DESCRIPTION, in a transaction of its own
// that is committed.
bool Installer::isIncomplete(fb::Database &database)
{
    fb::Transaction transaction(database);
    const bool incomplete
            = fb::Query::scalar(
                      transaction,
                      u"select count(*) from RDB$DATABASE where RDB$DESCRIPTION = '%1'"_s.arg(
                              IncompleteMark))
                      .toInt()
              > 0;
    transaction.commit();
    return incomplete;
}

void Installer::dropOldServerDatabase()
{
    fb::Database probe;
    probe.setParams({m_options.database, m_options.userName, m_options.password, {}});
    try {
        // The engine's I/O error means there is nothing to drop; any other error propagates.
        probe.connect();
    } catch (const fb::Error &error) {
        if (error.hasGdsCode(IoError))
            return;
        throw;
    }
    const bool incomplete = isIncomplete(probe);
    // A complete database is dropped only with --replace, and an incomplete one always. The probe
    // is disconnected before the refusal is thrown.
    if (!incomplete && !m_options.replace) {
        probe.disconnect();
        throw LxError(u"The database %1 exists already (use --replace to overwrite it)"_s.arg(
                m_options.database));
    }
    report(incomplete ? u"Dropping the incomplete database %1 of an interrupted run"_s.arg(
                   m_options.database)
                      : u"Dropping the old database %1"_s.arg(m_options.database));
    probe.drop();
}

void Installer::runOnServer()
{
    dropOldServerDatabase();
    fb::Database database;
    database.setParams({m_options.database, m_options.userName, m_options.password, {}});
    report(u"Creating %1"_s.arg(m_options.database));
    // The new database carries IncompleteMark as its description until fill() clears it.
    DatabaseFile::create(database.params(), m_options.pageSize, false, IncompleteMark);
    try {
        fill(database);
    } catch (...) {
        // Only the database made here is dropped, never one that was there before.
        try {
            // The failure may have come while disconnected, so the cleanup reconnects before
            // dropping.
            if (!database.isConnected())
                database.connect();
            database.drop();
        } catch (...) {
            // Nothing more can be done; the first error is the one to report.
        }
        throw;
    }
}

void Installer::fill(fb::Database &database)
{
    // build() needs an open connection, and the connection is closed before forced writes are set
    // through the database parameters.
    database.connect();
    build(database);
    database.disconnect();
    DatabaseFile::setForcedWrites(database.params(), true);
    if (isServerName(database.params().databaseName)) {
        // The last step: from here on the database counts as complete.
        database.connect();
        fb::Transaction transaction(database);
        fb::Query::run(transaction, u"COMMENT ON DATABASE IS NULL"_s);
        transaction.commit();
        database.disconnect();
    }
}

// Scripts go first because every later step writes to their tables. The demo parameters precede
// the generator, and the demo users follow it because they take ownership of the students it
// inserts.
void Installer::build(fb::Database &database)
{
    runScripts(database);
    addAdministrators(database);
    if (!m_options.dbCode.isEmpty())
        setParameter(database, u"DBCode"_s, m_options.dbCode);
    if (m_options.demo.students > 0) {
        setDemoParameters(database);
        report(u"Adding %1 demo students"_s.arg(m_options.demo.students));
        DemoGenerator generator(database, m_options.demo);
        generator.setProgress(m_progress);
        generator.run();
        addDemoUsers(database);
    }
}

// A missing DefaultSettings.xml gives an empty array, which callers store as NULL.
QByteArray Installer::defaultSettings() const
{
    const QString settingsFile = QDir(m_options.optionsDir).filePath(u"DefaultSettings.xml"_s);
    if (!QFileInfo::exists(settingsFile))
        return {};
    return Windows1251Xml::toBytes(loadXml(settingsFile));
}

void Installer::addDemoUsers(fb::Database &database)
{
    report(u"Adding the demo users"_s);
    // The demo users and favorites are committed together in one transaction.
    fb::Transaction transaction(database);
    DemoUsers::add(transaction, defaultSettings());
    DemoFavorites::add(transaction);
    transaction.commit();
}

void Installer::runScripts(fb::Database &database)
{
    // The table SchemaScripts works with is created before any script is applied.
    SchemaScripts::createTable(database);
    for (const QString &file : scriptFiles(m_options.scriptsDir)) {
        report(u"Running %1"_s.arg(QFileInfo(file).fileName()));
        SchemaScripts::apply(database, file);
    }
}

void Installer::addAdministrators(fb::Database &database)
{
    report(u"Adding the administrator SYSDBA and the group \"%1\""_s.arg(AdministratorsGroup));
    const QDir options(m_options.optionsDir);
    const QByteArray settings = defaultSettings();
    // Only personal mode compares this password; on a server the server checks it, and the
    // server's SYSDBA password must not sit in the database. The client compares Base64 of
    // the password's windows-1251 bytes, so it is stored in that form.
    QStringEncoder toCp1251("windows-1251");
    const QByteArray passwordBytes = toCp1251.encode(m_options.password);
    // The password is stored only when the user is SYSDBA (in any case) and the database is
    // embedded. For example, "sysdba" on a local file gets Base64 of the cp1251 bytes, while on
    // "srv:/db" PASSWD is NULL.
    const QString password = m_options.userName.compare(u"SYSDBA"_s, Qt::CaseInsensitive) == 0
                                             && !isServerName(m_options.database)
                                     ? QString::fromLatin1(passwordBytes.toBase64())
                                     : QString();

    fb::Transaction transaction(database);
    fb::Query::run(transaction,
                   u"insert into SEC_USERSGROUPS (UGNAME, RTYPE, DESCRIPTION, FIO, PASSWD, "
                   "SETTINGS) values ('SYSDBA', 'U', ?DESCRIPTION, ?FIO, ?PASSWD, ?SETTINGS)"_s,
                   {{u"DESCRIPTION"_s, u"Администратор базы данных"_s},
                    {u"FIO"_s, u"Администратор"_s},
                    {u"PASSWD"_s, password.isEmpty() ? QVariant() : QVariant(password)},
                    {u"SETTINGS"_s, settings.isEmpty() ? QVariant() : QVariant(settings)}});
    // The group is granted every right of rights.xml. Both rows are inserted before the
    // insert-select below links them by name.
    fb::Query::run(transaction,
                   u"insert into SEC_USERSGROUPS (UGNAME, RTYPE, DESCRIPTION, RIGHTS) "
                   "values (?UGNAME, 'G', ?DESCRIPTION, ?RIGHTS)"_s,
                   {{u"UGNAME"_s, AdministratorsGroup},
                    {u"DESCRIPTION"_s, u"Полный доступ ко всем функциям системы"_s},
                    {u"RIGHTS"_s, allRights(options.filePath(u"rights.xml"_s))}});
    fb::Query::run(transaction,
                   u"insert into SEC_USERSTOGROUPS (USERID, GROUPID) select U.UGID, G.UGID "
                   "from SEC_USERSGROUPS U, SEC_USERSGROUPS G "
                   "where U.UGNAME = 'SYSDBA' and G.UGNAME = ?GROUPNAME"_s,
                   {{u"GROUPNAME"_s, AdministratorsGroup}});
    transaction.commit();
}

void Installer::setDemoParameters(fb::Database &database)
{
    // DBCode defaults to "01" when none was given; a code that was given has already been written
    // by build() and is written again here unchanged.
    const std::pair<QString, QString> values[] = {
            {u"OrgName"_s, u"Демонстрационный медицинский университет"_s},
            {u"OrgNameGen"_s, u"Демонстрационного медицинского университета"_s},
            {u"OrgCity"_s, u"Москва"_s},
            {u"OrgCode"_s, u"001"_s},
            {u"DBCode"_s, m_options.dbCode.isEmpty() ? u"01"_s : m_options.dbCode},
            {u"Ministry"_s, u"Министерство здравоохранения Российской Федерации"_s},
            {u"Address"_s, u"г. Москва, ул. Вавилова, д. 7"_s},
    };
    fb::Transaction transaction(database);
    // Updates existing PARAMETERS rows only; a name without a row changes nothing.
    for (const auto &[name, value] : values)
        fb::Query::run(
                transaction,
                u"update PARAMETERS set PARAMETERVALUE = ?VALUE where PARAMETERNAME = ?NAME"_s,
                {{u"VALUE"_s, value}, {u"NAME"_s, name}});
    transaction.commit();
}

// The same update as in setDemoParameters, for one value in its own transaction.
void Installer::setParameter(fb::Database &database, const QString &name, const QString &value)
{
    fb::Transaction transaction(database);
    fb::Query::run(transaction,
                   u"update PARAMETERS set PARAMETERVALUE = ?VALUE where PARAMETERNAME = ?NAME"_s,
                   {{u"VALUE"_s, value}, {u"NAME"_s, name}});
    transaction.commit();
}

void Installer::writeRegistry()
{
    report(u"Writing %1"_s.arg(m_options.registryFile));
    const QString file = QFileInfo(m_options.registryFile).absoluteFilePath();
    // Creates the file's directory, and sets VELMOR_REGISTRY to the file's absolute path before
    // the Registry object is made.
    QDir().mkpath(QFileInfo(file).absolutePath());
    qputenv("VELMOR_REGISTRY", QFile::encodeName(file));

    QString server = u"$Personal"_s;
    QString path = m_options.database;
    // A local database is registered under the server "$Personal". A server name is split at its
    // first colon: "srv:/db/a.fdb" gives ServerName "srv" and DBName "/db/a.fdb".
    if (isServerName(path)) {
        const qsizetype colon = path.indexOf(u':');
        server = path.left(colon);
        path = path.mid(colon + 1);
    }
    Registry registry(RegRoot::LocalMachine);
    registry.CreateKey(RegistryKey);
    registry.SetValue(RegistryKey, u"ServerName"_s, server);
    registry.SetValue(RegistryKey, u"DBName"_s, path);
    // optionsPath, when given, overrides optionsDir, and either is stored as an absolute path.
    const QString optionsPath
            = QDir(m_options.optionsPath.isEmpty() ? m_options.optionsDir : m_options.optionsPath)
                      .absolutePath();
    registry.SetValue(RegistryKey, u"OptionsPath"_s, optionsPath);
    // The order templates and confirmation scripts live in the options directory's "orders".
    registry.SetValue(RegistryKey, u"OrdersPath"_s, QDir(optionsPath).filePath(u"orders"_s));
    if (!m_options.binPath.isEmpty())
        registry.SetValue(RegistryKey, u"BinPath"_s, QDir(m_options.binPath).absolutePath());
    if (!m_options.version.isEmpty())
        registry.SetValue(RegistryKey, u"Version"_s, m_options.version);
    registry.SetValue(RegistryKey, u"Language"_s, u"ru"_s);
}
