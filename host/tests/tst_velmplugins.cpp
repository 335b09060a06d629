/*
 * Exercises the plug-in collection TVelmPlugins as it is read from the plug-ins key of a registry
 * file owned by each test, with TestLog capturing what it logs. PluginRegistryTest writes
 * registrations and builds a collection from them. TestPluginTest registers the framework's test
 * plug-in library under three names so items can really connect and run commands.
 * PluginCommandTest turns action XML into menu commands through TMenuBuilder, with hooks that
 * record errors. The last tests drive --regserver and --unregserver through VelmorMain and check
 * how TCommandLine picks the server option.
 */
#include "commandline.h"
#include "hostfixture.h"
#include "menuutils.h"
#include "pluginfixture.h"
#include "velmapplication.h"
#include "velmmain.h"
#include "velmpluginitem.h"
#include "velmplugins.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/registry.h>
#include <velmcom/comregistry.h>
#include <velmcom/comserver.h>
#include <velmdm/tdm.h>
#include <velmdm/tdmtesthooks.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmplugin.h>

#include <QAction>
#include <QDomDocument>
#include <QMainWindow>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// A class id that no server is registered for in these tests, so items made from it never connect.
const char kClassId[] = "{6D1C4D2A-33B1-4F7E-9C55-0B6A1E2F3A41}";

// Registrations below the plug-ins key of a registry file of the test's own.
class PluginRegistryTest : public testing::Test
{
protected:
    // loadBehavior null: the value is left out.
    void addPlugin(const QString &subkey, const QString &loadBehavior, const QString &friendly)
    {
        const QString key = rgPluginsKey() + '\\' + subkey;
        Registry registry;
        registry.CreateKey(key);
        // Only a null string leaves LoadBehavior out; an empty one would still be written.
        if (!loadBehavior.isNull())
            registry.SetValue(key, "LoadBehavior", loadBehavior);
        registry.SetValue(key, "FriendlyName", friendly);
    }

    // The collection read from the registry, as Prepare makes it; the test owns one reference.
    TVelmPlugins *update(IVelmApplication *application = nullptr)
    {
        // The collection starts with the test's reference, which each test releases. With a null
        // application it still reads the registry, as the tests without a plug-in show.
        auto *plugins = new TVelmPlugins;
        plugins->AddRef();
        plugins->Init(application);
        plugins->Update();
        return plugins;
    }

    TestRegistry m_registry;
    TestLog m_log;
};

TEST_F(PluginRegistryTest, WithoutThePluginsKeyTheCollectionIsEmpty)
{
    TVelmPlugins *plugins = update();
    EXPECT_EQ(plugins->Count(), 0);
    // With no plug-ins nothing can refuse, so closing is allowed.
    EXPECT_TRUE(plugins->BeforeApplClose());
    plugins->Release();
}

TEST_F(PluginRegistryTest, BrokenRegistrationsAreLoggedAndSkipped)
{
    // Three of the four registrations are broken: a ProgID nobody registered, no LoadBehavior, and
    // a LoadBehavior that is not a number.
    addPlugin("A.ClassNobodyRegistered", "0", "A");
    addPlugin(kClassId, {}, "NoLoadBehavior");
    addPlugin("{11111111-2222-3333-4444-555555555555}", "often", "NotANumber");
    // A class-id subkey with a numeric LoadBehavior is kept even though nothing serves it.
    addPlugin("{22222222-2222-3333-4444-555555555555}", "0", "Good");
    TVelmPlugins *plugins = update();
    ASSERT_EQ(plugins->Count(), 1);
    EXPECT_EQ(plugins->Item(0)->FriendlyName(), "Good");
    // Each warning is the error, a blank and the subkey.
    const QStringList warnings = m_log.Lines("[WARNING]");
    ASSERT_EQ(warnings.size(), 3);
    const struct
    {
        const char *subkey;
        const char *mentions;
    } expected[] = {
            {"A.ClassNobodyRegistered", "A.ClassNobodyRegistered"},
            {kClassId, "LoadBehavior"},
            {"{11111111-2222-3333-4444-555555555555}", "LoadBehavior"},
    };
    for (const auto &e : expected) {
        // A blank plus the subkey picks the warning about that one registration, and exactly one
        // must match.
        const QStringList lines = warnings.filter(QString(" ") + e.subkey);
        ASSERT_EQ(lines.size(), 1) << e.subkey;
        EXPECT_TRUE(lines.first().endsWith(QString(" ") + e.subkey));
        EXPECT_TRUE(lines.first().contains(e.mentions));
    }
    plugins->Release();
}

