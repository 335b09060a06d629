/*
 * Google Test checks for ConnectionString and the TfmConnectParams window. Each window test gets
 * its own registry file in a temporary folder through VELMOR_REGISTRY, seeded with "old-server"
 * and "/old/path.fdb", so every test can tell what the window stored. fb::TestDatabase provides
 * real database files to connect to. The login prompt, file chooser and close question are
 * replaced through the window's setters, so no modal dialog ever opens.
 */
#include "fmconnectparams.h"

#include <lxlib/registry.h>
#include <velmfb/testing/testdatabase.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

TEST(ConnectionString, ALocalFileNeedsNoServerPart)
{
    // Any capitalisation of "$Personal", as well as an empty server, yields the path alone. Any
    // other server is joined as "server:path". A leading blank stops "$Personal" from being
    // recognised.
    const std::tuple<const char *, const char *, const char *> cases[] = {
            {"", "/data/velmor.fdb", "/data/velmor.fdb"},
            {"$Personal", "/data/velmor.fdb", "/data/velmor.fdb"},
            {"$PERSONAL", "/data/velmor.fdb", "/data/velmor.fdb"},
            {"$personal", "C:/x.gdb", "C:/x.gdb"},
            {"db-server", "/data/velmor.fdb", "db-server:/data/velmor.fdb"},
            {"10.0.0.5", "velmor", "10.0.0.5:velmor"},
            {" $Personal", "/a.fdb", " $Personal:/a.fdb"}, // stored as typed, not trimmed
    };
    for (const auto &[server, path, expected] : cases)
        EXPECT_EQ(ConnectionString(server, path), expected) << server;
}

// The window over a registry file of its own, with a scripted login prompt.
class ConnectParamsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The variable is set before any Registry or window is built, so both read and write the
        // temporary file. The QTemporaryDir member already exists here because members are built
        // before SetUp runs.
        qputenv("VELMOR_REGISTRY", QDir(m_dir.path()).filePath("registry.ini").toUtf8());
        Registry registry;
        registry.CreateKey(rgVelmKey());
        registry.SetValue(rgVelmKey(), "ServerName", "old-server");
        registry.SetValue(rgVelmKey(), "DBName", "/old/path.fdb");
    }

    void TearDown() override { qunsetenv("VELMOR_REGISTRY"); }

    // Fills both fields and runs the test synchronously with a prompt that answers the given user
    // and "masterkey". The return value is dropped; callers check the log and the registry
    // instead.
    void
    test(TfmConnectParams &window, const QString &server, const QString &path, const QString &user)
    {
        window.SetLoginPrompt([user](QString &name, QString &password) {
            name = user;
            password = "masterkey";
            return true;
        });
        window.ServerName()->setEditText(server);
        window.DBName()->setText(path);
        window.TestConnection();
    }

    // A fresh Registry for every read, so each check sees what the window has just written.
    QString stored(const char *name) const { return Registry().Value(rgVelmKey(), name); }

    QTemporaryDir m_dir;
};

TEST_F(ConnectParamsTest, TheFieldsStartFromTheRegistry)
{
    // The constructor loads both stored values into the fields.
    TfmConnectParams window;
    EXPECT_EQ(window.ServerName()->currentText(), "old-server");
    EXPECT_EQ(window.DBName()->text(), "/old/path.fdb");
}

