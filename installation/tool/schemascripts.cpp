/*
 * Keeps the SCHEMA_SCRIPTS record of the schema scripts a database has run and uses it to upgrade
 * the database. upgrade reads the record, creating it first through recordEarlierScripts for a
 * database that predates it. It then checks every recorded script against the shipped files by
 * name and SHA-256, and only after both checks runs each unrecorded script through apply. apply
 * inserts the record row in the script's own transaction, so the row is committed together with
 * the script's last statements.
 */
#include "schemascripts.h"

#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/scriptrunner.h>
#include <velmfb/transaction.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

const QString SchemaScripts::TableName = u"SCHEMA_SCRIPTS"_s;

namespace {

// The scripts shipped before SCHEMA_SCRIPTS existed, with a query counting an object the script
// makes where a database of that time may lack it; the others every such database has.
struct EarlierScript
{
    QString name;
    // A count query whose result above zero shows that the script ran; empty when every database
    // of that time ran it.
    QString marker;
};

const EarlierScript earlierScripts[] = {
        {u"010-domains.sql"_s, {}},
        {u"015-keys.sql"_s, {}},
        {u"020-guides.sql"_s, {}},
        {u"025-reference-data.sql"_s, {}},
        {u"030-students.sql"_s, {}},
        {u"040-history.sql"_s, {}},
        {u"050-security.sql"_s, {}},
        {u"060-journal.sql"_s, {}},
        {u"070-parameters.sql"_s, {}},
        {u"080-updates.sql"_s, {}},
        {u"090-grants.sql"_s, {}},
        {u"100-security-rules.sql"_s,
         u"select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = 'SEC_PASSWORDS'"_s},
        {u"105-schema-guard.sql"_s,
         u"select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'SEC_DDL_GUARD'"_s},
};

// True when a table or view of that name exists, since RDB$RELATIONS lists both.
bool hasRelation(fb::Transaction &transaction, const QString &name)
{
    return fb::Query::scalar(transaction,
                             u"select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = ?N"_s,
                             {{u"N"_s, name}})
                   .toInt()
           > 0;
}

} // namespace

