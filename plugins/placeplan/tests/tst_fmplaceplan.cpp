/*
 * Drives the plans window on the real host. Each test starts with three rows of 2025, chooses
 * years through the year box and checks the grid, the footer sums, which commands are enabled, the
 * questions asked and the committed rows. window() builds the window only on first use, after
 * start, so each test can set up users and data first. The window's plan then gets the fixture's
 * answers, and every error goes into Errors.
 */
#include "fmplaceplan.h"
#include "placeplanfixture.h"
#include "placeplanmodel.h"

#include <velmcom/comserver.h>
#include <velmlib/windowactions.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmpluginitem.h>
#include <velmtypelib/ivelmplugins.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The plans window made by the test, its questions answered by the fixture.
class PlacePlanWindowTest : public PlacePlanFixture
{
protected:
    void SetUp() override
    {
        PlacePlanFixture::SetUp();
        // Values in table order: key, year, number, appointment, then the five counts. Row 3 has
        // only the last count.
        sql("insert into PLACEPLAN values (20250001, 2025, 1, 1, 10, 2, null, 1, 0)");
        sql("insert into PLACEPLAN values (20250002, 2025, 2, 8, 5, 3, 4, null, 0)");
        sql("insert into PLACEPLAN values (20250003, 2025, 3, 6, null, null, null, null, 7)");
    }
    void TearDown() override
    {
        m_window.reset();
        PlacePlanFixture::TearDown();
    }
    TfmPlacePlan &window()
    {
        if (!m_window) {
            m_window = std::make_unique<TfmPlacePlan>(&m_application);
            answerFor(m_window->Plan());
            m_window->Actions().ShowError = [this](const QString &message) { Errors << message; };
        }
        return *m_window;
    }
    void chooseYear(int year)
    {
        // Selecting the year's entry in the box is what opens that year's plan.
        window().YearBox()->setCurrentIndex(window().YearBox()->findData(year));
    }
    QStringList footer()
    {
        QStringList texts;
        for (int column = 0; column < window().Grid()->model()->columnCount(); ++column)
            texts << window().FooterText(column);
        return texts;
    }

    std::unique_ptr<TfmPlacePlan> m_window;
};

TEST_F(PlacePlanWindowTest, TheGridShowsThePlanWithItsSums)
{
    ASSERT_NO_FATAL_FAILURE(start());
    chooseYear(2025);
    QAbstractItemModel *model = window().Grid()->model();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(1, 0).data().toInt(), 2);
    EXPECT_EQ(model->index(1, 1).data().toString(), "Ординатура");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Место распределения");
    EXPECT_EQ(model->headerData(4, Qt::Horizontal).toString(), "Медико-профилактическое дело");
    // The column sums: 10 + 5 = 15, 2 + 3 = 5, 4, 1, and 0 + 0 + 7 = 7. Nulls add nothing.
    EXPECT_EQ(footer(), QStringList({"", "", "15", "5", "4", "1", "7"}));

    // A typed value counts before it is saved; a refused one changes nothing.
    EXPECT_TRUE(model->setData(model->index(2, 2), "20"));
    // Row 3 was null in this column, so the sum becomes 10 + 5 + 20 = 35 before any save.
    EXPECT_EQ(footer().at(2), "35");
    EXPECT_FALSE(model->setData(model->index(2, 3), "-3"));
    EXPECT_EQ(Errors, QStringList{"Число мест должно быть целым числом от 0 до 32767: \"-3\""});
    EXPECT_EQ(footer().at(3), "5");
    EXPECT_TRUE(window().Action("actPlacePlanPost")->isEnabled());

    // An empty year: no rows, no sums of rows, rows can be added.
    chooseYear(2026);
    // The typed row made changes pending, so switching years asks first. The fixture answers yes
    // by default, so the change is saved.
    EXPECT_EQ(Questions, QStringList{"Сохранить изменения в плане распределения?"});
    EXPECT_EQ(model->rowCount(), 0);
    // A chosen year with no rows sums to zero rather than showing nothing.
    EXPECT_EQ(footer(), QStringList({"", "", "0", "0", "0", "0", "0"}));
    EXPECT_TRUE(window().Action("actPlacePlanAppend")->isEnabled());
    EXPECT_FALSE(window().Action("actMoveUp")->isEnabled());

    // No year: nothing to add.
    window().YearBox()->setCurrentIndex(0);
    EXPECT_FALSE(window().Action("actPlacePlanAppend")->isEnabled());
    EXPECT_EQ(footer(), QStringList({"", "", "", "", "", "", ""}));
}

TEST_F(PlacePlanWindowTest, OnlyYearsInUseAreOfferedAndTheYearIsKept)
{
    sql("update GUIDE_EDUYEAR set USE = 0 where EDUYEAR = 2015");
    ASSERT_NO_FATAL_FAILURE(start());
    QComboBox *box = window().YearBox();
    EXPECT_EQ(box->findData(2015), -1);
    // Greater than 0 because entry 0 is the one for no year.
    EXPECT_GT(box->findData(2016), 0);
    EXPECT_EQ(box->findData(2005), -1);
    // Nothing kept yet: the calendar year.
    EXPECT_EQ(window().Plan().Year().toInt(), QDate::currentDate().year());

    chooseYear(2025);
    window().reject();
    m_window.reset();
    // A new window opens on the year chosen in the last one.
    EXPECT_EQ(window().Plan().Year().toInt(), 2025);
    EXPECT_EQ(window().YearBox()->currentText(), "2025");
    EXPECT_EQ(window().Grid()->model()->rowCount(), 3);
}

