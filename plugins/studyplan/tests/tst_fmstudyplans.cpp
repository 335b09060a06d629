/*
 * Tests the TfmStudyPlans window. Its filter combo boxes reload the curriculum list only after a
 * timer. Unsaved line edits are guarded by a save question answered from the fixture's Answers.
 * The practice panel and the footer follow the current line, and the actions follow the user's
 * rights and the curriculum's state. window() builds the form, routes its questions and both its
 * own and its actions' errors to the fixture's recorders, and shows it.
 */
#include "fmstudyplans.h"
#include "linesmodel.h"
#include "planslistmodel.h"
#include "studyplanfixture.h"

#include <velmlib/windowactions.h>

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

class StudyPlansWindowTest : public StudyPlanFixture
{
protected:
    TfmStudyPlans &window()
    {
        // Each call builds a new form, replacing any earlier one held in m_form.
        m_form = std::make_unique<TfmStudyPlans>(&m_application);
        answerFor(m_form->Plans());
        m_form->ShowError = [this](const QString &message) { Errors << message; };
        m_form->Actions().ShowError = m_form->ShowError;
        m_form->ShowWindow();
        return *m_form;
    }
    void TearDown() override
    {
        // Before the form is destroyed, any question it asks while closing is answered No instead
        // of drawing on Answers.
        if (m_form)
            m_form->Plans().Ask = [](const QString &) { return MsgButton::No; };
        m_form.reset();
        StudyPlanFixture::TearDown();
    }
    void waitForFilter(TfmStudyPlans &w)
    {
        // Waits up to 3000 ms for the filter timer to stop, which means the deferred reload has
        // run.
        QTRY_VERIFY_WITH_TIMEOUT(!w.FilterTimer()->isActive(), 3000);
    }

    std::unique_ptr<TfmStudyPlans> m_form;
    QStringList Errors;
};

TEST_F(StudyPlansWindowTest, TheFilterHidesItsColumnsAndReadsTheListLater)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TfmStudyPlans &w = window();
    EXPECT_EQ(w.PlansGrid()->model()->rowCount(), 2);
    w.YearBox()->setCurrentIndex(w.YearBox()->findData(2025));
    w.SemesterBox()->setCurrentIndex(w.SemesterBox()->findData(2));
    // Read after the pause, not at once.
    EXPECT_TRUE(w.FilterTimer()->isActive());
    EXPECT_EQ(w.PlansGrid()->model()->rowCount(), 2);
    waitForFilter(w);
    EXPECT_EQ(w.PlansGrid()->model()->rowCount(), 1);
    // With year and semester fixed by the filter their columns are hidden. Resetting the year to
    // index 0 shows its column again.
    EXPECT_TRUE(w.PlansGrid()->isColumnHidden(TPlansListModel::colYear));
    EXPECT_TRUE(w.PlansGrid()->isColumnHidden(TPlansListModel::colSemester));
    w.YearBox()->setCurrentIndex(0);
    waitForFilter(w);
    EXPECT_FALSE(w.PlansGrid()->isColumnHidden(TPlansListModel::colYear));
    EXPECT_EQ(w.PlansGrid()->model()->data(w.PlansGrid()->model()->index(0, 0), Qt::ToolTipRole),
              "утверждён");
}

TEST_F(StudyPlansWindowTest, CancelInTheSaveQuestionKeepsFilterAndCurriculum)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TfmStudyPlans &w = window();
    ASSERT_TRUE(w.Plans().SetLineValue(0, "HOURSSELF", 40));
    Answers = {MsgButton::Cancel};
    w.SemesterBox()->setCurrentIndex(w.SemesterBox()->findData(2));
    EXPECT_EQ(Questions.last(), "Хотите сохранить изменения в учебном плане?");
    // Cancel reverts the semester box to its earlier empty entry and stops the timer. Curriculum
    // 1001 and its pending change stay.
    EXPECT_EQ(w.SemesterBox()->currentText(), "");
    EXPECT_FALSE(w.FilterTimer()->isActive());
    EXPECT_EQ(w.Plans().CurrentPlanId().toLongLong(), Plan1);
    EXPECT_TRUE(w.Plans().ChangesPending());
    // Another curriculum chosen in the list: cancelled, the row goes back.
    Answers = {MsgButton::Cancel};
    // Choosing row 1 with Cancel moves the list's current row back to 0.
    w.PlansGrid()->setCurrentIndex(w.PlansGrid()->model()->index(1, TPlansListModel::colTitle));
    EXPECT_EQ(w.Plans().CurrentPlanId().toLongLong(), Plan1);
    EXPECT_EQ(w.PlansGrid()->currentIndex().row(), 0);
    // Yes saves, then the filter applies.
    w.SemesterBox()->setCurrentIndex(w.SemesterBox()->findData(2));
    waitForFilter(w);
    EXPECT_EQ(w.Plans().CurrentPlanId().toLongLong(), Plan2);
    EXPECT_EQ(committedLines(Plan1).first().section(':', 7, 7), "40");
}

