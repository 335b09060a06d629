#pragma once

#include "velmapplication.h"

#include <velmfb/testing/testdatabase.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A registry file of its own with the product key, and a folder of its own for the user's
// registry file, in force while the object lives.
class TestRegistry
{
public:
    TestRegistry();
    ~TestRegistry();

    void Set(const QString &name, const QString &value);
    // Personal mode on a local database file, with the options and programs in one folder.
    void SetPersonalInstallation(const QString &databasePath, const QString &optionsDir);
    QString Get(const QString &name) const;
    QString Dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    QByteArray m_previousConfig;
};

// A new embedded database holding the installation's schema (its SQL scripts in name order,
// recorded in SCHEMA_SCRIPTS as the installation records them).
class SchemaDatabase : public fb::TestDatabase
{
public:
    SchemaDatabase();
};

// Settings hooks of a test run: Ctrl is never held, information is not shown, and an error
// fails the test.
TVelmApplication::SettingsHooks QuietSettingsHooks();

// An executable shell script that appends its arguments, one line a run, to a file beside it.
QString WriteRecordingProgram(const QString &dir, const QString &name);
QString RecordedRuns(const QString &dir, const QString &name);
