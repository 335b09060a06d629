/*
 * Drives the mark-book card window and its plug-in on the fixture's host. open() builds
 * TfmMarkBook on the fixture's application and replaces the card's dialog callbacks with
 * recorders: questions go to Questions, errors and notices go to Errors, and answers come from the
 * Answers queue. Each test first sets up the plan with plan() and start() (and a selection with
 * mark()), then opens the window or runs the plug-in and checks titles, actions and what reached
 * STUDENTS.
 */
#include "markbookfixture.h"

#include "fmmarkbook.h"
#include "frmarkbooktrad.h"
#include "markbookplugin.h"
#include "markbooktrad.h"

#include <velmlib/windowactions.h>
#include <velmtypelib/ilxparams.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

// The card window on the real host, its questions answered by the fixture.
class FmMarkBookTest : public MarkBookFixture
{
protected:
    void open()
    {
        m_form = std::make_unique<TfmMarkBook>(&m_application);
        TMarkBook &card = m_form->Card();
        // Offering Cancel appends " [cancel]" to the recorded text, so a test can tell which kind
        // of question came; answers are taken from the front of Answers, and DefaultAnswer is used
        // once it is empty.
        card.Ask = [this](const QString &text, bool withCancel) {
            Questions << text + (withCancel ? QStringLiteral(" [cancel]") : QString());
            if (Answers.empty())
                return DefaultAnswer;
            const MsgButton button = Answers.front();
            Answers.pop_front();
            return button;
        };
        card.Confirm = [this](const QString &text) {
            Questions << text;
            return true;
        };
        card.ShowError = [this](const QString &message) { Errors << message; };
        // Notices land in Errors through the same recorder.
        card.Inform = card.ShowError;
        m_form->ShowCard();
    }
    void TearDown() override
    {
        // The form, made on &m_application, is destroyed before the fixture's own teardown.
        m_form.reset();
        MarkBookFixture::TearDown();
    }

    std::unique_ptr<TfmMarkBook> m_form;
};

TEST_F(FmMarkBookTest, TheRegisterMovingAsksYesOrNoOnlyAndNoDropsTheChanges)
{
    plan(101, 1, {"1:Н:э"});
    ASSERT_NO_FATAL_FAILURE(start());
    open();
    EXPECT_EQ(m_form->TitleLabel()->text(), "Андреев");
    EXPECT_EQ(m_form->TradPage()->PlanCombo()->currentText(), "1 семестр 2020/21 уч. года");
    EXPECT_EQ(m_form->TradPage()->Grid()->model()->rowCount(), 1);

    m_form->Pages()->setCurrentIndex(TMarkBook::pgNote);
    m_form->NoteEdit()->setPlainText("заметка");
    EXPECT_TRUE(m_form->Action("actMarkBookPost")->isEnabled());
    EXPECT_FALSE(m_form->Action("actMarkBookPrint")->isEnabled()) << "not while changes wait";

    // Answering No moves to the next student without saving: the note typed for student 101 leaves
    // EDUNOTE null.
    Answers = {MsgButton::No};
    moveTo(1);
    EXPECT_EQ(Questions, QStringList{"Хотите сохранить изменения в учебной карточке?"});
    EXPECT_EQ(m_form->TitleLabel()->text(), "Борисов");
    EXPECT_FALSE(m_form->Card().Modified());
    EXPECT_TRUE(scalar("select EDUNOTE from STUDENTS where STUDENTID = 101").isNull());

    // Closing asks with Cancel, which keeps the window and the changes.
    m_form->NoteEdit()->setPlainText("вторая");
    // Cancel makes close() return false and keeps the unsaved note; the next close, answered Yes,
    // writes it to student 102, the student shown after the move.
    Answers = {MsgButton::Cancel};
    EXPECT_FALSE(m_form->close());
    EXPECT_TRUE(m_form->isVisible());
    EXPECT_TRUE(m_form->Card().Modified());
    EXPECT_TRUE(Questions.last().endsWith("[cancel]"));
    Answers = {MsgButton::Yes};
    EXPECT_TRUE(m_form->close());
    EXPECT_EQ(scalar("select EDUNOTE from STUDENTS where STUDENTID = 102").toString(), "вторая");
}

TEST_F(FmMarkBookTest, SeveralSelectedShowTheCountAndOnlyHoursCanBeTyped)
{
    plan(101, 1, {"1:Н:э"});
    ASSERT_NO_FATAL_FAILURE(start());
    // Two rows are marked before opening, so the card shows a count instead of a name and only
    // column 4 of the grid is editable.
    mark({0, 1});
    open();
    EXPECT_EQ(m_form->TitleLabel()->text(), "Выделено: 2");
    QAbstractItemModel *model = m_form->TradPage()->Grid()->model();
    EXPECT_FALSE(model->flags(model->index(0, 1)).testFlag(Qt::ItemIsEditable));
    EXPECT_TRUE(model->flags(model->index(0, 4)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(m_form->Action("actMarkBookAddPlan")->isEnabled());
    EXPECT_TRUE(m_form->Action("actMarkBookDeletePlan")->isEnabled());
    // The wizard serves a selection too ("Выделенных").
    EXPECT_TRUE(m_form->Action("actMarkBookAddTestList")->isEnabled());
}

} // namespace

namespace {

TEST_F(FmMarkBookTest, ThePlugInsActions)
{
    plan(101, 1, {"1:Н:э"});
    ASSERT_NO_FATAL_FAILURE(start());
    TMarkBookPlugin plugin;
    plugin.Init(&m_application);
    // Each run builds a fresh parameter object holding the given Action and returns Execute's
    // result as a bool.
    const auto run = [&](const QString &action) {
        const std::unique_ptr<ILxParams> params = CoLxParams::Create();
        params->SetValue(QStringLiteral("Action"), action);
        return plugin.Execute(params.get()).toBool();
    };
    EXPECT_FALSE(run("Update")) << "no window yet";
    EXPECT_TRUE(run("view"));
    ASSERT_NE(plugin.Window(), nullptr);
    EXPECT_TRUE(plugin.Window()->isVisible());
    EXPECT_EQ(plugin.Window()->Card().Title(), "Андреев");
    moveTo(1);
    EXPECT_TRUE(run("UPDATE"));
    EXPECT_EQ(plugin.Window()->Card().Title(), "Борисов");
    EXPECT_FALSE(run("Print"));
    // BeforeApplClose() returns true and leaves the window hidden.
    EXPECT_TRUE(plugin.BeforeApplClose());
    EXPECT_FALSE(plugin.Window()->isVisible());
}

} // namespace
