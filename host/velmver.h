#pragma once

#include <lxlib/userclient.h>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace fb {
class Database;
class Transaction;
} // namespace fb

// Compares the installed build (registry "Version") with the newest row of CLIENT_UPDATES.
//
// A database with a newer build first hands over every waiting updater row (written as
// velmupdate into UpdaterDir and its version into the user's registry layer, one row at a time)
// and then starts velmupdate with the user's credentials: the one written there, else BinPath's.
// Run() is true when the program may go on.
//
// The credentials go to the updater in its environment (CredentialsVariable of commandline.h),
// never among its arguments, which every user of the machine can read.
class TVersionCheck
{
public:
    struct Hooks
    {
        std::function<bool(const QString &question)> ask;
        std::function<void(const QString &message)> error;
        // Starts a program with this environment without waiting; false when it cannot be
        // started.
        std::function<bool(const QString &program,
                           const QStringList &arguments,
                           const QProcessEnvironment &environment)>
                start;
    };

    TVersionCheck(fb::Database &database, fb::Transaction &transaction);

    void SetCredentials(const QString &user, const QString &password);
    // Without asking (the "UPD" switch).
    void SetAskBeforeUpdate(bool ask) { m_ask = ask; }
    // Where a new updater is written, and started from when it is there: UserClientDir by
    // default, which the user may write (the installation's folder is not).
    void SetUpdaterDir(const QString &dir) { m_updaterDir = dir; }
    // Message boxes and QProcess::startDetached by default.
    void SetHooks(const Hooks &hooks);

    // Errors (database, registry, files) are shown through the error hook and give false.
    bool Run();
    // After a false Run: true when the start ends because of an error (a program newer than
    // the database, a failure), false when it ends by choice or for the updater.
    bool Failed() const { return m_failed; }

private:
    enum class Step { GoOn, Stop, Again };

    Step pass(bool repeated);
    // Writes the first updater row newer than the bound; false when that row is a package.
    bool updateUpdater(int newerThan, int &updaterBuild);
    bool startUpdater();

    fb::Database &m_database;
    fb::Transaction &m_transaction;
    QString m_user;
    QString m_password;
    bool m_ask = true;
    QString m_updaterDir;
    Hooks m_hooks;
    int m_bound = -1; // rows up to this build are handled in this run
    bool m_failed = false;
};

// The check of a normal start on the data module's connection and login.
enum class VersionCheck { GoOn, End, Failed };
VersionCheck CheckVersion(bool askBeforeUpdate);

// A normal start execs the user's own copy of the client (the user's registry layer's BinPath,
// same arguments) when the layer names a newer build than the machine's installation; never
// this program itself, and not for --version, --help or a plug-in registration. Returns when
// there is nothing to exec or the exec fails (this build runs then).
void ExecNewerClientCopy(int argc, char **argv);

// The schema scripts (installation/sql) this program was built with.
QStringList NeededSchemaScripts();
// The message that stops a start on a database that has not recorded every needed script in
// SCHEMA_SCRIPTS (or has no such table, being older still); empty when the database is
// up to date. It names the upgrade command for the database.
QString OutdatedSchemaMessage(fb::Transaction &transaction,
                              const QStringList &needed,
                              const QString &databaseName);
// The check of a normal start: false, after the message, on an outdated database.
bool CheckSchema();
