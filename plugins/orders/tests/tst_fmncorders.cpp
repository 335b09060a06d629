/*
 * Tests the order preparation window TfmNCOrders on top of OrdersFixture. open starts the fixture
 * when needed and gives the window's own TNCOrders the fixture's PrepareEngine and Confirm hooks,
 * so templates run without dialogs, read Answers and log their questions; errors the window shows
 * go to Errors. The tests drive the window through its actions, both trees and CanDrop/Drop, then
 * check the database through scalar. One test uses the plain OrdersFixture to check how the plugin
 * opens and closes the window.
 */
#include "fmncorders.h"
#include "fmorderprogress.h"
#include "freditor.h"
#include "ordersfixture.h"
#include "ordersplugin.h"
#include "protectededit.h"

#include <lxlib/lxerror.h>
#include <velmlib/windowactions.h>
#include <velmordertemplates/corozivoza.h>
#include <velmtypelib/ilxparams.h>

#include <QAction>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QTreeWidget>

#include <memory>

class FmNCOrdersTest : public OrdersFixture
{
protected:
    void open()
    {
        // A test may have started the fixture already, for example to create an order before
        // taking the rights away.
        if (!m_orders)
            ASSERT_NO_FATAL_FAILURE(start());
        m_window = std::make_unique<TfmNCOrders>(&m_application);
        // Errors are collected instead of shown, so each test can assert on them.
        m_window->ShowError = [this](const QString &message) { Errors << message; };
        m_window->Orders().WithDialog = false;
        // The window builds its own TNCOrders; copying the fixture's hooks makes it answer like
        // m_orders.
        m_window->Orders().PrepareEngine = m_orders->PrepareEngine;
        m_window->Orders().Confirm = m_orders->Confirm;
        m_window->show();
    }
    void TearDown() override
    {
        m_window.reset();
        OrdersFixture::TearDown();
    }
    // Searches every level of the orders tree for the item whose column 0 holds the id under
    // Qt::UserRole; null when no item has it.
    QTreeWidgetItem *item(int id) const
    {
        for (QTreeWidgetItemIterator it(m_window->OrdersTree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toInt() == id)
                return *it;
        return nullptr;
    }
    QTreeWidgetItem *templateItem(const QString &caption) const
    {
        const auto found
                = m_window->TemplateTree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        // value(0) yields null when no item has exactly that caption.
        return found.value(0);
    }
    bool enabled(const char *action) const
    {
        // Update recomputes the enabled states from the current focus before one is read.
        m_window->Actions->Update();
        return m_window->Actions->Action(QString::fromLatin1(action))->isEnabled();
    }

    std::unique_ptr<TfmNCOrders> m_window;
    QStringList Errors;
};

TEST_F(FmNCOrdersTest, ANewOrderShowsWithItsSectionsAndTheirTexts)
{
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(m_window->TemplateTree->topLevelItemCount(), 4);
    ASSERT_TRUE(m_window->Actions->Run(QStringLiteral("actNCOrdersNewOrder")));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    const int id = m_window->FocusedId();
    ASSERT_TRUE(m_window->Orders().Row(id));
    // A new order comes with three sections.
    EXPECT_EQ(item(id)->childCount(), 3);
    // An order shows its sections joined, read-only.
    EXPECT_TRUE(m_window->Editor->ReadOnly());
    EXPECT_TRUE(m_window->Editor->Editor->toPlainText().contains(QStringLiteral("ПРИКАЗ")));
    EXPECT_TRUE(m_window->Editor->Editor->toPlainText().contains(QStringLiteral("Основание:")));
    EXPECT_TRUE(enabled("actNCOrdersPreviewOrder"));
    // The order node itself cannot move; once a section is focused, both moves are enabled.
    EXPECT_FALSE(enabled("actNCOrdersMoveUp"));

    // A section is edited in place and saved when the focus moves on.
    const int grounds = m_window->Orders().Sections(id)[1].id;
    m_window->OrdersTree->setCurrentItem(item(grounds));
    EXPECT_FALSE(m_window->Editor->ReadOnly());
    EXPECT_TRUE(enabled("actNCOrdersMoveUp"));
    EXPECT_TRUE(enabled("actNCOrdersMoveDown"));
    QTextCursor cursor(m_window->Editor->Editor->document());
    const int at = int(m_window->Editor->Editor->toPlainText().indexOf(QStringLiteral("личные")));
    ASSERT_GE(at, 0);
    // The caret goes right before "личные", so inserting "все " yields "все личные".
    cursor.setPosition(at);
    m_window->Editor->Editor->setTextCursor(cursor);
    m_window->Editor->Editor->insertPlainText(QStringLiteral("все "));
    EXPECT_TRUE(m_window->Editor->Modified());
    // Moving the focus to the order saves the modified section, and the order's joined text then
    // shows the insertion.
    m_window->OrdersTree->setCurrentItem(item(id));
    EXPECT_TRUE(m_window->Editor->Editor->toPlainText().contains(QStringLiteral("все личные")));
    // The stored RTF writes non-ASCII letters as hex escapes, so the saved insertion is looked for
    // in that escaped form.
    EXPECT_TRUE(scalar(QStringLiteral("select ORDERTEXT from NCORDERS where NCORDERID = %1")
                               .arg(grounds))
                        .toString()
                        .contains(QStringLiteral("\\'e2\\'f1\\'e5")));

    // Moving a section keeps it focused.
    m_window->OrdersTree->setCurrentItem(item(grounds));
    // After moving up, the section is first among its order's sections and keeps the focus.
    ASSERT_TRUE(m_window->Actions->Run(QStringLiteral("actNCOrdersMoveUp")));
    EXPECT_EQ(m_window->FocusedId(), grounds);
    EXPECT_EQ(m_window->Orders().Sections(id)[0].id, grounds);
}

TEST_F(FmNCOrdersTest, DropsFollowTheRules)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // Two new orders, with the tree rebuilt and focused on the first; a and b hold their sections.
    const int first = m_window->Orders().NewOrder();
    const int second = m_window->Orders().NewOrder();
    m_window->Rebuild(first);
    const QList<NCOrderRow> a = m_window->Orders().Sections(first);
    const QList<NCOrderRow> b = m_window->Orders().Sections(second);
    using P = TOrdersTree::Position;
    QTreeWidget *templates = m_window->TemplateTree;
    QTreeWidget *orders = m_window->OrdersTree;