TEST_F(PluginRegistryTest, ItemsAreFoundByFriendlyNameOrPosition)
{
    // A class-id subkey needs no ProgID registration; its ProgId is the subkey's text.
    addPlugin(kClassId, "0", "Twin");
    // Same friendly name as the first entry; the registry lists this subkey after kClassId, so it
    // is item 1.
    addPlugin("{FFFFFFFF-2222-3333-4444-555555555555}", "2", "Twin");
    TVelmPlugins *plugins = update();
    ASSERT_EQ(plugins->Count(), 2);
    IVelmPluginItem *first = plugins->Item(0);
    EXPECT_EQ(first->ProgId(), kClassId);
    EXPECT_EQ(first->Guid(), QUuid::fromString(QString(kClassId)));
    // LoadBehavior 0 does not connect, and nothing serves this class anyway.
    EXPECT_FALSE(first->Connect());
    EXPECT_EQ(first->Plugin(), nullptr);
    EXPECT_EQ(plugins->Item("Twin"), first); // the first of two with one name
    EXPECT_EQ(plugins->Item(QVariant(1))->FriendlyName(), "Twin");
    // LoadBehavior is read from the registry's text as a number.
    EXPECT_EQ(static_cast<TVelmPluginItem *>(plugins->Item(1))->LoadBehavior(), 2);
    EXPECT_TRUE(
            m_log.Text().contains(QString("Found plugin: ") + kClassId + "; GUID = " + kClassId));

    const struct
    {
        QVariant index;
        const char *message;
    } failures[] = {
            {QVariant("twin"), "Модуль \"twin\" не найден"}, // names are case-sensitive
            {QVariant(2), "Нет модуля с номером 2"},
            {QVariant(-1), "Нет модуля с номером -1"},
    };
    // Name and index lookups fail with different messages; index 2 is past the last of the two
    // items.
    for (const auto &f : failures) {
        try {
            plugins->Item(f.index);
            ADD_FAILURE() << f.message;
        } catch (const LxError &error) {
            EXPECT_EQ(error.message(), f.message);
        }
    }
    // A disconnected item answers for its plug-in and refuses to run commands.
    EXPECT_TRUE(first->BeforeApplClose());
    const std::unique_ptr<ILxParams> params = CoLxParams::Create();
    try {
        first->Execute(params.get());
        ADD_FAILURE() << "executed";
    } catch (const LxError &error) {
        EXPECT_EQ(error.message(), "Plugin is not connected.");
    }
    plugins->Release();
}

