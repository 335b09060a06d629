/*
 * Tests the history window of a card field, TfmHistory over TDossierHistory, on student 101's
 * group-number history seeded in SetUp. start() opens the card, builds the history for GROUPNUM
 * and shows the window. The grid's model is then checked for headers, the admission row's text,
 * the order column, and which rows may be edited or deleted. Further tests cover date validation
 * on edit, inserting and saving rows, saving text still in an open editor, column widths kept in
 * the application settings, and refusal to open for an unsaved new student.
 */
#include "dossierfixture.h"
#include "dossierhistory.h"
#include "fmhistory.h"

#include <lxlib/xmlinifile.h>
#include <velmfb/query.h>
#include <velmlib/fieldutils.h>
#include <velmlib/lxfield.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The history window of the group number on student 101: an admission row entered by hand and
// a row made by an order.
class HistoryWindowTest : public DossierFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DossierFixture::SetUp());
        // Order 7001 gives the second history row an order number to show. The 1900-01-01 row has
        // no order, and the grid shows it as the admission row.
        sql("insert into ORDERS (ORDERID, ORDERNUM) values (7001, '15-к')");
        sql("insert into HS_GROUPNUM (STUDENTID, BEGINDATE, GROUPNUM) "
            "values (101, '1900-01-01', '11')");
        sql("insert into HS_GROUPNUM (STUDENTID, BEGINDATE, ORDERID, GROUPNUM) "
            "values (101, '2023-09-01', 7001, '21')");
    }

    // Hides the fixture's start and adds the card, the history of the GROUPNUM field and the shown
    // window. The card is passed to the history, and the history to the window, by reference.
    void start()
    {
        ASSERT_NO_FATAL_FAILURE(DossierFixture::start());
        m_card->Show();
        m_history = std::make_unique<TDossierHistory>(*m_card, FieldsRep().FBN("GROUPNUM"), false);
        m_window = std::make_unique<TfmHistory>(*m_history);
        m_window->show();
    }

    // Destroys in reverse order of creation: the window before the history it was built on, and
    // both before the fixture.
    void TearDown() override
    {
        m_window.reset();
        m_history.reset();
        DossierFixture::TearDown();
    }

    // Returns an index into the grid's model. Column 0 is the date, 1 the group and 2 the order
    // number.
    QModelIndex cell(int row, int column) const
    {
        return m_window->Grid()->model()->index(row, column);
    }

    std::unique_ptr<TDossierHistory> m_history;
    std::unique_ptr<TfmHistory> m_window;
};

TEST_F(HistoryWindowTest, ShowsTheBandsButtonsAndRowsWithoutCuttingThemOff)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The window is frameless and at least 312 by 176 and its minimum size hint, so bands, buttons
    // and rows are not cut off.
    EXPECT_TRUE(m_window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_GE(m_window->width(), 312);
    EXPECT_GE(m_window->height(), 176);
    EXPECT_GE(m_window->width(), m_window->minimumSizeHint().width());
    auto *caption = m_window->findChild<QLabel *>("caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), "История");
    EXPECT_GE(caption->height(), caption->fontMetrics().height());

    EXPECT_EQ(m_window->DeleteAction()->toolTip(), "Удалить");
    EXPECT_EQ(m_window->SaveAction()->toolTip(), "Сохранить изменения");
    EXPECT_EQ(m_window->CancelAction()->toolTip(), "Отменить изменения");
    EXPECT_TRUE(
            m_window->SaveAction()->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Return)));

    QAbstractItemModel *model = m_window->Grid()->model();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "Дата");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "Группа");
    EXPECT_EQ(model->data(cell(0, 0)).toString(), "при поступлении");
    EXPECT_EQ(model->data(cell(1, 2)).toString(), "15-к");

    // Delete follows the current row: the order's row cannot go.
    m_window->Grid()->setCurrentIndex(cell(0, 1));
    EXPECT_TRUE(m_window->DeleteAction()->isEnabled());
    EXPECT_TRUE(model->flags(cell(0, 1)) & Qt::ItemIsEditable);
    m_window->Grid()->setCurrentIndex(cell(1, 1));
    EXPECT_FALSE(m_window->DeleteAction()->isEnabled());
    EXPECT_FALSE(model->flags(cell(1, 1)) & Qt::ItemIsEditable);
}

