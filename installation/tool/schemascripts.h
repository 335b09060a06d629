#pragma once

#include <lxlib/lxerror.h>

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace fb {
class Database;
class Transaction;
} // namespace fb

// The record of the schema scripts a database has run: SCHEMA_SCRIPTS holds the name of every
// script of installation/sql applied to it, the SHA-256 of the script's bytes and when it ran.
// The scripts are the upgrade path: a database is brought up to date by running, in name order,
// the shipped scripts it has not recorded. A recorded script whose shipped bytes changed since
// is refused, since what the database holds can no longer be told from the scripts.
class SchemaScripts
{
public:
    using Report = std::function<void(const QString &message)>;

    // A recorded script differs from the shipped one.
    class ChangedScript : public LxError
    {
    public:
        using LxError::LxError;
    };

    static const QString TableName;

    // The hexadecimal SHA-256 of the file's bytes.
    static QString checksum(const QString &file);
    static bool hasTable(fb::Transaction &transaction);
    // Creates SCHEMA_SCRIPTS in a database that has none, readable by every user (the program
    // checks it at its start).
    static void createTable(fb::Database &database);
    // Name -> checksum of every recorded script.
    static QMap<QString, QString> applied(fb::Transaction &transaction);
    // Runs the script and records it with the script's last statements; scripts commit their
    // DDL themselves, so what went before a failing statement of the script may stay.
    static void apply(fb::Database &database, const QString &file);
    // Applies the shipped scripts (in name order) the database has not recorded and returns
    // their names. A database made before the record existed gets the table first, with the
    // scripts of that time it evidently ran. Raises ChangedScript for a changed script and
    // LxError for a script the installation does not ship, before anything is applied.
    static QStringList
    upgrade(fb::Database &database, const QStringList &files, const Report &report = {});

private:
    static void record(fb::Transaction &transaction, const QString &file);
    static void recordEarlierScripts(fb::Database &database, const QStringList &files);
};