TEST_F(PluginRegistryTest, EnumerationKeepsOneCursorAndClonesStartAfresh)
{
    // The registry lists subkeys by name.
    addPlugin("{CCCCCCCC-0000-0000-0000-000000000000}", "0", "C");
    addPlugin("{AAAAAAAA-0000-0000-0000-000000000000}", "0", "A");
    addPlugin("{BBBBBBBB-0000-0000-0000-000000000000}", "0", "B");
    TVelmPlugins *plugins = update();
    const auto names = [](const QVariantList &items) {
        QStringList list;
        for (const QVariant &item : items)
            list << item.value<IVelmPluginItem *>()->FriendlyName();
        return list;
    };
    // NewEnum hands out the collection's one enumerator, so every caller shares its cursor.
    IEnumVariant *enumeration = plugins->NewEnum();
    QVariantList items;
    // Two asked and two delivered gives S_OK; Next appends to the list it is given instead of
    // replacing it.
    EXPECT_EQ(enumeration->Next(2, items), S_OK);
    EXPECT_EQ(names(items), (QStringList{"A", "B"}));
    // Made while the cursor is after B, yet the clone starts again from the first item.
    IEnumVariant *clone = enumeration->Clone();
    // Only C is left, fewer than the two asked for, so S_FALSE; items now holds all three because
    // Next appended.
    EXPECT_EQ(plugins->NewEnum()->Next(2, items), S_FALSE); // NewEnum keeps the cursor
    EXPECT_EQ(names(items), (QStringList{"A", "B", "C"}));
    // The cursor is already at the end, so skipping one fails with S_FALSE.
    EXPECT_EQ(enumeration->Skip(1), S_FALSE);
    enumeration->Reset();
    EXPECT_EQ(enumeration->Skip(3), S_OK);

    QVariantList cloned;
    // Five asked, three delivered: S_FALSE.
    EXPECT_EQ(clone->Next(5, cloned), S_FALSE);
    EXPECT_EQ(names(cloned), (QStringList{"A", "B", "C"}));
    plugins->Release();
    // The clone keeps the items alive after the collection is gone.
    EXPECT_EQ(cloned.at(2).value<IVelmPluginItem *>()->FriendlyName(), "C");
    clone->Release();
    // Both the collection and its items reach a zero count only once the clone is released.
    EXPECT_TRUE(m_log.Text().contains("End plugins destroying. RefCount = 0"));
    EXPECT_TRUE(m_log.Text().contains("End PluginItem destroying. RefCount = 0"));
}

#ifdef VELMOR_TEST_PLUGIN

// The class id the test plug-in library serves; all three TestPluginTest entries resolve to it.
const char kTestClassId[] = "{6A885A9B-6FAA-49FF-8CC1-79D67B055C65}";

// The framework's test plug-in registered three times: by its ProgID, by an alias ProgID and by
// its class id, so the collection holds (in the registry's order) A = VelmTest.Alias,
// B = VelmTest.VelmPlugin and C = its class id, each making its own plug-in object.
class TestPluginTest : public PluginRegistryTest
{
protected:
    void SetUp() override
    {
        // Commands run for a logged-in user only; SYSDBA holds every right.
        ASSERT_NE(DM, nullptr);
        // These hooks make the data module act as logged in as SYSDBA with rights loaded, without
        // a database login.
        TDMTestHooks::SetUserName(*DM, "SYSDBA");
        TDMTestHooks::SetRightsLoaded(*DM, true);
        // Registers the library, then an extra ProgID for the same class, so A and B differ only
        // in the name they are found by.
        RegisterServer(VELMOR_TEST_PLUGIN);
        ComRegistry::RegisterClass(
                "VelmTest.Alias", QUuid::fromString(QString(kTestClassId)), VELMOR_TEST_PLUGIN);
        addPlugin("VelmTest.Alias", "0", "A");
        addPlugin("VelmTest.VelmPlugin", "0", "B");
        addPlugin(kTestClassId, "0", "C");
    }

    // Passes the fixture's application, which each connected plug-in then reports as its
    // Application.
    TVelmPlugins *update() { return PluginRegistryTest::update(&m_application); }

    // Builds the parameters the test plug-in reads: Action always, Value only when one is given.
    QVariant execute(IVelmPluginItem *item, const QString &action, const QVariant &value = {})
    {
        const std::unique_ptr<ILxParams> params = CoLxParams::Create();
        params->SetValue("Action", action);
        if (value.isValid())
            params->SetValue("Value", value);
        return item->Execute(params.get());
    }

    TVelmApplication m_application;
};