    // Each case names the source tree, its dragged current item, the target item's id, the drop
    // position and whether CanDrop must accept.
    struct Case
    {
        const char *what;
        QWidget *source;
        QTreeWidgetItem *dragged; // current item of the source
        int target;
        P position;
        bool accepted;
    };
    // A template may go on an order or above a section, but a group of templates may not; a
    // section moves only above or below a sibling in its own order, never on a sibling, onto an
    // order, into another order or onto itself.
    const QList<Case> cases{
            {"template on an order",
             templates,
             templateItem(QStringLiteral("Отчисление")),
             first,
             P::On,
             true},
            {"template above a section",
             templates,
             templateItem(QStringLiteral("Отчисление")),
             a[1].id,
             P::Above,
             true},
            {"group of templates",
             templates,
             templateItem(QStringLiteral("Движение контингента")),
             first,
             P::On,
             false},
            {"section below a sibling", orders, item(a[0].id), a[1].id, P::Below, true},
            {"section onto a sibling", orders, item(a[0].id), a[1].id, P::On, false},
            {"section to another order", orders, item(a[0].id), b[1].id, P::Above, false},
            {"section onto an order", orders, item(a[0].id), second, P::Above, false},
            {"section onto itself", orders, item(a[0].id), a[0].id, P::Below, false},
    };
    for (const Case &c : cases) {
        // The dragged item is made current because CanDrop takes it from the source's current
        // item.
        static_cast<QTreeWidget *>(c.source)->setCurrentItem(c.dragged);
        EXPECT_EQ(m_window->CanDrop(c.source, item(c.target), c.position), c.accepted) << c.what;
    }

    // Dropped above a section, a template becomes the section before it.
    templates->setCurrentItem(templateItem(QStringLiteral("Отчисление")));
    // The template runs at Drop and takes these answers for its StudentsID and Reason parameters
    // through PrepareEngine.
    Answers.insert(QStringLiteral("StudentsID"), QStringLiteral("101"));
    Answers.insert(QStringLiteral("Reason"), 5);
    m_window->Drop(templates, item(a[1].id), P::Above);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    const QList<NCOrderRow> after = m_window->Orders().Sections(first);
    // Three sections plus the dropped one, which lands at index 1, before the section it was
    // dropped above.
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(after[1].name, QStringLiteral("Отчисление"));
    EXPECT_EQ(m_window->FocusedId(), after[1].id);
}

TEST_F(FmNCOrdersTest, WithoutTheRightEverythingIsReadOnly)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The order is made while the user can still edit; the rights go before the window opens, so
    // the window is built read-only.
    const int id = m_orders->NewOrder();
    withoutEditRight();
    ASSERT_NO_FATAL_FAILURE(open());
    // Focuses section index 1 of that order.
    m_window->Rebuild(m_window->Orders().Sections(id)[1].id);
    m_window->OrdersTree->setFocus();
    EXPECT_TRUE(m_window->Editor->ReadOnly());
    for (const char *action : {"actNCOrdersNewOrder",
                               "actNCOrdersDeleteOrder",
                               "actNCOrdersMoveUp",
                               "actNCOrdersMoveDown"})
        EXPECT_FALSE(enabled(action)) << action;
    EXPECT_FALSE(item(id)->flags() & Qt::ItemIsEditable);
    m_window->TemplateTree->setCurrentItem(templateItem(QStringLiteral("Отчисление")));
    EXPECT_FALSE(m_window->CanDrop(m_window->TemplateTree, item(id), TOrdersTree::Position::On));
    // A rename that reaches the window anyway is refused and undone.
    item(id)->setText(0, QStringLiteral("Другое имя"));
    // The one error is the refusal, and the stored name stays the default of the first new order.
    EXPECT_EQ(Errors.size(), 1);
    EXPECT_EQ(m_window->Orders().Row(id)->name, QStringLiteral("Новый приказ 1"));
}

