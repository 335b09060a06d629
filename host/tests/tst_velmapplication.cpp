/*
 * Tests the application object, in two parts. LoadSettings decides between the user's settings
 * file and the defaults through injected hooks for the Ctrl key, the question and the information,
 * so no dialog is shown. The fixture tests run a personal installation through its life cycle: a
 * single login, Prepare building the main window and colour settings, closing the window ending
 * the message loop, Unprepare writing the settings back to the user's record, and destruction
 * removing the temporary directory and clearing DM. The last test restarts the application to
 * check that Cyrillic colour settings come back unchanged.
 */
#include "velmapplication.h"

#include "colorsettings.h"
#include "fmstudentlist.h"
#include "hostfixture.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/windows1251xml.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/colorgridutils.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A failed ASSERT here returns from this helper only, not from the calling test; the file is
// closed when it goes out of scope.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// The Who element tells which file was loaded: "user", "defaults" or whatever the test puts there.
QByteArray settingsWith(const char *value)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Props><Who>") + value
           + "</Who></Props>";
}

// One row of the LoadSettings table: loaded is the expected Who text, questions and informations
// the expected calls of the ask and inform hooks.
struct SettingsCase
{
    const char *name;
    QByteArray userFile; // empty: no file
    bool ctrlHeld;
    bool answer;
    const char *loaded;
    int questions;
    int informations;
};

TEST(LoadSettings, FallsBackToTheDefaultsWhenAskedOrWhenTheFileIsUnusable)
{
    // Holding Ctrl asks once and loads the defaults only on yes; a missing or unreadable user file
    // informs once and loads the defaults without asking.
    const SettingsCase cases[] = {
            {"the user's file", settingsWith("user"), false, false, "user", 0, 0},
            {"Ctrl held, yes", settingsWith("user"), true, true, "defaults", 1, 0},
            {"Ctrl held, no", settingsWith("user"), true, false, "user", 1, 0},
            {"missing file", {}, false, false, "defaults", 0, 1},
            {"broken file", "<Props><Who>user</Props>", false, false, "defaults", 0, 1},
            {"not XML at all", "\x01\x02 binary", false, false, "defaults", 0, 1},
    };
    for (const SettingsCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        const QString defaults = QDir(temp.path()).filePath("DefaultSettings.xml");
        writeFile(defaults, settingsWith("defaults"));
        // An empty userFile means no user file is written, which gives the missing case.
        if (!c.userFile.isEmpty())
            writeFile(TVelmApplication::SettingsFileName(temp.path()), c.userFile);
        int questions = 0;
        int informations = 0;
        TVelmApplication::SettingsHooks hooks;
        hooks.ctrlHeld = [&] { return c.ctrlHeld; };
        hooks.ask = [&](const QString &question) {
            EXPECT_EQ(question, "Хотите использовать настройки по умолчанию?");
            ++questions;
            return c.answer;
        };
        hooks.inform = [&](const QString &message) {
            EXPECT_TRUE(message.startsWith("Файл настроек отсутствует или повреждён."));
            ++informations;
        };
        // Starts each case from the application's empty document, so Who can only come from a file
        // that was loaded.
        QDomDocument settings = TVelmApplication::EmptySettings();
        TVelmApplication::LoadSettings(settings, temp.path(), defaults, hooks);
        EXPECT_EQ(settings.documentElement().firstChildElement("Who").text(), c.loaded);
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(informations, c.informations);
    }
}

// With the defaults file absent too, the error has to name that path, and the user's broken file
// stays byte for byte.
TEST(LoadSettings, MissingDefaultsRaiseAndKeepTheUsersFile)
{
    QTemporaryDir temp;
    const QByteArray broken = "<Props>";
    writeFile(TVelmApplication::SettingsFileName(temp.path()), broken);
    TVelmApplication::SettingsHooks hooks;
    // ask is left unset: with Ctrl not held no question should be asked.
    hooks.ctrlHeld = [] { return false; };
    hooks.inform = [](const QString &) {};
    QDomDocument settings;
    try {
        TVelmApplication::LoadSettings(settings, temp.path(), temp.filePath("none.xml"), hooks);
        FAIL() << "no error";
    } catch (const LxError &error) {
        EXPECT_TRUE(error.message().contains(temp.filePath("none.xml")));
    }
    QFile kept(TVelmApplication::SettingsFileName(temp.path()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), broken);
}

