#include "hostfixture.h"

#include <lxlib/registry.h>
#include <schemascripts.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TestRegistry::TestRegistry()
    : m_previous(qgetenv("VELMOR_REGISTRY"))
{
    qputenv("VELMOR_REGISTRY", QDir(m_dir.path()).filePath("registry.ini").toUtf8());
    // The user's own registry file (the last user name of the login dialog).
    m_previousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QDir(m_dir.path()).filePath("config").toUtf8());
    SetVelmKey(QString());
    Registry().CreateKey(rgVelmKey());
}

TestRegistry::~TestRegistry()
{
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
    Set("ServerName", "$Personal");
    Set("DBName", databasePath);
    Set("OptionsPath", optionsDir);
    Set("BinPath", optionsDir);
}

QString TestRegistry::Get(const QString &name) const
{
    return Registry().Value(rgVelmKey(), name);
}

SchemaDatabase::SchemaDatabase()
{
    // Recorded as the installation records them, so the program's start accepts the database.
    const QDir scripts(QStringLiteral(VELMOR_SOURCE_DIR "/installation/sql"));
    SchemaScripts::createTable(database());
    for (const QString &file :
         scripts.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        SchemaScripts::apply(database(), scripts.filePath(file));
}

QString WriteRecordingProgram(const QString &dir, const QString &name)
{
    const QString path = QDir(dir).filePath(name);
    QFile script(path);
    EXPECT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho \"$*\" >> \"$0.runs\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

QString RecordedRuns(const QString &dir, const QString &name)
{
    QFile runs(QDir(dir).filePath(name + ".runs"));
    if (!runs.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(runs.readAll());
}