TEST_F(HistoryWindowTest, ABadDateIsReportedAndTheCellKeepsItsValue)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QAbstractItemModel *model = m_window->Grid()->model();
    // February has no 31st, so the model refuses the text, reports one error naming it and keeps
    // showing the stored date.
    EXPECT_FALSE(model->setData(cell(0, 0), "31.02.2023"));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors.first().contains("31.02.2023"));
    EXPECT_EQ(model->data(cell(0, 0)).toString(), "при поступлении");
    EXPECT_TRUE(model->setData(cell(0, 0), "02.09.2019"));
    EXPECT_EQ(model->data(cell(0, 0)).toString(), "02.09.2019");
}

TEST_F(HistoryWindowTest, InsertAppendsARowAndSaveClosesTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(start());
    m_window->Grid()->setFocus();
    m_window->Grid()->setCurrentIndex(cell(0, 0));
    // Pressing Insert on the focused grid appends a third row.
    QTest::keyClick(m_window->Grid(), Qt::Key_Insert);
    QAbstractItemModel *model = m_window->Grid()->model();
    ASSERT_EQ(model->rowCount(), 3);

    // A row without a date: the error shows and the window stays open with the row.
    ASSERT_TRUE(model->setData(cell(2, 1), "31"));
    // The new row has a group but no date, so saving fails with one error and neither closes the
    // window nor drops the row.
    m_window->SaveAction()->trigger();
    EXPECT_EQ(Errors.size(), 1);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(model->rowCount(), 3);

    // The date is entered as dd.MM.yyyy and stored as 2024-09-01, which the query reads back
    // through the card's own transaction.
    ASSERT_TRUE(model->setData(cell(2, 0), "01.09.2024"));
    m_window->SaveAction()->trigger();
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(m_window->result(), QDialog::Accepted);
    EXPECT_TRUE(m_card->HistoryChanged());
    EXPECT_EQ(fb::Query::scalar(m_card->Tran(),
                                "select GROUPNUM from HS_GROUPNUM "
                                "where STUDENTID = 101 and BEGINDATE = '2024-09-01'")
                      .toString(),
              "31");
}

TEST_F(HistoryWindowTest, SaveTakesTheValueStillInTheOpenEditor)
{
    ASSERT_NO_FATAL_FAILURE(start());
    QAbstractItemModel *model = m_window->Grid()->model();
    m_window->AppendRow(); // opens the editor of the new row's date
    ASSERT_TRUE(model->setData(cell(2, 1), "31"));
    auto *editor = m_window->Grid()->viewport()->findChild<QLineEdit *>();
    ASSERT_NE(editor, nullptr);
    // This date is typed into the open line editor but has not reached the model. The save must
    // still take it, or the row would lack a date and fail with an error.
    editor->setText("01.09.2024");
    m_window->SaveAction()->trigger(); // Ctrl+Enter while typing
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join("\n").toStdString();
    EXPECT_EQ(m_window->result(), QDialog::Accepted);
    EXPECT_EQ(fb::Query::scalar(m_card->Tran(),
                                "select GROUPNUM from HS_GROUPNUM "
                                "where STUDENTID = 101 and BEGINDATE = '2024-09-01'")
                      .toString(),
              "31");
}

TEST_F(HistoryWindowTest, KeepsTheGridsColumnsInTheApplicationSettings)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_FALSE(AppSettings().isNull());
    // Cancelling still writes the width to the application settings, under the section named for
    // the field and column, and a second window on the same history reads it back.
    m_window->Grid()->setColumnWidth(0, 123);
    m_window->CancelAction()->trigger();
    EXPECT_EQ(m_window->result(), QDialog::Rejected);
    TXMLIniFile ini(AppSettings());
    EXPECT_EQ(ini.ReadInteger("Hist_GROUPNUM/BEGINDATE", "Width", 0), 123);

    TfmHistory again(*m_history);
    EXPECT_EQ(again.Grid()->columnWidth(0), 123);
}

TEST_F(HistoryWindowTest, OpenRefusesANewStudentWithAMessage)
{
    ASSERT_NO_FATAL_FAILURE(DossierFixture::start());
    m_card->Show();
    m_card->NewStudent();
    // A new student has no stored record yet, so Open returns false and reports one message.
    EXPECT_FALSE(TfmHistory::Open(*m_card, FieldsRep().FBN("GROUPNUM"), false, nullptr));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors.first().contains("сохран"));
}

} // namespace