TEST_F(FmNCOrdersTest, TheProgressWindowStopsTheTemplate)
{
    ASSERT_NO_FATAL_FAILURE(open());
    TNCOrders &orders = m_window->Orders();
    // Progress returns false while nobody has stopped; the first call opens the progress window
    // with a maximum of 10.
    EXPECT_FALSE(orders.Progress(1, 10));
    auto *progress = m_window->findChild<TfmOrderProgress *>();
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(progress->Bar->maximum(), 10);
    progress->StopButton->click();
    // After Stop is clicked, Progress returns true; ProgressDone removes the progress window.
    EXPECT_TRUE(orders.Progress(2, 10));
    orders.ProgressDone();
    EXPECT_FALSE(m_window->findChild<TfmOrderProgress *>());
}

TEST_F(FmNCOrdersTest, PreviewWritesTheOrdersText)
{
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_TRUE(m_window->Actions->Run(QStringLiteral("actNCOrdersNewOrder")));
    QString shown;
    // ShowPreview is replaced so nothing is opened; the test reads the file it is handed.
    m_window->ShowPreview = [&](const QString &fileName) { shown = fileName; };
    ASSERT_TRUE(m_window->Actions->Run(QStringLiteral("actNCOrdersPreviewOrder")));
    ASSERT_TRUE(shown.endsWith(QStringLiteral(".rtf")));
    QFile file(shown);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("{\\rtf"));
    // The preview file is written into the application's temp directory.
    EXPECT_TRUE(shown.startsWith(m_application.TempDir()));
}

TEST_F(OrdersFixture, ThePluginOpensTheWindowOnceAndClosesIt)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto plugin = std::make_unique<TOrdersPlugin>();
    plugin->AddRef();
    plugin->Init(&m_application);
    auto params = CoLxParams::Create();
    params->SetValue(QStringLiteral("Action"), QStringLiteral("ncordersview"));
    // The first Execute opens the window; the second must return true and keep the same window,
    // and an unknown action returns false.
    EXPECT_TRUE(plugin->Execute(params.get()).toBool());
    TfmNCOrders *window = plugin->Window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Подготовка приказов"));
    EXPECT_TRUE(plugin->Execute(params.get()).toBool());
    EXPECT_EQ(plugin->Window(), window);
    params->SetValue(QStringLiteral("Action"), QStringLiteral("Something"));
    EXPECT_FALSE(plugin->Execute(params.get()).toBool());
    // BeforeApplClose allows the close and takes the window away.
    EXPECT_TRUE(plugin->BeforeApplClose());
    EXPECT_FALSE(plugin->Window());
    plugin.release()->Release();
}

TEST_F(FmNCOrdersTest, DeletingFocusesTheNextNodeAndRenamingStoresTheName)
{
    ASSERT_NO_FATAL_FAILURE(open());
    const int first = m_window->Orders().NewOrder();
    const int second = m_window->Orders().NewOrder();
    const QList<NCOrderRow> sections = m_window->Orders().Sections(first);
    m_window->Rebuild(sections[1].id);
    // With section index 1 focused, deleting focuses the next sibling; deleting that one, now the
    // last, focuses the previous one.
    ASSERT_TRUE(m_window->Actions->Run(QStringLiteral("actNCOrdersDeleteOrder")));
    EXPECT_EQ(m_window->FocusedId(), sections[2].id); // the next sibling
    ASSERT_TRUE(m_window->Actions->Run(QStringLiteral("actNCOrdersDeleteOrder")));
    EXPECT_EQ(m_window->FocusedId(), sections[0].id); // the last one goes: the previous
    // Sections go without a question; the order deletion below asks exactly one.
    EXPECT_TRUE(Questions.isEmpty());

    m_window->Rebuild(second);
    ASSERT_TRUE(m_window->Actions->Run(QStringLiteral("actNCOrdersDeleteOrder")));
    EXPECT_EQ(Questions.size(), 1);
    // Deleting the second order focuses the first.
    EXPECT_EQ(m_window->FocusedId(), first);
    EXPECT_FALSE(m_window->Orders().Row(second));

    // A rename in the tree is written straight to NCORDERS.ORDERNAME.
    item(first)->setText(0, QStringLiteral("Приказ о зачислении"));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    EXPECT_EQ(
            scalar(QStringLiteral("select ORDERNAME from NCORDERS where NCORDERID = %1").arg(first))
                    .toString(),
            QStringLiteral("Приказ о зачислении"));
}