TEST_F(TestPluginTest, ConnectingCreatesAndInitialisesThePluginObject)
{
    Registry().SetValue(rgPluginsKey() + "\\VelmTest.VelmPlugin", "LoadBehavior", "3");
    // A LoadBehavior 0 class-id entry is kept unconnected, but this one is connected during
    // Update, and its failure drops it with one warning.
    addPlugin("{0BADC1A5-0000-0000-0000-000000000000}", "3", "Unregistered");
    TVelmPlugins *plugins = update();
    ASSERT_EQ(plugins->Count(), 3); // the class nobody serves is logged and skipped
    EXPECT_EQ(m_log.Lines("[WARNING]").filter("{0BADC1A5").size(), 1);
    // A keeps LoadBehavior 0 and stays disconnected until asked.
    EXPECT_FALSE(plugins->Item("A")->Connect());
    IVelmPluginItem *b = plugins->Item("B");
    ASSERT_TRUE(b->Connect()); // LoadBehavior 3 connects at once
    EXPECT_EQ(b->Guid(), QUuid::fromString(QString(kTestClassId)));
    EXPECT_EQ(execute(b, "Echo", "ok"), QVariant("ok"));

    IVelmPluginItem *c = plugins->Item("C");
    c->SetConnect(true);
    ASSERT_NE(c->Plugin(), nullptr);
    EXPECT_EQ(c->Plugin()->Application(), &m_application);
    EXPECT_EQ(execute(c, "Log", {}), QVariant(true));
    c->SetConnect(true); // no second object
    c->SetConnect(false);
    EXPECT_EQ(c->Plugin(), nullptr);
    // The one object destroyed so far is C's, by its disconnect.
    EXPECT_EQ(m_log.Lines("Start VelmTest destroying.").size(), 1);
    plugins->Release();
    // Releasing the collection also destroys B's object, the second.
    EXPECT_EQ(m_log.Lines("Start VelmTest destroying.").size(), 2);
}

TEST_F(TestPluginTest, BeforeApplCloseAsksFromTheLastUntilTheFirstRefusal)
{
    TVelmPlugins *plugins = update();
    // Connects all three, each its own plug-in object, and tags each with its name so the log
    // shows who was asked.
    for (const char *name : {"A", "B", "C"}) {
        IVelmPluginItem *item = plugins->Item(name);
        item->SetConnect(true);
        execute(item, "Tag", name);
    }
    EXPECT_TRUE(plugins->BeforeApplClose());
    EXPECT_EQ(m_log.Lines("VelmTest BeforeApplClose").size(), 3);

    // From now on only B refuses.
    execute(plugins->Item("B"), "RefuseClose");
    const int before = m_log.Lines("VelmTest BeforeApplClose").size();
    EXPECT_FALSE(plugins->BeforeApplClose());
    const QStringList asked = m_log.Lines("VelmTest BeforeApplClose").mid(before);
    // Asking goes from C to B and stops at B's refusal, so A is never asked.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked.at(0).endsWith("BeforeApplClose C"));
    EXPECT_TRUE(asked.at(1).endsWith("BeforeApplClose B"));
    plugins->Item("C")->SetConnect(false); // a disconnected item agrees without asking
    // B still refuses, so closing stays refused.
    EXPECT_FALSE(plugins->BeforeApplClose());
    plugins->Release();
}

// Menu commands run against the collection; errors are recorded instead of shown.
class PluginCommandTest : public TestPluginTest
{
protected:
    // Wraps the given actions in a UI document with an empty menu and toolbars, builds them
    // against m_window and returns the action named act, or null.
    QAction *build(const QString &actions)
    {
        m_document.setContent("<UI><Actions>" + actions + "</Actions><Menu/><Toolbars/></UI>");
        TMenuBuilder::CommandHooks hooks;
        // The collection is fetched when a command runs, so each test sets m_plugins before
        // triggering.
        hooks.plugins = [this] { return m_plugins; };
        // The tests below see plug-in failures arrive at showError, and lookup, creation and
        // rights failures at onError.
        hooks.showError = [this](const QString &message) { m_shown << message; };
        hooks.onError = [this](const std::exception &error) {
            m_raised << QString::fromLocal8Bit(error.what());
        };
        m_actions = TMenuBuilder(&m_window, {}, hooks).Build(m_document.documentElement());
        return m_actions.value("act");
    }

    void TearDown() override
    {
        // Tests that never read a collection leave this null.
        if (m_plugins)
            m_plugins->Release();
    }

