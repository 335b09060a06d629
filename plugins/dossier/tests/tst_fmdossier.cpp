/*
 * Drives the dossier card window, TfmDossier, over the fixture's database in two ways: built
 * directly by the test, and opened by the host through the registered plug-in's Execute. The
 * window tests check the title and status for one student, several students and a new student.
 * They also check the save question on close with each answer, that only a visible card follows
 * the register's current row, and that a missing or broken pers.xml layout is reported while the
 * card still opens. The plug-in test runs the View, Add and Print actions, then the host's close
 * and disconnect sequence.
 */
#include "dossierfixture.h"
#include "fmdossier.h"
#include "fprops.h"

#include <lxlib/lxlog.h>
#include <velmcom/comserver.h>
#include <velmlib/windowactions.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmplugin.h>
#include <velmtypelib/ivelmpluginitem.h>
#include <velmtypelib/ivelmplugins.h>

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// The card window made by the test, its questions answered like the card's.
class DossierWindowTest : public DossierFixture
{
protected:
    // The window is destroyed before the fixture's teardown, since it was built on the fixture's
    // application object.
    void TearDown() override
    {
        m_window_.reset();
        DossierFixture::TearDown();
    }

    // Builds the window on first use and routes its confirmations and error messages to the
    // fixture card's handlers, so the answers a test puts in Answers reach the window's questions.
    // Later calls return the same window until m_window_ is reset.
    TfmDossier &window()
    {
        if (!m_window_) {
            m_window_ = std::make_unique<TfmDossier>(&m_application);
            TDossier &card = m_window_->Card();
            card.Confirm = m_card->Confirm;
            card.ConfirmWithCancel = m_card->ConfirmWithCancel;
            card.ShowError = m_card->ShowError;
            m_window_->Actions().ShowError = m_card->ShowError;
        }
        return *m_window_;
    }
    // Reads the first label found in the status bar, which holds the selection count.
    QString status() { return window().statusBar()->findChild<QLabel *>()->text(); }

    std::unique_ptr<TfmDossier> m_window_;
};

TEST_F(DossierWindowTest, TheWindowShowsTheModeInItsCaptionAndStatus)
{
    ASSERT_NO_FATAL_FAILURE(start());
    window().ShowCard(true);
    ASSERT_TRUE(window().isVisible());
    EXPECT_TRUE(window().LayoutProblems().isEmpty()) << window().LayoutProblems().join("\n").toStdString();
    EXPECT_TRUE(window().Props()->Built());
    // With one student selected, the card shows the single-card title and one selected, has
    // nothing to post yet, and allows photo editing.
    EXPECT_EQ(window().windowTitle(), "Личная карточка");
    EXPECT_EQ(status(), "Выделено: 1");
    EXPECT_FALSE(window().Action("actDossierPost")->isEnabled());
    EXPECT_TRUE(window().Action("actDossierInsert")->isEnabled());
    EXPECT_TRUE(window().Action("actDossierPhotoEdit")->isEnabled());

    // Marking three rows switches the card to editing several students at once, where the photo
    // cannot be edited.
    mark({0, 1, 2});
    window().ShowCard(true);
    EXPECT_EQ(window().windowTitle(), "Редактирование нескольких");
    EXPECT_EQ(status(), "Выделено: 3");
    EXPECT_FALSE(window().Action("actDossierPhotoEdit")->isEnabled());

    window().NewStudent();
    EXPECT_EQ(window().windowTitle(), "Новый студент");
}

TEST_F(DossierWindowTest, ClosingAsksAboutUnsavedChanges)
{
    struct Case
    {
        const char *name;
        MsgButton answer;
        bool closed;
        const char *stored;
    };
    // Each case starts from GROUPNUM '21' on student 101, types '61' and closes. Only Yes stores
    // '61', and only Cancel keeps the window visible.
    const Case cases[] = {
            {"yes saves and closes", MsgButton::Yes, true, "61"},
            {"no drops and closes", MsgButton::No, true, "21"},
            {"cancel keeps the window", MsgButton::Cancel, false, "21"},
    };
    ASSERT_NO_FATAL_FAILURE(start());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset in the database so that each case starts from the same stored value, whatever the
        // previous case saved.
        sql("update STUDENTS set GROUPNUM = '21'");
        window().ShowCard(true);
        window().Card().SetValue("GROUPNUM", "61");
        EXPECT_TRUE(window().Action("actDossierPost")->isEnabled());
        Questions.clear();
        Answers = {c.answer};
        window().close();
        EXPECT_EQ(Questions, QStringList{"Сохранить изменения в личной карточке?"});
        EXPECT_EQ(!window().isVisible(), c.closed);
        EXPECT_EQ(scalar("select GROUPNUM from STUDENTS where STUDENTID = 101").toString(), c.stored);
        // Drops what the Cancel case left typed, so the next case's ShowCard starts without
        // pending changes.
        window().Card().Cancel();
    }
}