// The choice is stored at once, in the registry's spelling; "uk" written by hand reads as "ua".
TEST_F(ConnectParamsTest, TheLanguageChoiceIsStoredForTheNextStart)
{
    struct Case
    {
        const char *stored; // before the window opens
        const char *shown;
        const char *chosen;
        const char *written;
    };
    // Each case gives the stored value, the item shown for it, the item picked and what must then
    // be written. An empty value shows Russian, and "uk" shows Ukrainian but is written back as
    // "ua" only if Ukrainian is picked again.
    const Case cases[] = {
            {"", "Русский", "English", "en"},
            {"ua", "Українська", "Русский", "ru"},
            {"uk", "Українська", "English", "en"},
            {"en", "English", "Українська", "ua"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        Registry().SetValue(rgVelmKey(), "Language", c.stored);
        TfmConnectParams window;
        QComboBox *language = window.Language();
        EXPECT_EQ(language->currentText(), QString::fromUtf8(c.shown));
        const int index = language->findText(QString::fromUtf8(c.chosen));
        ASSERT_GE(index, 0);
        language->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // test emits it by hand.
        emit language->activated(index);
        EXPECT_EQ(stored("Language"), QLatin1String(c.written));
        EXPECT_EQ(stored("ServerName"), "old-server"); // nothing else is touched
    }
}

TEST_F(ConnectParamsTest, ASysdbaConnectionStoresBothValuesAsTyped)
{
    fb::TestDatabase db;
    TfmConnectParams window;
    // The lower-case "$personal" is stored exactly as typed, while the connection still goes to
    // the bare file path, as the log's first lines show.
    test(window, "$personal", db.path(), "sysdba");
    const QString log = window.LogText();
    EXPECT_TRUE(log.startsWith("Попытка соединения с:\n" + db.path() + "\n\nВерсия сервера БД: "))
            << log.toStdString();
    // The server's version text may take several lines.
    EXPECT_TRUE(log.contains("\nВерсия клиента БД: "));
    EXPECT_TRUE(log.endsWith("\n\nПодключение к БД прошло успешно.\n"
                             "Параметры подключения сохранены."))
            << log.toStdString();
    EXPECT_EQ(stored("ServerName"), "$personal");
    EXPECT_EQ(stored("DBName"), db.path());
}

// The test used to keep its connection: the button stayed off for good, and a local database
// file stayed held for every other program while the window was open.
TEST_F(ConnectParamsTest, TheTestClosesItsConnectionAndCanBeRepeated)
{
    fb::TestDatabase first;
    fb::TestDatabase second("second.fdb");
    TfmConnectParams window;
    // The second test, on another file, can only run and store if the first one closed its
    // connection and re-enabled the button.
    test(window, "$Personal", first.path(), "SYSDBA");
    EXPECT_FALSE(window.Connected());
    EXPECT_TRUE(window.ConnectButton()->isEnabled());
    test(window, "$Personal", second.path(), "SYSDBA");
    EXPECT_TRUE(window.LogText().endsWith("Параметры подключения сохранены."));
    EXPECT_EQ(stored("DBName"), second.path());
    EXPECT_FALSE(window.Connected());
    EXPECT_TRUE(window.ConnectButton()->isEnabled());
}

TEST_F(ConnectParamsTest, PersonalModeIsARussianChoiceStoredAsPersonal)
{
    // Both spellings show the local item and read back as "$Personal". Modified stays false, so
    // this rewriting alone does not count as an edit.
    for (const char *value : {"$Personal", "$PERSONAL"}) {
        Registry().SetValue(rgVelmKey(), "ServerName", value);
        TfmConnectParams window;
        EXPECT_EQ(window.ServerName()->currentText(), "Локальный файл (без сервера)") << value;
        EXPECT_EQ(window.ServerValue(), "$Personal");
        EXPECT_FALSE(window.Modified());
    }
    TfmConnectParams window;
    ASSERT_EQ(window.ServerName()->itemText(0), "Локальный файл (без сервера)");
    // The local choice is only the first item of the list; the stored name never appears among the
    // entries.
    EXPECT_EQ(window.ServerName()->findText("$Personal"), -1) << "the internal name is not shown";
    fb::TestDatabase db;
    window.SetLoginPrompt([](QString &name, QString &password) {
        name = "SYSDBA";
        password = "masterkey";
        return true;
    });
    window.ServerName()->setCurrentIndex(0);
    window.DBName()->setText(db.path());
    EXPECT_TRUE(window.TestConnection());
    EXPECT_TRUE(window.LogText().startsWith("Попытка соединения с:\n" + db.path() + "\n"));
    EXPECT_EQ(stored("ServerName"), "$Personal");
}

TEST_F(ConnectParamsTest, TheBrowseButtonChoosesADatabaseFile)
{
    TfmConnectParams window;
    QStringList asked;
    QString answer = "/data/velmor.fdb";
    window.SetFileChooser([&](const QString &current) {
        asked << current;
        return answer;
    });
    window.ServerName()->setEditText("");
    // The chooser is handed the current path field. Picking a file while the server text is empty
    // switches the server to the local choice.
    window.BrowseButton()->click();
    EXPECT_EQ(asked, QStringList{"/old/path.fdb"});
    EXPECT_EQ(window.DBName()->text(), "/data/velmor.fdb");
    EXPECT_EQ(window.ServerValue(), "$Personal") << "a file of this machine needs no server";

    // An empty answer stands for a cancelled dialog: the field keeps its value, and browsing alone
    // never writes the registry.
    answer.clear(); // cancelled
    window.BrowseButton()->click();
    EXPECT_EQ(window.DBName()->text(), "/data/velmor.fdb");
    EXPECT_EQ(stored("DBName"), "/old/path.fdb") << "nothing is stored before a test";
}

TEST_F(ConnectParamsTest, ClosingWithAnUnsavedEditAsks)
{
    fb::TestDatabase db;
    QStringList questions;
    MsgButton answer = MsgButton::Cancel;
    TfmConnectParams window;
    window.SetQuestion([&](const QString &text) {
        questions << text;
        return answer;
    });
    window.show();
    // close returns false when closeEvent ignores the event, which the steps below rely on. The
    // window is shown again each time because a close that succeeds hides it.
    EXPECT_TRUE(window.close()) << "nothing changed: no question";
    EXPECT_TRUE(questions.isEmpty());

    window.show();
    window.DBName()->setText(db.path());
    EXPECT_FALSE(window.close()) << "cancel keeps the window and the edit";
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first(),
              "Параметры подключения изменены и не сохранены.\r\n"
              "Проверить подключение и сохранить их?");
    EXPECT_EQ(window.DBName()->text(), db.path());

    // Yes tests and stores before closing. It succeeds with the wrong password because the server
    // is set to the local choice, where an embedded engine is used.
    answer = MsgButton::Yes; // test and store, then close
    window.SetLoginPrompt([](QString &name, QString &password) {
        name = "SYSDBA";
        password = "wrong"; // an embedded engine takes any password
        return true;
    });
    window.ServerName()->setEditText("$Personal");
    EXPECT_TRUE(window.close());
    EXPECT_EQ(stored("DBName"), db.path());

    window.show();
    window.DBName()->setText("/elsewhere.fdb");
    // No closes at once; the edit is dropped and the registry keeps the values stored by the Yes
    // step.
    answer = MsgButton::No; // close without storing
    EXPECT_TRUE(window.close());
    EXPECT_EQ(stored("DBName"), db.path());
}

