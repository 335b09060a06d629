/*
 * Tests the confirmed-orders window, its tree and the plugin actions that show the confirmed
 * orders and one order's text. The fixture adds orderstree.xml to the options directory beside
 * Templates.xml. Tests either insert ORDERS rows directly or create and confirm an order through
 * ConfirmFixture, then open TfmConfirmedOrders, move the tree with SetPath and check what the
 * editor shows and what deleting leaves in the database. Tree paths run year|faculty|month|id, and
 * a year with a single faculty drops the faculty level.
 */
#include "confirmfixture.h"
#include "fmconfirmedorders.h"
#include "fmordertext.h"
#include "frdbtree.h"
#include "freditor.h"
#include "ordersplugin.h"

#include <lxlib/lxerror.h>
#include <velmdm/tdm.h>
#include <velmdm/tdmtesthooks.h>
#include <velmlib/windowactions.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QTimer>
#include <velmtypelib/ilxparams.h>

namespace {

// Lists the children of parent, or the top-level items when parent is null, as column 0, with "/"
// and column 1 appended when column 1 is not empty; an order numbered 3 and dated 01.03.2025 gives
// "3/01.03.2025".
QStringList texts(QTreeWidgetItem *parent, TfrDBTree *tree)
{
    QStringList result;
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem *item = parent ? parent->child(i) : tree->topLevelItem(i);
        result << (item->text(1).isEmpty() ? item->text(0)
                                           : item->text(0) + QLatin1Char('/') + item->text(1));
    }
    return result;
}

} // namespace

class ConfirmedOrdersTest : public ConfirmFixture
{
protected:
    void SetUp() override
    {
        ConfirmFixture::SetUp();
        ASSERT_TRUE(
                QFile::copy(QStringLiteral(VELMOR_SOURCE_DIR "/installation/orders/orderstree.xml"),
                            m_options.filePath(QStringLiteral("orderstree.xml"))));
    }
};

TEST_F(ConfirmedOrdersTest, TheTreeShowsYearsFacultiesMonthsAndOrders)
{
    // Four orders: two in 2026 on faculty 1, and two in 2025, one without a faculty and one on
    // faculty 2 with an RTF text; the rows are inserted before start so the window loads them when
    // it opens.
    sql(QStringLiteral(
            "insert into ORDERS (ORDERID, ORDERNUM, ORDERDATE, DEPARTMENTID) values (-1, '1', "
            "'2026-09-01', 1);"
            "insert into ORDERS (ORDERID, ORDERNUM, ORDERDATE, DEPARTMENTID) values (-2, '2', "
            "'2026-10-05', 1);"
            "insert into ORDERS (ORDERID, ORDERNUM, ORDERDATE, DEPARTMENTID) values (-3, '3', "
            "'2025-03-01', null);"
            "insert into ORDERS (ORDERID, ORDERNUM, ORDERDATE, DEPARTMENTID, ORDERTEXT) values "
            "(-4, '4', '2025-04-01', 2, '{\\rtf1\\ansi Четвёртый\\par}')"));
    ASSERT_NO_FATAL_FAILURE(start());
    TfmConfirmedOrders window(&m_application);
    // Any error the window reports fails the test instead of opening a message box.
    window.ShowError = [](const QString &message) { ADD_FAILURE() << message.toStdString(); };
    window.Open();
    TfrDBTree *tree = window.Tree;
    EXPECT_EQ(texts(nullptr, tree),
              (QStringList{QStringLiteral("2026 г."), QStringLiteral("2025 г.")}));

    // 2026 has one faculty: its months come straight under the year.
    QTreeWidgetItem *year2026 = tree->topLevelItem(0);
    year2026->setExpanded(true);
    EXPECT_EQ(texts(year2026, tree),
              (QStringList{QStringLiteral("Сентябрь"), QStringLiteral("Октябрь")}));
    QTreeWidgetItem *year2025 = tree->topLevelItem(1);
    year2025->setExpanded(true);
    // 2025 has two faculties, one of them null, so the faculty level stays, and the null one comes
    // first as "Без факультета".
    ASSERT_EQ(year2025->childCount(), 2);
    EXPECT_EQ(year2025->child(0)->text(0), QStringLiteral("Без факультета"));
    year2025->child(0)->setExpanded(true);
    // Expanding the faculty and then its first month loads the March order under it.
    year2025->child(0)->child(0)->setExpanded(true);
    EXPECT_EQ(texts(year2025->child(0)->child(0), tree),
              QStringList{QStringLiteral("3/01.03.2025")});

    // Above the record level there is nothing to show or delete.
    QAction *remove = window.Actions->Action(QStringLiteral("actCOrdersDelete"));
    tree->setCurrentItem(year2025);
    EXPECT_FALSE(remove->isEnabled());
    // With only a year focused, the editor must not show the fourth order's text.
    EXPECT_TRUE(window.Editor->RichText().isEmpty() || !window.Editor->RichText().contains("Четв"));

    // A path leads through levels not loaded yet and survives a refresh.
    tree->SetPath(QStringLiteral("2025|2|4|-4"));
    ASSERT_TRUE(tree->IsRecord(tree->currentItem()));
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("4"));
    EXPECT_EQ(tree->Path(), QStringLiteral("2025|2|4|-4"));
    EXPECT_TRUE(remove->isEnabled());
    // This 2026 path has no faculty level because that year has one faculty.
    tree->SetPath(QStringLiteral("2026|10|-2"));
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("2"));
    tree->Refresh();
    EXPECT_EQ(tree->Path(), QStringLiteral("2026|10|-2"));
}

