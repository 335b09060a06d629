/*
 * Tests of the application object through IVelmApplication: what it answers before the login, that
 * a second login is refused, the lifetime of the plug-ins and the data object between Prepare and
 * Unprepare, how the current date follows the register, loading a test plug-in when one is built,
 * and saving user options into the user's database record.
 */
#include "fmstudentlist.h"
#include "pluginfixture.h"
#include "studentregister.h"
#include "velmapplication.h"
#include "velmdata.h"

#include <lxlib/lxerror.h>
#include <lxlib/registry.h>
#include <velmcom/comserver.h>
#include <velmdm/tdm.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmdata.h>
#include <velmtypelib/ivelmplugin.h>
#include <velmtypelib/ivelmpluginitem.h>
#include <velmtypelib/ivelmplugins.h>

#include <gtest/gtest.h>

namespace {

using ApplicationModelTest = RegisterFixture;

TEST_F(ApplicationModelTest, BeforeTheLoginOnlyTheObjectItselfIsThere)
{
    // The checks go through the interface reference, so they cover what a plug-in can reach.
    IVelmApplication &appl = m_application;
    EXPECT_EQ(appl.Appl(), &appl);
    EXPECT_EQ(appl.Plugins(), nullptr);
    EXPECT_FALSE(appl.Visible());
    EXPECT_TRUE(appl.TempDir().endsWith('/'));
    try {
        appl.SetVisible(true);
        ADD_FAILURE() << "shown before the login";
    } catch (const LxError &error) {
        EXPECT_EQ(error.message(), "Не произведен вход в программу.");
    }
    // CurrentDate is read from the register, which only Prepare creates.
    EXPECT_THROW(appl.CurrentDate(), LxError); // no register yet
    EXPECT_THROW(appl.SaveUserOptions(), LxError);
    // A warning written through the application appears once as a [WARNING] line in the test log.
    appl.Log("written by a plug-in", elWarning);
    EXPECT_EQ(m_log.Lines("[WARNING]").filter("written by a plug-in").size(), 1);
}

TEST_F(ApplicationModelTest, ASecondLoginAnswersFalseAndChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The journal id is kept to show that the refused login starts no new journal session.
    const qint64 journal = DM->JournalID();
    IVelmApplication &appl = m_application;
    // A second login returns false instead of raising an error.
    EXPECT_FALSE(appl.Login("PETROV", "other", false));
    EXPECT_TRUE(m_application.LoggedIn());
    EXPECT_EQ(DM->UserName(), "SYSDBA");
    EXPECT_EQ(DM->JournalID(), journal);
}

TEST_F(ApplicationModelTest, PreparedObjectsLiveUntilUnprepare)
{
    ASSERT_NO_FATAL_FAILURE(start());
    IVelmApplication &appl = m_application;
    ASSERT_NE(appl.Plugins(), nullptr);
    EXPECT_EQ(appl.Plugins()->Application(), &appl);
    EXPECT_EQ(appl.Plugins()->Count(), 0); // nothing registered
    IVelmData *data = appl.Data();
    // Asking twice returns the same data object.
    EXPECT_EQ(appl.Data(), data);
    EXPECT_TRUE(m_window->Register()->DataObjectAttached());

    // The status date is the register's: today while it shows current data.
    EXPECT_EQ(appl.CurrentDate(), QDate::currentDate());
    // While LastData is on, SetCurrentDate only stores the status date; CurrentDate answers today
    // until LastData is switched off.
    appl.SetCurrentDate(QDate(2020, 9, 1));
    EXPECT_EQ(m_window->StatusDate(), QDate(2020, 9, 1));
    EXPECT_EQ(appl.CurrentDate(), QDate::currentDate());
    m_window->SetLastData(false);
    EXPECT_EQ(appl.CurrentDate(), QDate(2020, 9, 1));

    m_application.Unprepare();
    EXPECT_EQ(appl.Plugins(), nullptr);
    // The destroying log line reports a reference count of zero exactly once.
    EXPECT_EQ(m_log.Lines("End plugins destroying. RefCount = 0").size(), 1);
}

TEST_F(ApplicationModelTest, ADataObjectAskedForBeforeTheRegisterFollowsItOnceItExists)
{
    ASSERT_NO_FATAL_FAILURE(login());
    // The data object exists before Prepare but is not attached; after Prepare it follows the
    // register and counts one row, the current one, since nothing is marked.
    auto *early = dynamic_cast<TVelmData *>(m_application.Data());
    ASSERT_NE(early, nullptr);
    EXPECT_FALSE(early->Attached());
    EXPECT_THROW(early->GetSelCount(), LxError);
    ASSERT_NO_FATAL_FAILURE(prepare());
    EXPECT_TRUE(early->Attached());
    EXPECT_EQ(early->GetSelCount(), 1);
    EXPECT_EQ(m_application.Data(), early);
}

#ifdef VELMOR_TEST_PLUGIN
TEST_F(ApplicationModelTest, PluginsLoadingAtStartAreConnectedByPrepare)
{
    // The server and its LoadBehavior value are written before start(), because Prepare reads the
    // plug-in registrations while it runs.
    RegisterServer(VELMOR_TEST_PLUGIN);
    Registry().SetValue(rgPluginsKey() + "\\VelmTest.VelmPlugin", "LoadBehavior", "3");
    ASSERT_NO_FATAL_FAILURE(start());
    IVelmPluginItem *item = m_application.Plugins()->Item("VelmTest");
    ASSERT_TRUE(item->Connect());
    EXPECT_EQ(item->Application(), &m_application);
    EXPECT_EQ(item->Plugin()->Application(), &m_application);
    EXPECT_TRUE(m_application.PluginsAllowClose());
    // RefuseClose is read when the question is asked: the answer changes without reconnecting the
    // plug-in.
    Registry().SetValue(rgPluginsKey() + "\\VelmTest.VelmPlugin", "RefuseClose", "1");
    EXPECT_FALSE(m_application.PluginsAllowClose());
    m_application.Unprepare();
    EXPECT_EQ(m_log.Lines("Start VelmTest destroying.").size(), 1);
}
#endif

TEST_F(ApplicationModelTest, SavedOptionsReachTheUsersRecord)
{
    ASSERT_NO_FATAL_FAILURE(start());
    IVelmApplication &appl = m_application;
    appl.UserOptions()->SetValue("LastOrder", qint64(42));
    appl.SaveUserOptions();
    // A separate parameter object is loaded from the blob stored for the user, so the check reads
    // the database copy, not the one in memory.
    const std::unique_ptr<ILxParams> stored = CoLxParams::Create();
    stored->LoadFromBytes(DM->UserOptionsBlob());
    EXPECT_EQ(stored->Value("LastOrder"), QVariant(qint64(42)));
}

} // namespace
