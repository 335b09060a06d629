/*
 * Test support for the host: a registry file and user config folder moved into a temporary
 * directory through environment variables, a schema database built once per script checksum and
 * copied for each test, a shell script that records its own runs, and settings hooks that keep a
 * run silent. TestRegistry puts the variables back in its destructor, so it has to outlive
 * everything that reads the registry. SchemaDatabase gets its source file from schemaTemplate,
 * which works out the cached path the first time it is asked in each process.
 */
#include "hostfixture.h"

#include <lxlib/registry.h>
#include <schemascripts.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// The old value is read before the constructor body overrides the variable, so the destructor can
// put it back.
TestRegistry::TestRegistry()
    : m_previous(qgetenv("VELMOR_REGISTRY"))
{
    // m_dir is declared first, so the temporary directory already exists when its path is taken
    // here.
    qputenv("VELMOR_REGISTRY", QDir(m_dir.path()).filePath("registry.ini").toUtf8());
    // The user's own registry file (the last user name of the login dialog).
    m_previousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QDir(m_dir.path()).filePath("config").toUtf8());
    // The key set by an earlier call is cleared before the key is created, so CreateKey works on
    // whatever rgVelmKey() then yields.
    SetVelmKey(QString());
    Registry().CreateKey(rgVelmKey());
}

TestRegistry::~TestRegistry()
{
    // Here an empty old value and an unset variable both lead to qunsetenv; for XDG_CONFIG_HOME
    // below only a null value does, so a variable that was set to an empty text is set again.
    if (m_previous.isEmpty())
        qunsetenv("VELMOR_REGISTRY");
    else
        qputenv("VELMOR_REGISTRY", m_previous);
    if (m_previousConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_previousConfig);
}

void TestRegistry::Set(const QString &name, const QString &value)
{
    Registry().SetValue(rgVelmKey(), name, value);
}

void TestRegistry::SetPersonalInstallation(const QString &databasePath, const QString &optionsDir)
{
    // "$Personal" as the server name is what puts the installation into personal mode on a local
    // file; options and programs share one folder.
    Set("ServerName", "$Personal");
    Set("DBName", databasePath);
    Set("OptionsPath", optionsDir);
    Set("BinPath", optionsDir);
}

QString TestRegistry::Get(const QString &name) const
{
    return Registry().Value(rgVelmKey(), name);
}

namespace {

// The installation's schema is built once and kept in the build folder under the checksum of
// its scripts; every test (each runs in a process of its own) gets a copy.
QString schemaTemplate()
{
    // The static lambda runs once per process; since each test has a process of its own, reuse
    // across tests comes from the file cache, not from this variable.
    static const QString path = [] {
        const QDir scripts(QStringLiteral(VELMOR_SOURCE_DIR "/installation/sql"));
        const QStringList files
                = scripts.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
        // The hash covers each script's name and content in name order, so adding, renaming or
        // editing a script leads to a new cache file; a script that cannot be opened adds nothing
        // to it.
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const QString &file : files) {
            QFile script(scripts.filePath(file));
            if (script.open(QIODevice::ReadOnly)) {
                hash.addData(file.toUtf8());
                hash.addData(script.readAll());
            }
        }
        const QDir cache(QStringLiteral(VELMOR_BIN_DIR "/../test-schema"));
        cache.mkpath(QStringLiteral("."));
        // The cache file is named after the first 16 of the 40 hex digits of the SHA-1, followed
        // by ".fdb".
        const QString target = cache.filePath(QString::fromLatin1(hash.result().toHex().left(16))
                                              + QStringLiteral(".fdb"));
        if (QFile::exists(target))
            return target;
        // Made under a name of its own and renamed, so a test running beside never copies a
        // half-made file.
        const QString made = cache.filePath(
                QStringLiteral("making-%1.fdb").arg(QCoreApplication::applicationPid()));
        // Removes a leftover from an earlier run that had the same process id.
        QFile::remove(made);
        fb::Database database;
        fb::ConnectParams params;
        params.databaseName = made;
        params.userName = QStringLiteral("SYSDBA");
        params.password = QStringLiteral("masterkey");
        database.setParams(params);
        database.create();
        // Recorded as the installation records them, so the program's start accepts the
        // database.
        SchemaScripts::createTable(database);
        for (const QString &file : files)
            SchemaScripts::apply(database, scripts.filePath(file));
        database.disconnect();
        // Another process may have renamed its own copy into place first; then that copy is kept
        // and ours is removed by the next line, which finds nothing after a successful rename.
        if (!QFile::exists(target))
            QFile::rename(made, target);
        QFile::remove(made);
        return target;
    }();
    return path;
}

} // namespace

SchemaDatabase::SchemaDatabase()
    : fb::TestDatabase(fb::TestDatabase::CopyOf, schemaTemplate())
{}

// The script appends its arguments to "$0.runs", that is, its own path plus ".runs", which is the
// file RecordedRuns reads; a failed open only marks the test failed and the function goes on.
QString WriteRecordingProgram(const QString &dir, const QString &name)
{
    const QString path = QDir(dir).filePath(name);
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$*\" >> \"$0.runs\"\n");
    script.close();
    // Owner-only permissions, including execute, so the program under test can start the script.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Empty when the script was never run, since its runs file does not exist yet.
QString RecordedRuns(const QString &dir, const QString &name)
{
    QFile runs(QDir(dir).filePath(name + ".runs"));
    if (!runs.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(runs.readAll());
}

TVelmApplication::SettingsHooks QuietSettingsHooks()
{
    TVelmApplication::SettingsHooks hooks;
    hooks.ctrlHeld = [] { return false; };
    hooks.inform = [](const QString &) {};
    // ADD_FAILURE fails the test without stopping it, so the code that reported the error goes on
    // running.
    hooks.error = [](const QString &message) { ADD_FAILURE() << message.toStdString(); };
    return hooks;
}