QString SchemaScripts::checksum(const QString &file)
{
    QFile input(file);
    // An unreadable file raises LxError instead of yielding a checksum.
    if (!input.open(QIODevice::ReadOnly))
        throw LxError(u"Cannot read %1: %2"_s.arg(file, input.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&input);
    // Lower-case hex of 64 characters, the width of the CHECKSUM column.
    return QString::fromLatin1(hash.result().toHex());
}

bool SchemaScripts::hasTable(fb::Transaction &transaction)
{
    return hasRelation(transaction, TableName);
}

void SchemaScripts::createTable(fb::Database &database)
{
    fb::Transaction transaction(database);
    fb::Query::run(transaction,
                   u"create table SCHEMA_SCRIPTS ("
                   "NAME VARCHAR(63) NOT NULL, "
                   "CHECKSUM CHAR(64) CHARACTER SET ASCII NOT NULL, "
                   "APPLIED TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL, "
                   "CONSTRAINT PK_SCHEMA_SCRIPTS PRIMARY KEY (NAME))"_s);
    // The table is committed before the grant, which runs in its own transaction.
    transaction.commit();
    fb::Transaction grant(database);
    fb::Query::run(grant, u"grant select on SCHEMA_SCRIPTS to PUBLIC"_s);
    grant.commit();
}

QMap<QString, QString> SchemaScripts::applied(fb::Transaction &transaction)
{
    QMap<QString, QString> scripts;
    fb::Query query(transaction, u"select NAME, CHECKSUM from SCHEMA_SCRIPTS"_s);
    query.execute();
    // trimmed() drops the blank padding that CHAR values come back with, so the comparison with
    // checksum() holds.
    while (query.next())
        scripts.insert(query.value(0).toString().trimmed(), query.value(1).toString().trimmed());
    return scripts;
}

void SchemaScripts::record(fb::Transaction &transaction, const QString &file)
{
    // The script may have committed the transaction along with its DDL, so the transaction is
    // started again before the insert. A name that is already recorded violates the primary key.
    transaction.ensureStarted();
    fb::Query::run(transaction,
                   u"insert into SCHEMA_SCRIPTS (NAME, CHECKSUM) values (?NAME, ?CHECKSUM)"_s,
                   {{u"NAME"_s, QFileInfo(file).fileName()}, {u"CHECKSUM"_s, checksum(file)}});
}

void SchemaScripts::apply(fb::Database &database, const QString &file)
{
    fb::Transaction transaction(database);
    fb::ScriptRunner runner(transaction);
    runner.runFile(file);
    // Because the row is recorded in the script's own transaction, it is committed only together
    // with the script's last statements.
    record(transaction, file);
    transaction.commit();
}

void SchemaScripts::recordEarlierScripts(fb::Database &database, const QStringList &files)
{
    {
        fb::Transaction transaction(database);
        // Refuses a database without STUDENTS before any table is created in it.
        const bool velmor = hasRelation(transaction, u"STUDENTS"_s);
        transaction.commit();
        if (!velmor)
            throw LxError(u"%1 is not a Velmor database: it has no table STUDENTS"_s.arg(
                    database.params().databaseName));
    }
    createTable(database);
    fb::Transaction transaction(database);
    for (const QString &file : files) {
        const QString name = QFileInfo(file).fileName();
        // Only files named in earlierScripts are recorded, and any other shipped file stays
        // unrecorded so that upgrade applies it later. For example, 100-security-rules.sql is
        // recorded only if SEC_PASSWORDS exists.
        for (const EarlierScript &earlier : earlierScripts) {
            if (earlier.name == name
                && (earlier.marker.isEmpty()
                    || fb::Query::scalar(transaction, earlier.marker).toInt() > 0))
                record(transaction, file);
        }
    }
    transaction.commit();
}

QStringList
SchemaScripts::upgrade(fb::Database &database, const QStringList &files, const Report &report)
{
    bool recorded = false;
    {
        fb::Transaction transaction(database);
        recorded = hasTable(transaction);
        transaction.commit();
    }
    if (!recorded) {
        if (report)
            report(u"The database has no record of its scripts: recording those it has"_s);
        recordEarlierScripts(database, files);
    }
    QMap<QString, QString> done;
    {
        fb::Transaction transaction(database);
        done = applied(transaction);
        transaction.commit();
    }
    QStringList shipped;
    for (const QString &file : files) {
        const QString name = QFileInfo(file).fileName();
        shipped << name;
        const auto found = done.constFind(name);
        // Matches by file name, not by path; the checksum of the current file must equal the
        // recorded one.
        if (found != done.cend() && *found != checksum(file))
            throw ChangedScript(u"The script %1 was changed after it had been applied to the "
                                "database (recorded SHA-256 %2, now %3); the database cannot "
                                "be upgraded"_s.arg(file, *found, checksum(file)));
    }
    // A recorded name that is missing from the shipped files means the database is ahead of these
    // scripts.
    for (auto it = done.cbegin(); it != done.cend(); ++it) {
        if (!shipped.contains(it.key()))
            throw LxError(u"The database has applied the script %1, which these scripts do "
                          "not include: it was made by a newer version"_s.arg(it.key()));
    }
    QStringList applied;
    // Runs in the order of files, which this function does not sort. Each script commits before
    // the next one starts, so a failure leaves the earlier ones applied and recorded. For example,
    // with 010 to 105 recorded and 110-x.sql also shipped, only 110-x.sql runs.
    for (const QString &file : files) {
        const QString name = QFileInfo(file).fileName();
        if (done.contains(name))
            continue;
        apply(database, file);
        applied << name;
        if (report)
            report(u"applied %1"_s.arg(name));
    }
    if (applied.isEmpty() && report)
        report(u"the database is up to date"_s);
    return applied;
}