TEST_F(ConnectParamsTest, AFailedTestOnClosingKeepsTheWindow)
{
    TfmConnectParams window;
    window.SetQuestion([](const QString &) { return MsgButton::Yes; });
    // The prompt refuses, so the test run by Yes fails. The window then stays open and nothing is
    // stored.
    window.SetLoginPrompt([](QString &, QString &) { return false; });
    window.show();
    window.DBName()->setText("/elsewhere.fdb");
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.LogText().endsWith("Подключение отменено пользователем."));
    EXPECT_EQ(stored("DBName"), "/old/path.fdb");
}

// An empty server used to be stored as it was; the host then took the connection for one never
// set up and started the setup program again, so the user could never get in.
TEST_F(ConnectParamsTest, AnEmptyServerIsStoredAsPersonal)
{
    fb::TestDatabase db;
    TfmConnectParams window;
    // An empty server box is stored as "$Personal", not as an empty value.
    test(window, "", db.path(), "SYSDBA");
    EXPECT_EQ(stored("ServerName"), "$Personal");
    EXPECT_EQ(stored("DBName"), db.path());
}

TEST_F(ConnectParamsTest, AnotherUserStoresNothingAndDisconnects)
{
    fb::TestDatabase db;
    TfmConnectParams window;
    // A user other than SYSDBA can connect but is turned away: the connection is closed again, the
    // button is re-enabled and the stored values stay.
    test(window, "", db.path(), "IVANOV");
    EXPECT_TRUE(window.LogText().endsWith(
            "Для подключения к БД необходимо использовать имя \"SYSDBA\"."));
    EXPECT_FALSE(window.Connected());
    EXPECT_TRUE(window.ConnectButton()->isEnabled());
    EXPECT_EQ(stored("ServerName"), "old-server");
    EXPECT_EQ(stored("DBName"), "/old/path.fdb");
}

TEST_F(ConnectParamsTest, AFailedTestLogsTheErrorAndStoresNothing)
{
    TfmConnectParams window;
    const QString missing = QDir(m_dir.path()).filePath("missing.fdb");
    // The file does not exist, so the connection fails. The log holds the attempt header, the
    // path, a third line that is not checked and the error text on the fourth line.
    test(window, "$Personal", missing, "SYSDBA");
    const QStringList lines = window.LogText().split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "Попытка соединения с:");
    EXPECT_EQ(lines[1], missing);
    EXPECT_FALSE(lines[3].isEmpty()) << "the error text follows the attempt";
    EXPECT_FALSE(window.Connected());
    EXPECT_TRUE(window.ConnectButton()->isEnabled());
    EXPECT_EQ(stored("ServerName"), "old-server");
    EXPECT_EQ(stored("DBName"), "/old/path.fdb");
}

TEST_F(ConnectParamsTest, AnUnwritableRegistryLeavesBothValues)
{
    fb::TestDatabase db;
    TfmConnectParams window;
    // The key is removed after the window has read it. Storing then fails on the missing key, so
    // neither value is written, and the log names the registry file and the key.
    Registry().DeleteKey(rgVelmKey()); // SetRegValue needs the key
    test(window, "$Personal", db.path(), "SYSDBA");
    const QString file = Registry::FileName(RegRoot::LocalMachine);
    EXPECT_TRUE(window.LogText().endsWith("Параметры подключения не сохранены: в реестре \"" + file
                                          + "\" нет раздела \"" + rgVelmKey()
                                          + "\" (его создаёт установка программы)."))
            << window.LogText().toStdString();
    EXPECT_EQ(stored("ServerName"), "");
    EXPECT_EQ(stored("DBName"), "");
}

} // namespace
