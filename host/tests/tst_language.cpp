/*
 * Starts the register window in each language the registry can name, and checks that its title,
 * menu titles and an action's text come out in that language. The fixture builds a personal
 * installation: a database with one user and one student, and an options folder holding copies of
 * the field, settings and menu files. start() turns error boxes into test failures and makes the
 * login dialog refuse. A login that fails therefore returns null instead of waiting for input.
 */
#include "fmstudentlist.h"
#include "hostfixture.h"
#include "velmapplication.h"

#include <lxlib/lxapplication.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The register window started in the language the registry names (the catalogues beside the
// test programs, the built menu definition in the options folder).
class LanguageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_language = qgetenv("LANGUAGE");
        // The registry points the installation at this test's own database and options folder,
        // which the copies below fill.
        m_registry.SetPersonalInstallation(m_db.path(), m_options.path());
        for (const char *file : {"fields.xml", "DefaultSettings.xml", "ColorSettings.xml"})
            ASSERT_TRUE(
                    QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/") + file,
                                m_options.filePath(file)));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VELMOR_BIN_DIR "/../options/userinterface.cml"),
                                m_options.filePath("userinterface.cml")));
        m_db.run("insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, PASSWD) values "
                 "(1, 'SYSDBA', 'U', 'bWFzdGVya2V5')"); // Base64 of "masterkey"
        m_db.run("insert into STUDENTS (STUDENTID, FIO, GROUPNUM, COURSE, OWNER) values "
                 "(101, 'Иванов Иван Иванович', '21', 2, 'SYSDBA')");
    }
    void TearDown() override { qputenv("LANGUAGE", m_language); }

    TfmStudentList *start(TVelmApplication &application)
    {
        // Any error box raised during start-up becomes a test failure carrying its message.
        TDM::SetErrorBox([](const QString &message) { ADD_FAILURE() << message.toStdString(); });
        TDM::SetLoginDialog([](QString &, QString &) { return false; });
        // Passing false here, together with the refusing dialog, means a failed login ends the
        // start with null.
        if (!application.Login("SYSDBA", "masterkey", false))
            return nullptr;
        application.SetSettingsHooks(QuietSettingsHooks());
        application.Prepare();
        return application.MainWindow();
    }

    static QStringList menuTitles(TfmStudentList *window)
    {
        QStringList titles;
        for (QAction *menu : window->menuBar()->actions())
            titles << menu->text().remove(u'&');
        return titles;
    }

    static QString actionText(TfmStudentList *window, const char *name)
    {
        auto *action = window->findChild<QAction *>(QLatin1String(name));
        // A missing action yields a placeholder holding its name, so the failed comparison says
        // which action was not found.
        return action ? action->text().remove(u'&') : QStringLiteral("<no %1>").arg(name);
    }

    QByteArray m_language;
    TestRegistry m_registry;
    SchemaDatabase m_db;
    QTemporaryDir m_options;
};

TEST_F(LanguageTest, TheRegisterWindowSpeaksTheLanguageOfTheRegistry)
{
    struct Case
    {
        const char *language; // the registry's value
        const char *qtLanguage;
        const char *title;
        const char *studentMenu;
        const char *helpMenu;
        const char *archiveAction;
    };
    const Case cases[] = {
            {"en", "en", "Student list", "Student", "Help", "Archive"},
            {"ua", "uk", "Список студентів", "Студент", "Довідка", "Архів"},
            {"ru", "ru", "Список студентов", "Студент", "Справка", "Архив"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        // The registry value selects the language. For ua, the interface language reported is uk.
        m_registry.Set("Language", c.language);
        LxSelectLanguage(m_registry.Get("Language"));
        EXPECT_EQ(LxApplication::InterfaceLanguage(), QLatin1String(c.qtLanguage));

        // A fresh application for each case builds its window after the language has been
        // selected.
        TVelmApplication application;
        TfmStudentList *window = start(application);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->windowTitle().startsWith(QString::fromUtf8(c.title)))
                << window->windowTitle().toStdString();
        const QStringList menus = menuTitles(window);
        EXPECT_TRUE(menus.contains(QString::fromUtf8(c.studentMenu)))
                << menus.join(u',').toStdString();
        // The help menu is expected to be the last one on the menu bar.
        EXPECT_EQ(menus.last(), QString::fromUtf8(c.helpMenu)) << menus.join(u',').toStdString();
        EXPECT_EQ(actionText(window, "actStudentListArch"), QString::fromUtf8(c.archiveAction));
    }
}

} // namespace
