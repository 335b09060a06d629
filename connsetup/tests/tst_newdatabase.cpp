/*
 * Tests TNewDatabase: its input check, making a database at the default path that TDM can then log
 * in to, keeping an existing file, and leaving no file when a started creation is cancelled. The
 * fixture points the registry, the XDG data and config folders and the log at a temporary
 * directory through environment variables. Each test therefore starts with a fresh registry whose
 * ServerName and DBName are empty.
 */
#include "fmconnectparams.h"
#include "newdatabase.h"

#include <lxlib/lxlog.h>
#include <lxlib/registry.h>
#include <velmdm/tdm.h>

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Check returns an empty message when it accepts; a refusal is matched by one word of its message.
// The confirmation "secreT" differs from the password only in case, so the comparison must be
// case-sensitive.
TEST(NewDatabaseCheck, RefusesWhatCannotMakeADatabase)
{
    QTemporaryDir dir;
    // The file is left empty, so Check has to refuse it for existing alone, whatever its content.
    const QString existing = dir.filePath("existing.fdb");
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const struct
    {
        QString path, password, confirmation;
        const char *refusal; // a word of the message, or nullptr when accepted
    } cases[] = {
            {"", "secret", "secret", "Укажите"},
            {"  ", "secret", "secret", "Укажите"},
            {existing, "secret", "secret", "уже существует"},
            {dir.filePath("new.fdb"), "", "", "Задайте пароль"},
            {dir.filePath("new.fdb"), "secret", "secreT", "не совпадают"},
            {dir.filePath("new.fdb"), "secret", "secret", nullptr},
    };
    for (const auto &c : cases) {
        const QString message = TNewDatabase::Check(c.path, c.password, c.confirmation);
        if (c.refusal)
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.refusal))) << message.toStdString();
        else
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
    }
}

// A machine with the installation's registry and no database: the user's folders are temporary.
class NewDatabaseTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The variables are set before the registry is written, so the keys below, and the default
        // path expected under XDG_DATA_HOME, all fall in the temporary directory.
        qputenv("VELMOR_REGISTRY", m_dir.filePath("registry.ini").toUtf8());
        qputenv("XDG_DATA_HOME", m_dir.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir.filePath("config").toUtf8());
        SetLogFileName(m_dir.filePath("test.log"));
        Registry registry;
        registry.CreateKey(rgVelmKey());
        registry.SetValue(rgVelmKey(), "BinPath", VELMOR_BIN_DIR);
        registry.SetValue(rgVelmKey(), "OptionsPath", VELMOR_BIN_DIR "/../options");
        // Empty ServerName and DBName stand for a machine that has no database configured yet.
        registry.SetValue(rgVelmKey(), "ServerName", "");
        registry.SetValue(rgVelmKey(), "DBName", "");
    }

    void TearDown() override
    {
        // The directory is removed with the fixture, so the log name and the variables are cleared
        // and later tests do not use it.
        SetLogFileName({});
        for (const char *name : {"VELMOR_REGISTRY", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
            qunsetenv(name);
    }

    QTemporaryDir m_dir;
};

TEST_F(NewDatabaseTest, TheFirstStartMakesADatabaseTheUserLogsInTo)
{
    // The default path follows XDG_DATA_HOME: "<data>/velmor/velmor.fdb".
    const QString path = TNewDatabase::DefaultPath();
    EXPECT_EQ(path, m_dir.filePath("data/velmor/velmor.fdb"));
    TNewDatabase creation;
    ASSERT_TRUE(creation.Run(path, "s3cret", 0)) << creation.ErrorText().toStdString() << "\n"
                                                 << creation.Output().toStdString();
    ASSERT_TRUE(QFile::exists(path));

    TfmConnectParams window;
    // The creator hands back the file that was already made, so NewDatabase only has to register
    // it, as "$Personal" with that path as DBName.
    window.SetDatabaseCreator([path] { return path; });
    ASSERT_TRUE(window.NewDatabase()) << window.LogText().toStdString();
    EXPECT_EQ(GetRegValue(rgVelmKey(), "ServerName"), "$Personal");
    EXPECT_EQ(GetRegValue(rgVelmKey(), "DBName"), path);
    EXPECT_FALSE(window.Modified());

    QStringList errors;
    // The hook is global: TDM shows its errors through it instead of a message box, and it is
    // reset at the end so other tests are not affected.
    TDM::SetErrorBox([&errors](const QString &message) { errors << message; });
    TDM *dm = CreateDM();
    dm->SetTempDir(m_dir.filePath("temp/"));
    QDir().mkpath(m_dir.filePath("temp"));
    // The refused default password shows that the password given to Run is the one in force. The
    // list is then cleared so only the second login's errors are printed.
    EXPECT_FALSE(dm->Login("SYSDBA", "masterkey", false));
    errors.clear();
    EXPECT_TRUE(dm->Login("SYSDBA", "s3cret", false)) << errors.join("\n").toStdString();
    DestroyDM();
    TDM::SetErrorBox({});
}

// The file has content so the test can prove that the bytes are unchanged, not just that the file
// still exists.
TEST_F(NewDatabaseTest, AnExistingFileIsNeverOverwritten)
{
    const QString path = m_dir.filePath("mine.fdb");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a database of the user's");
    file.close();
    TNewDatabase creation;
    EXPECT_FALSE(creation.Run(path, "s3cret", 0));
    EXPECT_TRUE(creation.ErrorText().contains("уже существует"));
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), "a database of the user's");
}

TEST_F(NewDatabaseTest, AStoppedCreationLeavesNoFile)
{
    const QString path = m_dir.filePath("data/velmor/stopped.fdb");
    TNewDatabase creation;
    QEventLoop loop;
    bool finished = false, ok = true;
    // Cancel is called on the first output line, so the creation is stopped once it is under way.
    QObject::connect(&creation, &TNewDatabase::Line, &creation, [&] { creation.Cancel(); });
    QObject::connect(&creation, &TNewDatabase::Finished, &loop, [&](bool result) {
        finished = true;
        ok = result;
        loop.quit();
    });
    creation.Start(path, "s3cret", 200);
    // The timer only guards against a creation that never finishes; if it fires, finished stays
    // false and the test fails.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(finished);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(creation.ErrorText().contains("прервано"));
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