    QDomDocument m_document;
    QMainWindow m_window;
    QHash<QString, QAction *> m_actions;
    TVelmPlugins *m_plugins = nullptr;
    QStringList m_shown;
    QStringList m_raised;
};

TEST_F(PluginCommandTest, AutoUnloadDisconnectsAlsoAfterAFailedCommand)
{
    m_plugins = update();
    // AutoUnload is set on B, and Fail makes the plug-in fail with the given message.
    QAction *act = build(R"(<Action Name="act" Plugin="B" AutoUnload="1"><Params>
        <Param Name="Action" Value="Fail"/><Param Name="Message" Value="нет данных"/>
        </Params></Action>)");
    // Each run connects a new object, fails, shows the message, unloads and destroys it.
    for (int run = 1; run <= 2; ++run) {
        act->trigger();
        EXPECT_EQ(m_shown.size(), run);
        EXPECT_EQ(m_shown.last(), "нет данных");
        EXPECT_FALSE(m_plugins->Item("B")->Connect());
        EXPECT_EQ(m_log.Lines("Unload B").size(), run);
        EXPECT_EQ(m_log.Lines("Start VelmTest destroying.").size(), run);
    }
    // The plug-in's failure went to showError only.
    EXPECT_TRUE(m_raised.isEmpty());
}

TEST_F(PluginCommandTest, APluginThatThrowsLeavesTheHostRunning)
{
    m_plugins = update();
    build(R"(<Action Name="act" Plugin="C"><Params><Param Name="Action" Value="Throw"/></Params>
             </Action>
             <Action Name="actLog" Plugin="C"><Params><Param Name="Action" Value="Log"/>
             <Param Name="Message" Value="still here"/></Params></Action>
             <Action Name="actNobody" Plugin="Nobody"/>)");
    m_actions.value("act")->trigger();
    EXPECT_EQ(m_shown, QStringList{"VelmTest threw"});
    EXPECT_TRUE(m_plugins->Item("C")->Connect()); // no AutoUnload: it stays
    m_actions.value("actLog")->trigger();
    EXPECT_EQ(m_log.Lines("still here").size(), 1);
    EXPECT_EQ(m_log.Lines("Unload").size(), 0);

    // A name not in the collection goes to onError, and nothing more is shown.
    m_actions.value("actNobody")->trigger();
    EXPECT_EQ(m_raised, QStringList{"Модуль \"Nobody\" не найден"});
    EXPECT_EQ(m_shown.size(), 1);
}

TEST_F(PluginCommandTest, APluginThatCannotBeCreatedIsReportedAndStaysDisconnected)
{
    // Points the alias ProgID at a library that does not exist, so creating A's object fails.
    ComRegistry::RegisterClass("VelmTest.Alias",
                               QUuid::fromString(QString(kTestClassId)),
                               m_registry.Dir() + "/missing.so");
    m_plugins = update();
    build(R"(<Action Name="act" Plugin="A"><Params><Param Name="Action" Value="Echo"/></Params>
             </Action>)");
    m_actions.value("act")->trigger();
    ASSERT_EQ(m_raised.size(), 1);
    EXPECT_TRUE(m_raised.first().contains("missing.so")) << m_raised.first().toStdString();
    EXPECT_TRUE(m_shown.isEmpty());
    EXPECT_FALSE(m_plugins->Item("A")->Connect());
}