// An installation in personal mode: a database with the schema and the SYSDBA user, an options
// directory with the default settings and colours, and the log in a file of its own.
class ApplicationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_registry.SetPersonalInstallation(m_db.path(), m_options.path());
        m_db.run("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, PASSWD) "
                 "values (1, 'SYSDBA', 'U', 'bWFzdGVya2V5')"); // Base64 of "masterkey"
        // The Who value "defaults" is what LifeCycle's Prepare loads, since there is no user file
        // yet.
        writeFile(m_options.filePath("DefaultSettings.xml"), settingsWith("defaults"));
        QFile::copy(VELMOR_SOURCE_DIR "/installation/options/fields.xml",
                    m_options.filePath("fields.xml"));
        // A shared colour file with one grid named Shared, which LifeCycle checks after Prepare.
        writeFile(m_options.filePath("ColorSettings.xml"),
                  "<?xml version=\"1.0\"?><Grids><Grid Name=\"Shared\"/></Grids>");
        // The log goes to its own file, at INFO level so the phase lines checked later are
        // written; TearDown restores the level and the log file name.
        SetLogFileName(m_options.filePath("velmor.log"));
        m_debugLevel = DebugLevel;
        DebugLevel = elInfo;
    }

    void TearDown() override
    {
        DebugLevel = m_debugLevel;
        SetLogFileName(QString());
    }

    // An unreadable or absent log gives an empty string.
    QString log() const
    {
        QFile file(m_options.filePath("velmor.log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    TestRegistry m_registry;
    SchemaDatabase m_db;
    QTemporaryDir m_options;
    int m_debugLevel = 0;
};

TEST_F(ApplicationTest, ASecondLoginReturnsFalseAndChangesNothing)
{
    TVelmApplication application;
    EXPECT_FALSE(application.LoggedIn());
    ASSERT_TRUE(application.Login("SYSDBA", "masterkey", false));
    EXPECT_TRUE(application.LoggedIn());
    const qint64 journal = DM->JournalID();
    // A second Login, for the same or another user, returns false and keeps the user name and
    // journal id.
    EXPECT_FALSE(application.Login("SYSDBA", "masterkey", false));
    EXPECT_FALSE(application.Login("OTHER", "x", false));
    EXPECT_TRUE(application.LoggedIn());
    EXPECT_EQ(DM->UserName(), "SYSDBA");
    EXPECT_EQ(DM->JournalID(), journal);
}

TEST_F(ApplicationTest, LifeCycleFromCreationToDestruction)
{
    QString tempDir;
    {
        TVelmApplication application;
        // The temporary directory exists from construction on, is prefixed "velm" and is the one
        // the data module reports.
        tempDir = application.TempDir();
        EXPECT_TRUE(QFileInfo(tempDir).isDir());
        EXPECT_TRUE(QDir(tempDir).dirName().startsWith("velm"));
        EXPECT_EQ(application.Settings().documentElement().tagName(), "Props");
        EXPECT_EQ(DM->TempDir(), tempDir);

        ASSERT_TRUE(application.Login("SYSDBA", "masterkey", false));
        TVelmApplication::SettingsHooks hooks;
        hooks.ctrlHeld = [] { return false; };
        hooks.inform = [](const QString &) {}; // no Velmor5.xml yet: the defaults are used
        application.SetSettingsHooks(hooks);
        application.Prepare();
        EXPECT_TRUE(application.Prepared());
        ASSERT_NE(application.MainWindow(), nullptr);
        EXPECT_TRUE(application.MainWindow()->windowTitle().endsWith("[SYSDBA]"));
        EXPECT_NE(application.MainWindow()->Action("actStudentListExit"), nullptr);
        // The shared colours come from ColorSettings.xml; the user's own colours start as an empty
        // Grids document.
        EXPECT_EQ(XmlColorSettings.documentElement().firstChildElement().attribute("Name"),
                  "Shared");
        EXPECT_EQ(XmlUserColorSettings.documentElement().tagName(), "Grids");

        // Closing the main window ends the message loop.
        application.MainWindow()->show();
        application.MainWindow()->close();
        // A guard that outlives the loop would end some later test's loop.
        QTimer guard;
        // If the loop is still running after five seconds, the guard ends it with 1, so a hang
        // fails the test instead of blocking it.
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(5000);
        EXPECT_EQ(QCoreApplication::exec(), 0) << "closing the window did not end the loop";
        EXPECT_FALSE(application.MainWindow()->isVisible());

        // What the window settings hold at the end goes back into the user's record.
        application.Settings().documentElement().firstChildElement("Who").firstChild().setNodeValue(
                "changed");
        application.Unprepare();
        EXPECT_FALSE(application.Prepared());
        EXPECT_EQ(application.MainWindow(), nullptr);
        application.Unprepare(); // no effect a second time
    }
    // Destroying the application removes its temporary directory and sets DM back to null.
    EXPECT_FALSE(QFileInfo::exists(tempDir));
    EXPECT_EQ(DM, nullptr);

    // Read through a new transaction, after the application is gone.
    fb::Transaction transaction(m_db.database());
    const QByteArray stored = fb::Query::scalar(transaction,
                                                "select SETTINGS from SEC_USERSGROUPS "
                                                "where UGID = 1")
                                      .toByteArray();
    EXPECT_TRUE(stored.contains("<Who>changed</Who>")) << stored.constData();

    const QString lines = log();
    // Every phase from initializing to destroying must appear in the log.
    for (const char *line : {"Start application initializing",
                             "Start datamodule initializing",
                             "End datamodule initializing",
                             "End application initializing",
                             "Start application preparing",
                             "End application preparing",
                             "Start application unpreparing",
                             "End application unpreparing",
                             "Start application destroying"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
    // The last line must be an INFO line that reports RefCount=0, with or without a carriage
    // return.
    EXPECT_TRUE(lines.contains(
            QRegularExpression("\\[INFO\\][^\n]*End application destroying\\. RefCount=0\r?\n")));
}

// The user's colours were stored as UTF-8 under the windows-1251 declaration they were read
// with, so every Cyrillic name came back garbled at the next start.
TEST_F(ApplicationTest, CyrillicColourSettingsSurviveASaveAndTheNextStart)
{
    // The stored colours start empty, under the same windows-1251 declaration they are read with.
    m_db.run("update SEC_USERSGROUPS set COLORSETTINGS = "
             "'<?xml version=\"1.0\" encoding=\"windows-1251\"?><Grids/>' where UGID = 1");
    const QString name = QStringLiteral("Студенты, ёлка");
    TVelmApplication::SettingsHooks hooks;
    hooks.ctrlHeld = [] { return false; };
    hooks.inform = [](const QString &) {};
    // The first start adds a grid whose Cyrillic name is both an attribute and a text node and
    // saves it; the second start reads both back.
    for (int start = 0; start < 2; ++start) {
        TVelmApplication application;
        ASSERT_TRUE(application.Login("SYSDBA", "masterkey", false));
        application.SetSettingsHooks(hooks);
        application.Prepare();
        QDomElement grids = XmlUserColorSettings.documentElement();
        if (start == 0) {
            QDomElement grid = XmlUserColorSettings.createElement("Grid");
            grid.setAttribute("Name", name);
            grid.appendChild(XmlUserColorSettings.createTextNode(name));
            grids.appendChild(grid);
            application.SaveUserColorSettings();
        } else {
            const QDomElement grid = grids.firstChildElement("Grid");
            EXPECT_EQ(grid.attribute("Name"), name);
            EXPECT_EQ(grid.text(), name);
        }
        // Unprepare runs at the end of each start before the application is destroyed.
        application.Unprepare();
    }
}

} // namespace
