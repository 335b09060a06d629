#include "velmver.h"

#include "commandline.h"
#include "hostfixture.h"

#include <lxlib/lxutils.h>
#include <lxlib/registry.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

TEST(BuildNumber, IsTheFourthWordOfTheVersion)
{
    const std::pair<const char *, int> cases[] = {
            {"5.0.1.123", 123},
            {"5.0.1.123.7", 123},
            {"5 0 1 42", 42},
            {"5..0.1..9", 9}, // empty words are skipped
            {" 5.0.1.0 ", 0},
            {"5.0.1", -1},
            {"5.0.1.beta", -1},
            {"", -1},
    };
    for (const auto &[version, build] : cases)
        EXPECT_EQ(BuildNumber(version), build) << version;
}

// One CLIENT_UPDATES row: build, version text, file, updater flag.
struct UpdateRow
{
    int build;
    const char *version;
    QByteArray file;
    bool updater;
};

// A database with the installation's schema, a registry with BinPath pointing at a folder that
// holds a stand-in velmupdate recording how it was started (its arguments, and its command line
// and environment as /proc shows them to other processes), and hooks that record the dialogue.
class VersionCheckTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_registry.Set("BinPath", m_bin.path());
        m_registry.Set("Version", "5.0.1.100");
    }

    void addRows(std::initializer_list<UpdateRow> rows)
    {
        fb::Transaction transaction(m_db.database());
        for (const UpdateRow &row : rows)
            fb::Query::run(transaction,
                           "insert into CLIENT_UPDATES (UPD_BUILD, UPD_VERSION, UPD_FILE, "
                           "UPD_ISUPDATER) values (?B, ?V, ?F, ?U)",
                           {{"B", row.build},
                            {"V", QString::fromLatin1(row.version)},
                            {"F", row.file},
                            {"U", row.updater ? 1 : 0}});
        transaction.commit();
    }

    static QByteArray standIn()
    {
        return "#!/bin/sh\n"
               "cat /proc/$$/cmdline > \"$0.cmdline\"\n"
               "cat /proc/$$/environ > \"$0.environ\"\n"
               "echo \"$*\" >> \"$0.runs\"\n";
    }

    void installStandIn()
    {
        QFile script(QDir(m_bin.path()).filePath("velmupdate"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(standIn());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QByteArray recorded(const char *suffix, const QString &dir) const
    {
        QFile file(QDir(dir).filePath(QString("velmupdate.") + suffix));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The updater (BinPath's unless one was written from the database) was started once, with
    // no credentials in its command line and with them in its environment; the host itself
    // keeps no copy of the variable to pass on.
    void expectHandOver(QString dir = {})
    {
        if (dir.isEmpty())
            dir = m_bin.path();
        EXPECT_EQ(waitForRuns(dir), "\n");
        const QByteArray cmdline = recorded("cmdline", dir);
        EXPECT_TRUE(cmdline.contains("velmupdate")) << cmdline.toStdString();
        EXPECT_FALSE(cmdline.contains("secret")) << cmdline.toStdString();
        EXPECT_FALSE(cmdline.contains("IVANOV")) << cmdline.toStdString();
        const QList<QByteArray> environment = recorded("environ", dir).split('\0');
        EXPECT_TRUE(environment.contains(QByteArray(CredentialsVariable) + "=IVANOV\nsecret word"));
        EXPECT_FALSE(qEnvironmentVariableIsSet(CredentialsVariable));
    }

    bool run(bool askBeforeUpdate = true, bool answer = true)
    {
        fb::Transaction transaction(m_db.database());
        TVersionCheck check(m_db.database(), transaction);
        check.SetCredentials("IVANOV", "secret word");
        check.SetAskBeforeUpdate(askBeforeUpdate);
        check.SetUpdaterDir(m_hostDir.path());
        TVersionCheck::Hooks hooks;
        hooks.ask = [this, answer](const QString &question) {
            m_questions << question;
            return answer;
        };
        hooks.error = [this](const QString &message) { m_errors << message; };
        check.SetHooks(hooks);
        const bool goOn = check.Run();
        m_failed = check.Failed();
        return goOn;
    }

    QString runs(const QString &dir = {}) const
    {
        return RecordedRuns(dir.isEmpty() ? m_bin.path() : dir, "velmupdate");
    }
    // The stand-in runs detached: give it a moment to write its line.
    QString waitForRuns(const QString &dir) const
    {
        for (int i = 0; i < 250 && runs(dir).isEmpty(); ++i)
            QThread::msleep(20);
        return runs(dir);
    }
    QString writtenUpdater() const { return QDir(m_hostDir.path()).filePath("velmupdate"); }

    TestRegistry m_registry;
    SchemaDatabase m_db;
    QTemporaryDir m_bin;
    QTemporaryDir m_hostDir;
    QStringList m_questions;
    QStringList m_errors;
    bool m_failed = false; // the last run ended the start with an error
};

TEST_F(VersionCheckTest, AnEmptyTableOrTheSameBuildLetsTheProgramStart)
{
    EXPECT_TRUE(run());
    addRows({{90, "5.0.1.90", {}, false}, {100, "5.0.1.100", {}, false}});
    EXPECT_TRUE(run());
    EXPECT_TRUE(m_questions.isEmpty());
    EXPECT_TRUE(m_errors.isEmpty());
}

TEST_F(VersionCheckTest, AnOlderDatabaseStopsWithBothVersions)
{
    addRows({{99, "5.0.1.99", {}, false}});
    EXPECT_FALSE(run());
    EXPECT_TRUE(m_failed) << "the start ends with an error, so the exit code says so";
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_EQ(m_errors.first(),
              "Ошибка запуска программы!\r\nТекущая версия программы: 5.0.1.100.\r\n"
              "Версия БД: 5.0.1.99.\r\n");
}

TEST_F(VersionCheckTest, ANewerBuildAsksAndHandsOverWithTheCredentials)
{
    installStandIn();
    addRows({{101, "5.0.1.101", "zip", false}});
    EXPECT_FALSE(run());
    EXPECT_FALSE(m_failed);
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions.first().contains("Доступна версия: 5.0.1.101."));
    expectHandOver();
    EXPECT_EQ(m_registry.Get("Version"), "5.0.1.100");
}

TEST_F(VersionCheckTest, TheUpdSwitchOrARefusalAsksNothingOrStops)
{
    installStandIn();
    addRows({{105, "5.0.1.105", "zip", false}});
    EXPECT_FALSE(run(/*askBeforeUpdate=*/true, /*answer=*/false));
    EXPECT_FALSE(m_failed) << "a refusal is the user's choice";
    EXPECT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(runs().isEmpty());

    m_questions.clear();
    EXPECT_FALSE(run(/*askBeforeUpdate=*/false));
    EXPECT_TRUE(m_questions.isEmpty());
    expectHandOver();
}

TEST_F(VersionCheckTest, AWaitingUpdaterIsInstalledBeforeTheHandOver)
{
    installStandIn();
    // The new updater records its runs too, beside itself.
    const QByteArray updater = standIn() + "# new updater\n";
    addRows({{101, "5.0.1.101", updater, true}, {102, "5.0.1.102", "zip", false}});
    EXPECT_FALSE(run());
    EXPECT_EQ(m_questions.size(), 1) << "the repeated pass asks no second time";
    EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join('|').toStdString();

    QFile written(writtenUpdater());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), updater);
    EXPECT_TRUE(QFileInfo(writtenUpdater()).isExecutable());
    EXPECT_EQ(m_registry.Get("Version"), "5.0.1.101");
    // Into the user's layer: the machine's file is not the user's to change.
    EXPECT_EQ(GetRegValue(rgVelmKey(), "Version", RegRoot::MachineFile), "5.0.1.100");
    // The written updater is the one started.
    expectHandOver(m_hostDir.path());
    EXPECT_TRUE(runs().isEmpty());
}

TEST_F(VersionCheckTest, AnUpdaterAsTheNewestRowLetsTheProgramStart)
{
    addRows({{101, "5.0.1.101", "updater", true}});
    EXPECT_TRUE(run());
    EXPECT_EQ(m_registry.Get("Version"), "5.0.1.101");
    EXPECT_TRUE(runs().isEmpty());
}

TEST_F(VersionCheckTest, AnUpdaterRowWithAnOlderVersionTextDoesNotLoop)
{
    installStandIn();
    // The version text names build 100, the row build 101: the registry keeps naming an older
    // build, yet the row is handed over once.
    addRows({{101, "5.0.1.100", standIn(), true}, {102, "5.0.1.102", "zip", false}});
    EXPECT_FALSE(run());
    expectHandOver(m_hostDir.path());
}

TEST_F(VersionCheckTest, BadInstallationsGiveAClearErrorAndStop)
{
    // No velmupdate in BinPath.
    addRows({{101, "5.0.1.101", "zip", false}});
    EXPECT_FALSE(run());
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.first().contains(QDir(m_bin.path()).filePath("velmupdate")));

    // An updater row without a program.
    m_errors.clear();
    addRows({{100, "5.0.1.100", {}, false}});
    m_registry.Set("Version", "5.0.1.99");
    fb::Transaction transaction(m_db.database());
    fb::Query::run(transaction,
                   "update CLIENT_UPDATES set UPD_ISUPDATER = 1, UPD_FILE = null "
                   "where UPD_BUILD = 100");
    transaction.commit();
    EXPECT_FALSE(run());
    ASSERT_EQ(m_errors.size(), 1);
    EXPECT_TRUE(m_errors.first().contains("5.0.1.100"));
    EXPECT_FALSE(QFileInfo::exists(writtenUpdater()));
    EXPECT_EQ(m_registry.Get("Version"), "5.0.1.99");
}