TEST_F(PlacePlanWindowTest, ClosingWithChangesAsks)
{
    ASSERT_NO_FATAL_FAILURE(start());
    chooseYear(2025);
    window().show();
    window().Grid()->setCurrentIndex(window().Grid()->model()->index(2, 0));
    // Moving exchanges the numbers only, so row 3's appointment (key 6) now shows in row 2.
    ASSERT_TRUE(window().Actions().Run("actMoveUp"));
    EXPECT_EQ(window().Grid()->currentIndex().row(), 1);
    EXPECT_EQ(window().Grid()->model()->index(1, 1).data().toString(), "ГУП «Областная фармация»");

    // Cancel keeps the window open. No closes it, drops the move and writes no journal row.
    Answers = {MsgButton::Cancel};
    EXPECT_FALSE(window().close());
    EXPECT_TRUE(window().isVisible());

    Answers = {MsgButton::No};
    EXPECT_TRUE(window().close());
    EXPECT_EQ(Questions.size(), 2);
    EXPECT_EQ(committedRows(2025), QStringList({"1:20250001:1", "2:20250002:8", "3:20250003:6"}));
    EXPECT_EQ(journalRows(), 0);
}

TEST_F(PlacePlanWindowTest, TheCommandsSaveAndCancel)
{
    ASSERT_NO_FATAL_FAILURE(start());
    chooseYear(2025);
    ASSERT_TRUE(window().Actions().Run("actPlacePlanAppend"));
    QAbstractItemModel *model = window().Grid()->model();
    EXPECT_EQ(model->rowCount(), 4);
    // The next number after 1, 2 and 3 is 4. Its key 2025 * 10000 + 4 = 20250004 is free, so it is
    // used.
    EXPECT_EQ(model->index(3, 0).data().toInt(), 4);
    EXPECT_TRUE(model->setData(model->index(3, 1), "Свободное трудоустройство"));
    // The post command saves here: the row is committed with the named place's key 9, and one
    // journal row is written.
    EXPECT_TRUE(window().Actions().Run("actPlacePlanPost"));
    EXPECT_EQ(committedRows(2025).last(), "4:20250004:9");
    EXPECT_EQ(journalRows(), 1);

    // Yes agrees to the delete question; the cancel command then rolls the delete back.
    Answers = {MsgButton::Yes};
    window().Grid()->setCurrentIndex(model->index(0, 0));
    ASSERT_TRUE(window().Actions().Run("actPlacePlanDelete"));
    EXPECT_EQ(model->rowCount(), 3);
    ASSERT_TRUE(window().Actions().Run("actPlacePlanCancel"));
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_FALSE(window().Action("actPlacePlanPost")->isEnabled());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join("\n").toStdString();
}

TEST_F(PlacePlanWindowTest, TheGridKeepsTheUsersRow)
{
    ASSERT_NO_FATAL_FAILURE(start());
    chooseYear(2025);
    QTableView *grid = window().Grid();
    QAbstractItemModel *model = grid->model();
    // Leaving an edited row writes it; the grid goes where the user went.
    grid->setCurrentIndex(model->index(0, 2));
    EXPECT_TRUE(model->setData(model->index(0, 2), "11"));
    EXPECT_TRUE(window().Plan().Editing());
    // Leaving the edited row for another posts it; the grid still follows the user to the new row.
    grid->setCurrentIndex(model->index(2, 2));
    EXPECT_FALSE(window().Plan().Editing());
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_TRUE(window().Action("actMoveUp")->isEnabled());
    EXPECT_FALSE(window().Action("actMoveDown")->isEnabled());
    // Saving reads the plan again at the same row.
    ASSERT_TRUE(window().Actions().Run("actPlacePlanPost"));
    EXPECT_EQ(grid->currentIndex().row(), 2);
    EXPECT_EQ(scalar("select MEDICALCRAFT from PLACEPLAN where PLACEPLANID = 20250001").toInt(),
              11);
}

TEST_F(PlacePlanWindowTest, ReadOnlyWithoutTheEditRight)
{
    // PETROV holds only the view right, so the grid and every write command stay locked.
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "PlacePlanView=1"));
    chooseYear(2025);
    QAbstractItemModel *model = window().Grid()->model();
    EXPECT_FALSE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable);
    for (const char *name :
         {"actPlacePlanAppend", "actPlacePlanDelete", "actMoveDown", "actPlacePlanExport"})
        EXPECT_FALSE(window().Action(name)->isEnabled()) << name;
}

TEST_F(PlacePlanWindowTest, ExecuteShowsTheWindowModally)
{
    RegisterServer(VELMOR_PLACEPLAN_PLUGIN);
    ASSERT_NO_FATAL_FAILURE(start());
    QString shown;
    // Runs inside the modal loop that Execute starts, recording the window's caption and closing
    // it.
    QTimer::singleShot(0, [&shown] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        shown = modal->windowTitle();
        modal->close();
    });
    IVelmPluginItem *item = m_application.Plugins()->Item("PlacePlan");
    item->SetConnect(true);
    const std::unique_ptr<ILxParams> params = CoLxParams::Create();
    params->SetValue("Action", "anything");
    // Execute returns no value whatever the Action, and the plug-in always agrees to the
    // application closing.
    EXPECT_FALSE(item->Execute(params.get()).isValid());
    EXPECT_TRUE(item->BeforeApplClose());
    item->SetConnect(false);
    EXPECT_EQ(shown, "Планы распределения");
}

} // namespace
