/*
 * Drives the study-plan plug-in through Execute as a host would. It creates the plug-in as a
 * reference-counted object, initialises it with the fixture's application and opens its window
 * with the view action. It then asks for the selected curriculum ids to be written into a
 * transaction the caller owns. The checks are that the rows exist only in that transaction, that a
 * stale handle is refused with a message, and that an unknown action returns false.
 */
#include "fmstudyplans.h"
#include "studyplanfixture.h"
#include "studyplanplugin.h"

#include <lxlib/lxerror.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmtypelib/ilxparams.h>

#include <QTableView>

namespace {

// Builds a set from the pairs in order; a repeated name overwrites the earlier value, because
// SetValue replaces an existing entry. The returned set only has to live through the Execute call
// it is passed to.
std::unique_ptr<ILxParams> params(const QList<std::pair<QString, QVariant>> &values)
{
    std::unique_ptr<ILxParams> result = CoLxParams::Create();
    for (const auto &[name, value] : values)
        result->SetValue(name, value);
    return result;
}

} // namespace

class StudyPlanPluginTest : public StudyPlanFixture
{};

TEST_F(StudyPlanPluginTest, SelectedIdsThroughTheCallersHandle)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Objects count their references: the last Release deletes it.
    auto *object = new TStudyPlanPlugin;
    // This reference keeps the plug-in alive for the whole test, so the Release at the end must be
    // the last use of both object and plugin.
    object->AddRef();
    TStudyPlanPlugin &plugin = *object;
    plugin.Init(&m_application);
    fb::Transaction caller(*DM->DB());
    // The transaction is started so that its handle is valid, because the plug-in receives only
    // that integer handle.
    caller.start();
    // No window yet: nothing to give.
    EXPECT_FALSE(plugin.Execute(params({{"Action", "SelectedIDs"},
                                        {"TransactionHandle", caller.handle()}})
                                        .get())
                         .toBool());
    // Window() stays null until the view action creates the window, which is why the first
    // SelectedIDs call returned false.
    ASSERT_TRUE(plugin.Execute(params({{"Action", "view"}}).get()).toBool());
    TfmStudyPlans *window = plugin.Window();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Plans().PlanCount(), 2);
    // Selecting every row selects both curricula, keys 1001 and 1002.
    window->PlansGrid()->selectAll();
    EXPECT_TRUE(plugin.Execute(params({{"Action", "SELECTEDIDS"},
                                       {"TransactionHandle", caller.handle()}})
                                       .get())
                        .toBool());
    // The rows are read through the caller's own transaction because nothing has been committed
    // yet; the inner order by sorts the ids so the expected text is stable.
    EXPECT_EQ(fb::Query::scalar(caller,
                                "select list(SELID) from (select SELID from SELECTEDIDS "
                                "order by SELID)")
                      .toString(),
              "1001,1002");
    EXPECT_TRUE(caller.isActive());
    // The handle is kept past the rollback so that a stale handle can be tried later; a fresh
    // transaction then sees no rows.
    const int stale = caller.handle();
    caller.rollback();
    fb::Transaction after(*DM->DB());
    EXPECT_EQ(fb::Query::scalar(after, "select count(*) from SELECTEDIDS").toInt(), 0);
    after.commit();
    // A stale handle: a clear error.
    QString message;
    try {
        plugin.Execute(params({{"Action", "SelectedIDs"}, {"TransactionHandle", stale}}).get());
    } catch (const std::exception &error) {
        message = ErrorMessage(error);
    }
    EXPECT_TRUE(message.contains("Транзакция вызывающего модуля не найдена"))
            << message.toStdString();
    EXPECT_FALSE(plugin.Execute(params({{"Action", "Other"}}).get()).toBool());
    // Ask answers No without a dialog, and with that answer closing is still allowed.
    window->Plans().Ask = [](const QString &) { return MsgButton::No; };
    EXPECT_TRUE(plugin.BeforeApplClose());
    object->Release();
}