TEST_F(DossierWindowTest, TheVisibleCardFollowsTheRegisterAndTheHiddenOneDoesNot)
{
    ASSERT_NO_FATAL_FAILURE(start());
    window().ShowCard(true);
    // Register rows 0, 1 and 2 hold students 101, 102 and 103. The hidden card stays on 102 after
    // the move to row 2 and catches up only when it is shown again.
    moveTo(1);
    EXPECT_EQ(window().Card().StudentId().toLongLong(), 102);
    window().hide();
    moveTo(2);
    EXPECT_EQ(window().Card().StudentId().toLongLong(), 102);
    window().ShowCard(false);
    EXPECT_EQ(window().Card().StudentId().toLongLong(), 103);
}

TEST_F(DossierWindowTest, ABrokenLayoutIsReportedByNameAndTheCardStillOpens)
{
    struct Case
    {
        const char *name;
        QByteArray content; // empty: no file
        const char *expected;
    };
    // Empty content means the file is deleted, so the layout is absent. The other two cases write
    // a truncated document and one naming an unknown field, and each expected text must appear
    // among the reported problems.
    const Case cases[] = {
            {"missing", {}, "pers.xml не найден"},
            {"not well-formed", "<Dossier><Sections><Section Label=\"А\">", "pers.xml"},
            {"unknown field",
             "<Dossier><Sections><Section Label=\"Личные\" ID=\"P\"><Field Name=\"NOSUCH\"/>"
             "<Field Name=\"FIO\" Label=\"ФИО\"/></Section></Sections></Dossier>",
             "NOSUCH"},
    };
    ASSERT_NO_FATAL_FAILURE(start());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_options.filePath("pers.xml");
        QFile::remove(path);
        if (!c.content.isEmpty()) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        // A fresh window is built for each case so that the layout file is read again.
        m_window_.reset();
        window().ShowCard(true);
        ASSERT_FALSE(window().LayoutProblems().isEmpty());
        EXPECT_TRUE(window().LayoutProblems().join("\n").contains(c.expected))
                << window().LayoutProblems().join("\n").toStdString();
        EXPECT_TRUE(window().isVisible());
        EXPECT_EQ(window().Card().StudentId().toLongLong(), 101);
    }
}

// The plug-in library as the host loads it.
class DossierPluginTest : public DossierFixture
{
protected:
    void SetUp() override
    {
        DossierFixture::SetUp();
        // Registers the plug-in library named by VELMOR_DOSSIER_PLUGIN before each test, so the
        // host's plug-in list can reach it.
        RegisterServer(VELMOR_DOSSIER_PLUGIN);
    }
    // Runs a host action on the plug-in item by passing a parameter set whose Action value names
    // it, and returns what Execute returns.
    QVariant execute(const QString &action)
    {
        const std::unique_ptr<ILxParams> params = CoLxParams::Create();
        params->SetValue("Action", action);
        return m_item->Execute(params.get());
    }
    // Finds the card among the top-level widgets by object name, since the plug-in creates it
    // without handing it to the test. Returns null when none exists.
    QMainWindow *card()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->objectName() == "TfmDossier")
                return qobject_cast<QMainWindow *>(widget);
        return nullptr;
    }

    IVelmPluginItem *m_item = nullptr;
};

TEST_F(DossierPluginTest, TheHostRunsTheCardThroughThePlugin)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NE(m_application.Plugins(), nullptr);
    m_item = m_application.Plugins()->Item("Dossier");
    ASSERT_NE(m_item, nullptr);
    m_item->SetConnect(true);
    ASSERT_TRUE(m_item->Connect());

    EXPECT_EQ(execute("View"), QVariant(true));
    QMainWindow *window = card();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Личная карточка");

    EXPECT_EQ(execute("Add"), QVariant(true));
    EXPECT_EQ(window->windowTitle(), "Новый студент");
    // Print returns false here, unlike View and Add.
    EXPECT_EQ(execute("Print"), QVariant(false));

    // Nothing typed: the card closes without a question and the host may close.
    EXPECT_TRUE(m_item->Plugin()->BeforeApplClose());
    EXPECT_FALSE(window->isVisible());
    // Disconnecting destroys the card window, and the log must show exactly one destroy message
    // for the plug-in.
    m_item->SetConnect(false);
    EXPECT_EQ(card(), nullptr);
    EXPECT_EQ(m_log.Lines("Start Dossier destroying.").size(), 1);
    EXPECT_FALSE(m_log.Lines("On Dossier addref. RefCount = 1").isEmpty());
}

} // namespace
