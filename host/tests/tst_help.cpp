#include <lxlib/lxhelp.h>
#include <lxlib/lxhelpviewer.h>
#include <lxlib/lxnls.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The help collections built beside the programs.
class HelpTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_language = qgetenv("LANGUAGE");
        LxHelp::SetHelpFile(QStringLiteral(VELMOR_BIN_DIR "/velmor.qhc"));
        LxHelp::InstallHelpKey();
        LxHelp::SetWarningBox([this](QWidget *, const QString &title, const QString &text) {
            m_warnings << title + u'|' + text;
        });
    }
    void TearDown() override
    {
        LxHelp::SetWarningBox({});
        qputenv("LANGUAGE", m_language);
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("LxHelpViewer"))
                window->close();
        }
    }

    static LxHelpViewer *viewer()
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *v = qobject_cast<LxHelpViewer *>(window); v && v->isVisible())
                return v;
        }
        return nullptr;
    }

    // A window with a help context and an edit of its own; F1 is pressed in the edit.
    static void pressF1In(QWidget *window)
    {
        auto *edit = new QLineEdit(window);
        auto *layout = new QVBoxLayout(window);
        layout->addWidget(edit);
        window->show();
        window->activateWindow();
        edit->setFocus();
        QApplication::processEvents();
        QTest::keyClick(edit, Qt::Key_F1);
    }

    QByteArray m_language;
    QStringList m_warnings;
};

TEST_F(HelpTest, F1OpensThePageOfTheWindowsContextInTheLanguage)
{
    struct Case
    {
        const char *language;
        int context;
        const char *title;
    };
    const Case cases[] = {
            {"ru", 2000, "Список студентов"},
            {"ru", 2100, "Личная карточка"},
            {"ua", 2010, "Панель фільтра"},
            {"en", 2020, "Choosing the list's columns"},
            {"en", 2100, "Personal record"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.context));
        LxSelectLanguage(QString::fromLatin1(c.language));
        QWidget window;
        window.setProperty("HelpContext", c.context);
        pressF1In(&window);
        LxHelpViewer *shown = viewer();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Url().fileName(), QString::number(c.context) + QStringLiteral(".html"));
        EXPECT_EQ(shown->PageTitle(), QString::fromUtf8(c.title));
    }
    EXPECT_TRUE(m_warnings.isEmpty()) << m_warnings.join(u'\n').toStdString();
}

TEST_F(HelpTest, ContentsAndUnknownContextsOpenTheFirstPage)
{
    LxSelectLanguage(QStringLiteral("en"));
    ASSERT_TRUE(LxHelp::ShowContents());
    ASSERT_NE(viewer(), nullptr);
    EXPECT_EQ(viewer()->Url().fileName(), QStringLiteral("index.html"));
    EXPECT_EQ(viewer()->PageTitle(), QStringLiteral("Velmor help"));
    ASSERT_TRUE(LxHelp::ShowContext(9999));
    EXPECT_EQ(viewer()->Url().fileName(), QStringLiteral("index.html"));
}

TEST_F(HelpTest, AMissingCollectionWarnsAndOpensNothing)
{
    LxHelp::SetHelpFile(QStringLiteral(VELMOR_BIN_DIR "/no-such-help.qhc"));
    QWidget window;
    window.setProperty("HelpContext", 2000);
    pressF1In(&window);
    EXPECT_EQ(viewer(), nullptr);
    ASSERT_EQ(m_warnings.size(), 1);
    EXPECT_TRUE(m_warnings.first().startsWith(QStringLiteral("Warning!|Unable to view HTML help")))
            << m_warnings.first().toStdString();
}

} // namespace
