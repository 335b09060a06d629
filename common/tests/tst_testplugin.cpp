// The plug-in library of the tests, registered and created as the host does it.
#include "stubapplication.h"

#include <lxlib/lxerror.h>
#include <lxlib/registry.h>
#include <tempregistry.h>
#include <velmcom/comregistry.h>
#include <velmcom/comserver.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmplugin.h>

#include <gtest/gtest.h>

namespace {

// The life test creates a second object from this class id directly. Its expectation that every
// lifecycle line appears twice requires this to yield another VelmTest object.
const QUuid testClass = QUuid::fromString(QStringLiteral("{6A885A9B-6FAA-49FF-8CC1-79D67B055C65}"));

class TestPluginTest : public testing::Test
{
protected:
    // Registers the library in the temporary registry and creates the object by prog id. The
    // dynamic_cast checks that the interface survives the library boundary. A failed ASSERT ends
    // SetUp before Init, so the test body never calls through a null plugin.
    void SetUp() override
    {
        RegisterServer(TestPluginPath(QStringLiteral("velmtest_plugin")));
        object = CreateComObject(ComRegistry::ClassIdFromProgId("VelmTest.VelmPlugin"));
        plugin = dynamic_cast<IVelmPlugin *>(object);
        ASSERT_NE(plugin, nullptr) << "the plug-in object is no IVelmPlugin across the library";
        plugin->Init(&appl);
    }
    // Drops the reference CreateComObject gave, unless the test already released it and set object
    // to null, as the life test does.
    void TearDown() override
    {
        if (object)
            object->Release();
    }

    // Sends "Action" always and "Value" only when value is valid. So Execute("Echo") carries no
    // Value entry, and the first test expects true for that case instead of an echo.
    QVariant Execute(const QString &action, const QVariant &value = {})
    {
        auto params = CoLxParams::Create();
        params->SetValue(QStringLiteral("Action"), action);
        if (value.isValid())
            params->SetValue(QStringLiteral("Value"), value);
        return plugin->Execute(params.get());
    }

    // Only LxError is turned into text; any other exception type propagates out of the helper. A
    // command that returns normally gives "<no error>".
    QString ErrorOf(const QString &action)
    {
        try {
            Execute(action);
        } catch (const LxError &error) {
            return error.message();
        }
        return QStringLiteral("<no error>");
    }

    // The tests read the log this collects through LogText. It is declared first, so it exists
    // before appl and the plug-in object.
    TempRegistry registry;
    StubApplication appl;
    IVelmUnknown *object = nullptr;
    IVelmPlugin *plugin = nullptr;
};

} // namespace

TEST_F(TestPluginTest, ExecuteRunsTheCommandsAndReportsFailuresAsMessages)
{
    // The echoed 42 comes back as a qint64, so the comparison must use that type, not int.
    EXPECT_EQ(Execute("Echo", 42), QVariant(qint64(42)));
    EXPECT_EQ(Execute("Echo"), QVariant(true));
    EXPECT_EQ(Execute("Unknown"), QVariant(false));
    EXPECT_EQ(ErrorOf("Fail"), "VelmTest failed");
    EXPECT_EQ(ErrorOf("Throw"), "VelmTest threw");

    EXPECT_EQ(Execute("Log"), QVariant(true));
    EXPECT_EQ(appl.logged, QStringList{"4:"});
    EXPECT_EQ(plugin->Application(), &appl);
}

TEST_F(TestPluginTest, BeforeApplCloseRefusesWhenToldSo)
{
    EXPECT_TRUE(plugin->BeforeApplClose());
    Execute("RefuseClose");
    EXPECT_FALSE(plugin->BeforeApplClose());
    Execute("RefuseClose", false);
    EXPECT_TRUE(plugin->BeforeApplClose());

    // A registry value under the plug-in's key makes it refuse without the RefuseClose command.
    // "Tag" labels the next log line so the expected text can be found.
    Registry().SetValue(rgPluginsKey() + "\\VelmTest.VelmPlugin", "RefuseClose", "1");
    Execute("Tag", "second");
    EXPECT_FALSE(plugin->BeforeApplClose());
    EXPECT_TRUE(registry.LogText().contains("VelmTest BeforeApplClose second"));
}

TEST_F(TestPluginTest, TheObjectLogsItsLifeUnderTheLibrarysName)
{
    IVelmUnknown *second = CreateComObject(testClass);
    // Both Releases return 0, so both objects are destroyed, and each lifecycle line is expected
    // exactly twice.
    EXPECT_EQ(second->Release(), 0);
    EXPECT_EQ(object->Release(), 0);
    // Cleared so TearDown does not release the destroyed object a second time.
    object = nullptr;
    const QString log = registry.LogText();
    for (const char *line : {"On VelmTest addref. RefCount = 1",
                             "On VelmTest release. RefCount = 0",
                             "Start VelmTest destroying.",
                             "End VelmTest destroying. RefCount=0"})
        EXPECT_EQ(log.count(QLatin1String(line)), 2) << line;
}
