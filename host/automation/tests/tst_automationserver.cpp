// The register of a normal run driven from another program over the session bus: the server
// in this process, a second connection as the other program.

#include "automationserver.h"
#include "bustest.h"
#include "commandline.h"
#include "fmstudentlist.h"
#include "pluginfixture.h"
#include "studentgrid.h"
#include "studentregister.h"
#include "velmorbus.h"

#include <velmcom/comserver.h>
#include <velmdm/tdm.h>
#include <velmdm/tdmtesthooks.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmtypelib/ivelmdata.h>

#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace BusTest;

namespace {

// Bus paths and interface names of the exported objects, as QStrings for Call.
const QString kApp = QLatin1String(VelmorBus::ApplicationPath);
const QString kData = QLatin1String(VelmorBus::DataPath);
const QString kPlugins = QLatin1String(VelmorBus::PluginsPath);
const QString kAppIface = QLatin1String(VelmorBus::ApplicationInterface);
const QString kDataIface = QLatin1String(VelmorBus::DataInterface);
const QString kPluginsIface = QLatin1String(VelmorBus::PluginsInterface);
const QString kItemIface = QLatin1String(VelmorBus::PluginItemInterface);

// What a signal of the bus reached the other program with.
class SignalCounter : public QObject
{
    Q_OBJECT
public:
    int count = 0;
public slots:
    void received() { ++count; }
};

// Combines the register of RegisterFixture, a TAutomationServer in this process that exports it,
// and Client(), which acts as the other program.
class AutomationServerTest : public RegisterFixture
{
protected:
    void SetUp() override
    {
        if (const QString reason = Unavailable(); !reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
        ASSERT_NO_FATAL_FAILURE(RegisterFixture::SetUp());
#ifdef VELMOR_TEST_PLUGIN
        RegisterServer(QStringLiteral(VELMOR_TEST_PLUGIN));
#endif
        ASSERT_NO_FATAL_FAILURE(start());
        // Any message the server passes to this callback fails the test.
        m_server = std::make_unique<TAutomationServer>(m_application, [](const QString &message) {
            ADD_FAILURE() << message.toStdString();
        });
        QString error;
        ASSERT_TRUE(m_server->Start(&error)) << error.toStdString();
    }

    void TearDown() override
    {
        // The server is destroyed before the register it exports. A skipped SetUp set up nothing,
        // so the fixture's TearDown runs only when the test was not skipped.
        m_server.reset();
        if (!IsSkipped())
            RegisterFixture::TearDown();
    }

    // Selects whole rows of the window's grid, as the user's marks would; the numbers are row
    // positions in the grid's model.
    void mark(const QList<int> &rows)
    {
        QItemSelectionModel *selection = m_window->Grid()->selectionModel();
        for (int row : rows)
            selection->select(m_window->Grid()->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    // Expects a normal reply and returns its first argument. On an error it prints the message and
    // returns an invalid QVariant.
    static QVariant result(const QDBusMessage &reply)
    {
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.arguments().value(0);
    }

    std::unique_ptr<TAutomationServer> m_server;
};

} // namespace

TEST_F(AutomationServerTest, AnotherProgramReadsTheRegisterAndItsSelection)
{
    // Rows 0, 2 and 4 are expected to give ids 101, 103 and 105, joined with the separator that
    // GetSelectedList is given.
    mark({0, 2, 4});
    EXPECT_EQ(result(Call(kData, kDataIface, "GetSelectedList", {"STUDENTID", ","})).toString(),
              "101,103,105");
    EXPECT_EQ(result(Call(kData, kDataIface, "GetSelCount")).toInt(), 3);
    EXPECT_FALSE(result(Call(kData, kDataIface, "IsEmpty")).toBool());
    // The same statement the plug-ins get, for each way of calling it.
    IVelmData *data = m_application.Data();
    EXPECT_EQ(result(Call(kData, kDataIface, "GetSQL", {"FIO"})).toString(), data->GetSQL("FIO"));
    EXPECT_EQ(result(Call(kData, kDataIface, "GetSQL", {"FIO,GROUPNUM", 1, 10})).toString(),
              data->GetSQL("FIO,GROUPNUM", 1, 10));
    // Locate takes a variant, so 104 is sent as a 64-bit integer wrapped in QDBusVariant.
    EXPECT_TRUE(
            result(Call(kData, kDataIface, "Locate", {QVariant::fromValue(QDBusVariant(104LL))}))
                    .toBool());
    // GetData answers with a variant, so the reply's argument is a QDBusVariant that still has to
    // be unwrapped.
    const QVariant name = result(Call(kData, kDataIface, "GetData", {"FIO"}));
    EXPECT_EQ(name.value<QDBusVariant>().variant().toString(), "Григорьев");
    EXPECT_EQ(result(Call(kApp, kAppIface, "Data")).value<QDBusObjectPath>().path(), kData);
    EXPECT_EQ(result(Call(kApp, kAppIface, "CurrentDate")).toString(),
              m_application.CurrentDate().toString(Qt::ISODate));
    // The password stays in the host.
    EXPECT_EQ(result(Call(kData, kDataIface, "Password")).toString(), "");
    // The host's Login after its own: false, nothing changes.
    EXPECT_FALSE(result(Call(kApp, kAppIface, "Login", {"SYSDBA", "masterkey"})).toBool());
}

TEST_F(AutomationServerTest, AJournalRowKeepsTheOrderOfItsArguments)
{
    // Optional journal arguments travel as variants; text wraps a string that way.
    const auto text
            = [](const char *value) { return QVariant::fromValue(QDBusVariant(QString(value))); };
    // The arguments are the text, the module name, the action type and two integers. The fourth
    // must be 0 here, because the bad-calls test sends 5 in that place and gets a
    // TransactionHandle error.
    result(Call(kApp, kAppIface, "Journal", {"Строка скрипта", text("Dossier"), text("*"), 0, 0}));
    result(Call(kApp, kAppIface, "Journal", {"Без модуля"}));
    fb::Transaction transaction(m_db.database());
    fb::Query rows(transaction,
                   "select ACTIONINFO, MODULENAME, ACTIONTYPE from JOURNAL_ACTIONS "
                   "where ACTIONINFO in ('Строка скрипта', 'Без модуля') order by ID");
    rows.execute();
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(1).toString(), "Dossier");
    EXPECT_EQ(rows.value(2).toString(), "*");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toString(), "Без модуля");
    // A call with only the text leaves MODULENAME null.
    EXPECT_TRUE(rows.value(1).isNull());
    EXPECT_FALSE(rows.next());
}

TEST_F(AutomationServerTest, AfterScrollReachesTheOtherProgramOncePerStudent)
{
    SignalCounter after;
    SignalCounter before;
    // Subscribes the client to both scroll signals of the data object before anything moves.
    ASSERT_TRUE(Client().connect(QLatin1String(VelmorBus::Service),
                                 kData,
                                 kDataIface,
                                 "OnAfterScroll",
                                 &after,
                                 SLOT(received())));
    ASSERT_TRUE(Client().connect(QLatin1String(VelmorBus::Service),
                                 kData,
                                 kDataIface,
                                 "OnBeforeScroll",
                                 &before,
                                 SLOT(received())));
    // The first call takes the data object and connects it.
    result(Call(kData, kDataIface, "GetSelCount"));
    // Moves the register in this process, so each signal has to cross the bus; each check waits up
    // to 10 seconds for its count.
    m_window->Register()->Locate(103);
    EXPECT_TRUE(QTest::qWaitFor([&] { return after.count == 1; }, 10000));
    EXPECT_GE(before.count, 1);
    m_window->Register()->Locate(105);
    EXPECT_TRUE(QTest::qWaitFor([&] { return after.count == 2; }, 10000));
    // Moving onto the same student again reports nothing new.
    m_window->Register()->Locate(105);
    // Gives a signal that must not come 300 ms to arrive.
    QTest::qWait(300);
    EXPECT_EQ(after.count, 2);
}

TEST_F(AutomationServerTest, BadCallsGetAnErrorThatNamesTheMember)
{
    // Each case holds a label, a target, arguments, the expected error name and a text the message
    // must contain; an empty text matches any message.
    const struct
    {
        const char *what;
        QString path;
        QString iface;
        QString member;
        QVariantList arguments;
        QString errorName;
        QString mentions;
    } cases[] = {
            {"wrong type",
             kApp,
             kAppIface,
             "Login",
             {42, 43},
             "org.freedesktop.DBus.Error.UnknownMethod",
             "Login"},
            {"too many",
             kData,
             kDataIface,
             "GetSelCount",
             {1},
             "org.freedesktop.DBus.Error.UnknownMethod",
             "GetSelCount"},
            {"unknown plug-in",
             kPlugins,
             kPluginsIface,
             "Item",
             {QVariant::fromValue(QDBusVariant(QString("Nope")))},
             VelmorBus::Failed,
             "Модуль \"Nope\" не найден"},
            {"position out of range",
             kPlugins,
             kPluginsIface,
             "Item",
             {QVariant::fromValue(QDBusVariant(99))},
             VelmorBus::InvalidArgs,
             "99"},
            {"another process's transaction",
             kData,
             kDataIface,
             "FillSelectedList",
             {7},
             VelmorBus::InvalidArgs,
             "TransactionHandle"},
            {"journal in a transaction",
             kApp,
             kAppIface,
             "Journal",
             {"x",
              QVariant::fromValue(QDBusVariant(QString())),
              QVariant::fromValue(QDBusVariant(QString())),
              5,
              0},
             VelmorBus::InvalidArgs,
             "TransactionHandle"},
            {"not a date",
             kApp,
             kAppIface,
             "SetCurrentDate",
             {"31.12.2026"},
             VelmorBus::InvalidArgs,
             "31.12.2026"},
            {"unknown field",
             kData,
             kDataIface,
             "GetData",
             {"NO_SUCH_FIELD"},
             VelmorBus::Failed,
             ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QDBusMessage reply = Call(c.path, c.iface, c.member, c.arguments);
        // ASSERT, so an unexpected success stops the case before its error name is read.
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        EXPECT_EQ(reply.errorName(), c.errorName);
        EXPECT_TRUE(reply.errorMessage().contains(c.mentions))
                << reply.errorMessage().toStdString();
    }
    // The host goes on answering.
    EXPECT_EQ(result(Call(kData, kDataIface, "GetSelCount")).toInt(), 1);
}

TEST_F(AutomationServerTest, AClientThatGoesAwayMidCallLeavesTheHostAnswering)
{
    {
        // A separately named connection that can be dropped alone while its call is still pending.
        QDBusConnection gone = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "gone");
        QDBusMessage message = QDBusMessage::createMethodCall(
                QLatin1String(VelmorBus::Service), kData, kDataIface, "GetSelectedList");
        message.setArguments({"FIO", ";"});
        gone.asyncCall(message);
        QDBusConnection::disconnectFromBus("gone");
    }
    // Leaves the host time to finish the orphaned call before the next one.
    QTest::qWait(200);
    EXPECT_EQ(result(Call(kData, kDataIface, "GetSelCount")).toInt(), 1);
}

#ifdef VELMOR_TEST_PLUGIN

TEST_F(AutomationServerTest, APluginCommandRunsAsFromTheMenuAndNeedsItsRight)
{
    // The fixture's installation has no rights file; SYSDBA holds every right once they count.
    TDMTestHooks::SetRightsLoaded(*DM, true);
    // Looks the item up by FriendlyName; the path it gets lies under kPlugins and serves the
    // item's own interface.
    const QVariant path = result(Call(kPlugins,
                                      kPluginsIface,
                                      "Item",
                                      {QVariant::fromValue(QDBusVariant(QString("VelmTest")))}));
    const QString item = path.value<QDBusObjectPath>().path();
    ASSERT_TRUE(item.startsWith(kPlugins + "/")) << item.toStdString();
    EXPECT_EQ(result(Call(item, kItemIface, "FriendlyName")).toString(), "VelmTest");

    // Action names the command, and the other entries are the values that command reads.
    QVariantMap params{{"Action", "Log"}, {"Message", "Команда через шину"}};
    result(Call(item, kItemIface, "Execute", {params}));
    EXPECT_EQ(m_log.Lines("Команда через шину").size(), 1);
    EXPECT_TRUE(result(Call(item, kItemIface, "Connect")).toBool());

    // The plug-in's own failure comes back with its message.
    const QDBusMessage failed = Call(item,
                                     kItemIface,
                                     "Execute",
                                     {QVariantMap{{"Action", "Fail"}, {"Message", "не вышло"}}});
    EXPECT_EQ(failed.errorName(), VelmorBus::Failed);
    EXPECT_EQ(failed.errorMessage(), "не вышло");

    // A user without the right of "Log" is refused before the plug-in runs.
    TDMTestHooks::SetUserName(*DM, "ivanova");
    TDMTestHooks::SetAllRights(*DM, {"Log"});
    TDMTestHooks::SetAllowedRights(*DM, {});
    const QDBusMessage refused = Call(item, kItemIface, "Execute", {params});
    EXPECT_EQ(refused.errorName(), VelmorBus::AccessDenied);
    EXPECT_TRUE(refused.errorMessage().contains("Log"));
    EXPECT_EQ(m_log.Lines("Команда через шину").size(), 1);
    // Without an Action there is nothing to run.
    EXPECT_EQ(Call(item, kItemIface, "Execute", {QVariantMap{}}).errorName(),
              VelmorBus::InvalidArgs);
    // Restores SYSDBA for whatever runs next on the shared DM.
    TDMTestHooks::SetUserName(*DM, "SYSDBA");
}

#endif

// The switch is matched without regard to case, with the prefix --, - or /; a bare word does not
// count.
TEST(CommandLine, AutomationIsAnOptionOrASwitch)
{
    const struct
    {
        QStringList arguments;
        bool automation;
    } cases[] = {
            {{"--automation"}, true},
            {{"--Automation"}, true},
            {{"-Automation"}, true},
            {{"/automation"}, true},
            {{"-nosplash"}, false},
            {{"automation"}, false},
            {{}, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TCommandLine(c.arguments).Automation(), c.automation)
                << c.arguments.join(' ').toStdString();
}

#include "tst_automationserver.moc"