TEST_F(ConfirmedOrdersTest, DeletingAnOrderKeepsItsHistoryWithoutIt)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // A real order is confirmed through ConfirmFixture and applied, so ORDERS, STUDENTTOORDER and
    // history rows exist before the deletion.
    const int id = order(QStringLiteral("nextcourse.rzt"), QStringLiteral("101,102"));
    ASSERT_TRUE(confirm(id, QStringLiteral("21-к"))) << logText().toStdString();
    m_confirmation->Apply();
    const QString orderId = scalar(QStringLiteral("select ORDERID from ORDERS")).toString();

    TfmOrderText text(&m_application, orderId.toLongLong());
    EXPECT_EQ(text.windowTitle(), QStringLiteral("Приказ № 21-к от 01.09.2026"));
    EXPECT_TRUE(text.Editor->ReadOnly());
    // An id with no ORDERS row makes the text window's constructor throw.
    EXPECT_THROW(TfmOrderText(&m_application, -99), LxError);

    TfmConfirmedOrders window(&m_application);
    window.ShowError = [](const QString &message) { ADD_FAILURE() << message.toStdString(); };
    window.Open();
    window.Tree->SetPath(QStringLiteral("2026|9|") + orderId);
    ASSERT_TRUE(window.Tree->IsRecord(window.Tree->currentItem()));
    EXPECT_FALSE(window.Editor->RichText().isEmpty());
    QStringList asked;
    bool answer = false;
    // The questions come to the test; the first deletion is answered no and must leave the order
    // in place.
    window.Orders().Confirm = [&](const QString &question) {
        asked << question;
        return answer;
    };
    window.DeleteFocused();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ORDERS")).toInt(), 1);
    answer = true;
    window.DeleteFocused();
    EXPECT_EQ(asked,
              (QStringList(2, QStringLiteral("Вы действительно хотите удалить текущий приказ?"))));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ORDERS")).toInt(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from STUDENTTOORDER")).toInt(), 0);
    // The history rows the order wrote stay with their date and course and only lose the link to
    // the deleted order; 2 is one row for each of the two students.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from HS_MOVEMENT where ORDERID is null and "
                                    "BEGINDATE = '2026-09-01'"))
                      .toInt(),
              2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from HS_COURSE where ORDERID is null and "
                                    "BEGINDATE = '2026-09-01' and COURSE = 3"))
                      .toInt(),
              2);
    EXPECT_EQ(scalar(QStringLiteral("select ACTIONINFO || '/' || MODULENAME from JOURNAL_ACTIONS "
                                    "where ACTIONINFO starting with 'Удаление'"))
                      .toString(),
              QStringLiteral("Удаление утверждённого приказа № 21-к от 01.09.2026/Утверждённые "
                             "приказы"));
    // After the deletion no record is focused.
    EXPECT_EQ(window.Tree->currentItem() && window.Tree->IsRecord(window.Tree->currentItem()),
              false);
}

TEST_F(ConfirmedOrdersTest, DeletingNeedsItsRight)
{
    ASSERT_NO_FATAL_FAILURE(start());
    sql(QStringLiteral("insert into ORDERS (ORDERID, ORDERNUM, ORDERDATE) values (-1, '1', "
                       "'2026-09-01')"));
    // actCOrdersDelete is listed among all rights but nothing is allowed, so Delete must throw and
    // keep the row even though Confirm answers yes.
    TDMTestHooks::SetUserName(*DM, QStringLiteral("IVANOV"));
    TDMTestHooks::SetAllRights(*DM, {QStringLiteral("actCOrdersDelete")});
    TDMTestHooks::SetAllowedRights(*DM, {});
    TConfirmedOrders orders(&m_application);
    orders.Confirm = [](const QString &) { return true; };
    EXPECT_THROW(orders.Delete(-1), LxError);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ORDERS")).toInt(), 1);
}

TEST_F(ConfirmedOrdersTest, ThePluginShowsTheConfirmedOrdersAndAnOrdersText)
{
    sql(QStringLiteral("insert into ORDERS (ORDERID, ORDERNUM, ORDERDATE, ORDERTEXT) values (-7, "
                       "'7', '2026-09-01', '{\\rtf1\\ansi Седьмой\\par}')"));
    ASSERT_NO_FATAL_FAILURE(start());
    auto plugin = std::make_unique<TOrdersPlugin>();
    // AddRef before Init, and release followed by Release at the end, keep the plugin's reference
    // count in charge of its lifetime rather than unique_ptr.
    plugin->AddRef();
    plugin->Init(&m_application);
    auto params = CoLxParams::Create();
    QStringList shown;
    // Each action opens a modal window and blocks in it; the zero timer fires inside that modal
    // loop, records the title and closes the window so Execute can return.
    const auto closeModal = [&] {
        QTimer::singleShot(0, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            ASSERT_TRUE(modal);
            shown << modal->windowTitle();
            modal->close();
        });
    };
    params->SetValue(QStringLiteral("Action"), QStringLiteral("COrdersView"));
    closeModal();
    EXPECT_TRUE(plugin->Execute(params.get()).toBool());
    params->SetValue(QStringLiteral("Action"), QStringLiteral("ShowOrderText"));
    params->SetValue(QStringLiteral("OrderID"), qint64(-7));
    closeModal();
    EXPECT_TRUE(plugin->Execute(params.get()).toBool());
    // The list window is shown first, then the text window titled by the order's number and date.
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("Утвержденные приказы"),
                           QStringLiteral("Приказ № 7 от 01.09.2026")}));
    plugin.release()->Release();
}
