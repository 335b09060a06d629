// The plug-in object: its actions, their rights, and SELECTEDIDS through the caller's handle.

#include "bstudyplanfixture.h"
#include "bstudyplanplugin.h"
#include "fmbdelivermaster.h"
#include "fmbstudyplans.h"
#include "fmvariantselector.h"

#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmtypelib/ilxparams.h>

#include <QApplication>
#include <QTableView>
#include <QTimer>

namespace {

// Builds the parameter object that Execute takes from name and value pairs, setting them in the
// given order; the caller owns the result.
std::unique_ptr<ILxParams> params(const QList<std::pair<QString, QVariant>> &values)
{
    std::unique_ptr<ILxParams> result = CoLxParams::Create();
    for (const auto &[name, value] : values)
        result->SetValue(name, value);
    return result;
}

// Closes the next modal dialog once it shows, noting its class.
void closeNextDialog(QString &seen)
{
    // The zero-delay timer fires from the event loop, so it has to be armed before the Execute
    // that shows the dialog. When no modal widget is up yet, it re-arms itself and tries again on
    // the next pass.
    QTimer::singleShot(0, [&seen] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            closeNextDialog(seen);
            return;
        }
        seen = QString::fromLatin1(modal->metaObject()->className());
        if (auto *selector = qobject_cast<TfmVariantSelector *>(modal))
            selector->Selector().Ask = [](const QString &) { return MsgButton::No; };
        QMetaObject::invokeMethod(modal, "reject");
    });
}

} // namespace

class PluginTest : public BStudyPlanFixture
{};

TEST_F(PluginTest, TheActionsAndTheSelectedCurricula)
{
    ASSERT_NO_FATAL_FAILURE(startOperator());
    auto *object = new TB_StudyPlanPlugin;
    // The plug-in is reference counted; the test keeps one reference and gives it back with
    // Release at the end.
    object->AddRef();
    TB_StudyPlanPlugin &plugin = *object;
    plugin.Init(&m_application);
    fb::Transaction caller(*DM->DB());
    caller.start();
    // No curricula window is open yet, so SelectedIDs answers false.
    EXPECT_FALSE(plugin.Execute(params({{"Action", "SelectedIDs"},
                                        {"TransactionHandle", caller.handle()}})
                                        .get())
                         .toBool());
    ASSERT_TRUE(plugin.Execute(params({{"Action", "VIEW"}}).get()).toBool());
    TfmBStudyPlans *window = plugin.Window();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->Plans().PlanCount(), 1);
    window->PlansGrid()->selectAll();
    // Action names are written in different letter cases across these calls; the expectations
    // require each spelling to be matched.
    EXPECT_TRUE(plugin.Execute(params({{"Action", "selectedids"},
                                       {"TransactionHandle", caller.handle()}})
                                       .get())
                        .toBool());
    // The plug-in writes through the caller's transaction handle, so the rows are read back in
    // that same transaction; the one curriculum selected gives the list "500".
    EXPECT_EQ(fb::Query::scalar(caller, "select list(SELID) from SELECTEDIDS").toString(), "500");
    // Rolling back drops the SELECTEDIDS rows so that they do not outlive the check.
    caller.rollback();

    QString seen;
    closeNextDialog(seen);
    EXPECT_TRUE(plugin.Execute(params({{"Action", "VariantsEditorView"}}).get()).toBool());
    EXPECT_EQ(seen, "TfmVariantSelector");
    closeNextDialog(seen);
    EXPECT_TRUE(plugin.Execute(params({{"Action", "DeliverPlan"}}).get()).toBool());
    EXPECT_EQ(seen, "TfmBDeliverMaster");
    // An action name that is not known answers false.
    EXPECT_FALSE(plugin.Execute(params({{"Action", "Other"}}).get()).toBool());
    EXPECT_TRUE(plugin.BeforeApplClose());
    EXPECT_FALSE(window->isVisible());
    object->Release();
}

TEST_F(PluginTest, EachActionNeedsItsRight)
{
    // This user holds StudyPlanEdit only, and each of the three actions below must still be
    // refused with the missing-right message.
    ASSERT_NO_FATAL_FAILURE(start("PETROV", "StudyPlanEdit=1"));
    auto *object = new TB_StudyPlanPlugin;
    object->AddRef();
    object->Init(&m_application);
    for (const char *action : {"View", "VariantsEditorView", "DeliverPlan"}) {
        SCOPED_TRACE(action);
        const QString error = MessageOf([&] {
            object->Execute(params({{"Action", QString::fromLatin1(action)}}).get());
        });
        EXPECT_TRUE(error.startsWith("Недостаточно прав")) << error.toStdString();
    }
    // No action got past its rights check, so no window was ever created.
    EXPECT_EQ(object->Window(), nullptr);
    object->Release();
}
