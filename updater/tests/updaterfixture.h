#pragma once

#include "updaterui.h"

#include <velmfb/testing/testdatabase.h>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

// The updater's windows replaced by a record of what it showed and started.
class TestUpdaterUi : public IUpdaterUi
{
public:
    void ShowError(const QString &message) override { errors << message; }
    void ShowInformation(const QString &message) override { informations << message; }
    bool AskPassword(QString &user, QString &password) override;
    void PrepareUpdateWindow(const QString &appCaption, const QStringList &stages) override
    {
        caption = appCaption;
        this->stages = stages;
    }
    void ShowUpdateWindow() override { windowShown = true; }
    bool UpdateWindowVisible() const override { return windowShown; }
    void SetRunningStage(int index) override { runningStages << index; }
    void CloseUpdateWindow() override { windowShown = false; }
    bool
    ShowReadme(const QString &, const QString &, const QString &, const QString &fileName) override
    {
        readmes << fileName;
        return readmeAnswer;
    }
    void ShowProgress(int max) override
    {
        progressMax = max;
        progress = 0;
    }
    void HideProgress() override { progress = -1; }
    int StepProgress() override { return progress < 0 ? -1 : ++progress; }
    int ProgressPosition() const override { return progress; }
    void Wait(int) override {}
    bool StartProgram(const QString &program,
                      const QStringList &arguments,
                      const QProcessEnvironment &environment) override
    {
        started << program;
        startedArguments << arguments;
        startedEnvironment = environment;
        return true;
    }

    QStringList errors;
    QStringList informations;
    QString caption;
    QStringList stages;
    QList<int> runningStages;
    bool windowShown = false;
    QStringList readmes;
    bool readmeAnswer = true;
    int progress = -1;
    int progressMax = 0;
    QStringList started;
    QList<QStringList> startedArguments;
    QProcessEnvironment startedEnvironment;
    // Answers of the password dialog in order: the password, or a null string for "Отмена".
    std::deque<QString> passwordAnswers;
    QStringList passwordPrompts; // the user name the dialog showed each time
};

// One package row: a zip with update.pass (and other files) or, for an updater row, any bytes.
struct TestPackage
{
    int build;
    QString version;
    QMap<QString, QByteArray> files;
    bool isUpdater = false;
    QByteArray raw; // when set, the row's file as it is
};

QByteArray MakeZip(const QMap<QString, QByteArray> &files);

// An installation of its own: the registry file with the product key on a personal database
// holding CLIENT_UPDATES, the updater's folder, the user's client folder, the temporary folder,
// the runtime folder of the mutexes and the log file.
class UpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    void AddPackages(const std::vector<TestPackage> &packages);
    // Runs the updater with these arguments after the program name.
    int RunUpdater(const QStringList &arguments = {QStringLiteral("-U"),
                                                   QStringLiteral("SYSDBA"),
                                                   QStringLiteral("-P"),
                                                   QStringLiteral("masterkey")});
    QString Reg(const QString &name) const;
    void SetReg(const QString &name, const QString &value);
    QString LogText() const;
    // Entries left in the temporary folder.
    QStringList TempEntries() const;
    QString UpdaterDir() const { return m_dir.path() + QStringLiteral("/bin"); }
    QString Recorded() const; // lines the scripts appended to the record file
    QString RecordFile() const { return m_dir.path() + QStringLiteral("/record.txt"); }

    fb::TestDatabase database;
    TestUpdaterUi ui;
    int mutexWait = 200;

private:
    QTemporaryDir m_dir;
    QMap<QByteArray, QByteArray> m_savedEnvironment;
};

// A script that appends a line to the record file and records NewVersion as the installed one.
QByteArray RecordingScript(const QString &recordFile, const QString &extra = {});
