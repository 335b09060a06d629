#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class IUpdaterUi;

namespace script {
class Engine;
}

// velmupdate's work: the settings script, the mutex check, the connection and one of the two
// modes. The client update mode applies every package of CLIENT_UPDATES newer than the
// installed build (up to the first updater row) and starts the host again; the database
// update mode ("-dbupdate FILE") applies one package from a file.
//
// A package is a zip archive with "update.pass" at its root, run as a script with the
// connection (DB, Tran, SQLScript) and the folder it was extracted into (TempDir). An error
// names the package's version; the folder is always removed, later packages are not applied
// and the host is not started again.
//
// The credentials come from "-U"/"-P", else from the environment the host set
// (CredentialsVariable), else "SYSDBA" and the default password; the host is started again with
// them in its environment, never among its arguments.
class TUpdater
{
public:
    // arguments: the updater's own command line, program first.
    TUpdater(IUpdaterUi &ui, const QString &updaterDir, const QStringList &arguments);
    ~TUpdater();

    // The whole run; the exit code of the program.
    int Run();

    // The default settings script, written beside the updater when it has none.
    static QString DefaultSettingsScript();
    static constexpr char DefaultPassword[] = "quillwort";
    static constexpr int ConnectAttempts = 10;

    // What the run did, for the tests.
    bool HostStarted() const { return m_hostStarted; }
    QStringList AppliedVersions() const { return m_applied; }
    QString User() const { return m_user; }
    QString Password() const { return m_password; }
    // The mutex wait, 5000 ms unless a test shortens it.
    void SetMutexWait(int milliseconds) { m_mutexWait = milliseconds; }
    // The pause before each package, 500 ms unless a test shortens it.
    void SetPackagePause(int milliseconds) { m_packagePause = milliseconds; }

private:
    class Data;
    struct Package;

    void loadSettings();
    QString setting(const QString &function) const;
    bool checkMutex();
    void readCommandLine();
    void prepareConnection();
    bool connect();
    void clientUpdate();
    void databaseUpdate(const QString &packageFile);
    void applyPackage(const QString &version, const QByteArray &zip, const QString &tempPrefix);
    void runUpdateScript(const QString &dir, const QString &version);
    void startHost();
    void installEnvironment(script::Engine &engine, bool updateScript);

    IUpdaterUi &m_ui;
    QString m_updaterDir;
    QStringList m_arguments;
    std::unique_ptr<script::Engine> m_settings;
    std::unique_ptr<Data> m_data;
    QString m_user;
    QString m_password;
    QString m_newVersion;
    QString m_tempDir;
    bool m_personal = false;
    bool m_hostStarted = false;
    QStringList m_applied;
    int m_mutexWait = 5000;
    int m_packagePause = 500;
};