TEST_F(StudyPlansWindowTest, APracticeLineShowsItsPanel)
{
    ASSERT_NO_FATAL_FAILURE(start());
    TfmStudyPlans &w = window();
    QTableView *lines = w.LinesGrid();
    // Row 2 is the practice line: the panel shows and HOURSTHEORETICAL is read-only there.
    lines->setCurrentIndex(lines->model()->index(2, TLinesModel::colDiscipline));
    EXPECT_TRUE(w.PracticePanel()->isVisible());
    const QModelIndex theory = lines->model()->index(2, TLinesModel::ColumnOf("HOURSTHEORETICAL"));
    EXPECT_FALSE(lines->model()->flags(theory) & Qt::ItemIsEditable);
    lines->setCurrentIndex(lines->model()->index(0, TLinesModel::colDiscipline));
    EXPECT_FALSE(w.PracticePanel()->isVisible());
    EXPECT_EQ(w.FooterText(TLinesModel::colNumber), "3");
    // 324 is the sum of the three lines' ALLHOURS, 144 + 108 + 72.
    EXPECT_EQ(w.FooterText(TLinesModel::ColumnOf("ALLHOURS")), "324");
    // The type changed in the grid locks and unlocks the hours at once.
    EXPECT_TRUE(lines->model()->setData(lines->model()->index(0, TLinesModel::colType), "П"));
    EXPECT_TRUE(w.PracticePanel()->isVisible());
    // A practice line without hours and weeks stays where it is, in edit.
    lines->setCurrentIndex(lines->model()->index(1, TLinesModel::colDiscipline));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors.front(), "Для практики необходимо ввести количество часов и недель.");
    QTRY_COMPARE(lines->currentIndex().row(), 0);
    EXPECT_TRUE(w.Plans().Editing());
}

TEST_F(StudyPlansWindowTest, TheCommandsFollowRightsAndState)
{
    // PETROV has only the view and confirm rights. Delete stays enabled, but running it without
    // the edit right asks nothing and keeps all three lines.
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "StudyPlanView=1\r\nStudyPlanConfirm=1"));
    TfmStudyPlans &w = window();
    w.Actions().Update();
    EXPECT_FALSE(w.Action("actStudyPlansNewPlan")->isEnabled());
    EXPECT_FALSE(w.Action("actStudyPlansCopyPlan")->isEnabled());
    EXPECT_TRUE(w.Action("actStudyPlansConfirmPlan")->isEnabled());
    EXPECT_FALSE(w.Action("actStudyPlansDeliverPlan")->isEnabled());
    EXPECT_FALSE(w.Action("actStudyPlansImport")->isEnabled());
    EXPECT_FALSE(w.Action("actStudyPlansExport")->isEnabled());
    EXPECT_FALSE(w.Action("actStudyPlansMoveUp")->isEnabled());
    EXPECT_TRUE(w.Action("actStudyPlansDeleteDiscipline")->isEnabled());
    // Deleting lines without the right: nothing asked, nothing changed.
    w.Actions().Run("actStudyPlansDeleteDiscipline");
    EXPECT_TRUE(Questions.isEmpty());
    EXPECT_EQ(w.Plans().LineCount(), 3);
    // The confirmed curriculum cannot be confirmed again.
    w.PlansGrid()->setCurrentIndex(w.PlansGrid()->model()->index(1, TPlansListModel::colTitle));
    w.Actions().Update();
    EXPECT_FALSE(w.Action("actStudyPlansConfirmPlan")->isEnabled());
}