TEST_F(VersionCheckTest, AThreePartVersionCountsEveryRowAsNewer)
{
    m_registry.Set("Version", "5.0.1");
    installStandIn();
    addRows({{1, "5.0.1.1", "zip", false}});
    EXPECT_FALSE(run(/*askBeforeUpdate=*/false));
    expectHandOver();
}

// The start is refused on a database that lacks a script this program was built with, and on
// one made before the database recorded its scripts.
TEST(SchemaCheck, AnOlderDatabaseIsRefusedWithTheUpgradeCommand)
{
    const QStringList shipped = QDir(QStringLiteral(VELMOR_SOURCE_DIR "/installation/sql"))
                                        .entryList({"*.sql"}, QDir::Files, QDir::Name);
    ASSERT_EQ(NeededSchemaScripts(), shipped);

    SchemaDatabase db;
    const QString expected = "База данных создана более ранней версией программы. Обновите её "
                             "командой: velmor-install --upgrade "
                             + db.path();
    struct Case
    {
        const char *what;
        const char *change; // run before the check
        bool refused;
    };
    const Case cases[] = {
            {"every script recorded", nullptr, false},
            {"the newest script missing",
             "delete from SCHEMA_SCRIPTS where NAME = (select max(NAME) from SCHEMA_SCRIPTS)",
             true},
            {"no record of the scripts", "drop table SCHEMA_SCRIPTS", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.change)
            db.run(c.change);
        fb::Transaction transaction(db.database());
        EXPECT_EQ(OutdatedSchemaMessage(transaction, NeededSchemaScripts(), db.path()),
                  c.refused ? expected : QString());
    }
}

} // namespace