// The right is checked where the command runs: a shortcut or another plug-in reaches the
// command without the menu item that the rights switched off.
TEST_F(PluginCommandTest, ACommandWithoutItsRightIsRefusedBeforeThePluginRuns)
{
    ASSERT_NE(DM, nullptr);
    // IVANOV has act and Echo as governed rights and none of them allowed.
    TDMTestHooks::SetUserName(*DM, "IVANOV");
    TDMTestHooks::SetAllRights(*DM, {"act", "Echo"});
    TDMTestHooks::SetAllowedRights(*DM, {});
    TDMTestHooks::SetRightsLoaded(*DM, true);
    m_plugins = update();
    build(R"(<Action Name="act" Plugin="B"><Params><Param Name="Action" Value="Log"/>
             <Param Name="Message" Value="ran"/></Params></Action>)");
    // Refused before any connection: B stays disconnected and its Log command never runs.
    m_actions.value("act")->trigger();
    ASSERT_EQ(m_raised.size(), 1);
    EXPECT_TRUE(m_raised.first().contains("Недостаточно прав")) << m_raised.first().toStdString();
    EXPECT_FALSE(m_plugins->Item("B")->Connect());
    EXPECT_TRUE(m_log.Lines("ran").isEmpty());

    IVelmPluginItem *item = m_plugins->Item("B");
    item->SetConnect(true);
    // Execute itself checks the right, not only the menu.
    EXPECT_THROW(execute(item, "Echo", "x"), LxError);
    EXPECT_NO_THROW(execute(item, "Tag", "t")); // a command no right governs runs

    // Allowing both rights lets the direct call and the menu command through.
    TDMTestHooks::SetAllowedRights(*DM, {"Echo", "act"});
    EXPECT_EQ(execute(item, "Echo", "x"), QVariant("x"));
    m_actions.value("act")->trigger();
    EXPECT_EQ(m_log.Lines("ran").size(), 1);
}

TEST_F(PluginRegistryTest, RegserverAndUnregserverWriteAndRemoveTheRegistration)
{
    // VelmorMain may change the global debug level, so it is restored at the end.
    const int debugLevel = DebugLevel;
    // Builds an argv with the program name first; the byte arrays stay alive in bytes while
    // VelmorMain reads the pointers.
    const auto run = [](const QStringList &arguments) {
        QList<QByteArray> bytes{"velmor"};
        for (const QString &argument : arguments)
            bytes << argument.toLocal8Bit();
        QList<char *> argv;
        for (QByteArray &b : bytes)
            argv << b.data();
        return VelmorMain(int(argv.size()), argv.data());
    };
    const QString key = rgPluginsKey() + "\\VelmTest.VelmPlugin";
    // Writes the plug-in's key with its friendly name and maps its ProgID to the class id.
    EXPECT_EQ(run({"--regserver", VELMOR_TEST_PLUGIN}), 0);
    EXPECT_EQ(Registry().Value(key, "FriendlyName"), "VelmTest");
    EXPECT_EQ(ComRegistry::ClassIdFromProgId("VelmTest.VelmPlugin"),
              QUuid::fromString(QString(kTestClassId)));
    EXPECT_EQ(run({"--unregserver", VELMOR_TEST_PLUGIN}), 0);
    EXPECT_FALSE(Registry().KeyExists(key));
    // A library that does not exist and a missing library argument both end with 1 and leave no
    // key.
    EXPECT_EQ(run({"--regserver", m_registry.Dir() + "/missing.so"}), 1);
    EXPECT_EQ(run({"--regserver"}), 1);
    EXPECT_FALSE(Registry().KeyExists(key));
    DebugLevel = debugLevel;
}

#endif

TEST(CommandLine, ServerRegistrationTakesTheFirstOptionAndItsLibrary)
{
    using Action = TCommandLine::ServerAction;
    // The first of --regserver or --unregserver sets the action, and the argument after it is the
    // library, empty when there is none. Other spellings, such as a capital or a single dash, are
    // not recognised.
    const struct
    {
        QStringList arguments;
        Action action;
        QString library;
    } cases[] = {
            {{}, Action::None, {}},
            {{"--regserver", "a.so"}, Action::Register, "a.so"},
            {{"-U", "X", "--unregserver", "b.so", "--regserver", "a.so"},
             Action::Unregister,
             "b.so"},
            {{"--regserver"}, Action::Register, {}},
            {{"--RegServer", "a.so", "-regserver", "b.so"}, Action::None, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const TCommandLine line(c.arguments);
        EXPECT_EQ(line.ServerRegistration(), c.action);
        EXPECT_EQ(line.ServerLibrary(), c.library);
    }
}

} // namespace
