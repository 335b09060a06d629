/*
 * Tests that register and unregister a plug-in library as a server and create objects from it.
 * Each test runs against its own TempRegistry, so every registry write lands in that fixture's
 * file. The tests check the keys written under Software\Classes and under the plug-in key. They
 * check the refusal messages for broken libraries, and that a refusal leaves the registry file
 * unchanged byte for byte. They also check the failure messages of CreateComObject. The fixtures
 * are prebuilt plug-in libraries found through TestPluginPath, and SetUp stops a test when the
 * plain one is missing.
 */
#include "errorof.h"
#include "tempregistry.h"

#include <lxlib/lxerror.h>
#include <lxlib/registry.h>
#include <velmcom/comregistry.h>
#include <velmcom/comserver.h>
#include <velmtypelib/ivelmplugin.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

namespace {

const QUuid plainClass
        = QUuid::fromString(QStringLiteral("{BE5133A7-BA17-4844-9107-3CE1F93B26C4}"));
const QUuid spareClass
        = QUuid::fromString(QStringLiteral("{A8611932-143F-4B88-8211-6293BF48EABF}"));
const QString plainProgId = QStringLiteral("VelmTest.PlainObject");

QString DefaultValue(const QString &key)
{
    // The value under the empty name is what the tests treat as a key's default value; SetValue
    // with an empty name writes the same slot.
    return Registry().Value(key, QString());
}

QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // ASSERT_TRUE inside a void helper only returns from the helper; the calling test carries on
    // after a failed open.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class ComServerTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(QFileInfo::exists(plainLibrary)) << "fixtures not built"; }

    // A fixture member, so it is built before each test body and destroyed after it; the redirect
    // and the log file cover the whole test.
    TempRegistry registry;
    const QString plainLibrary = TestPluginPath(QStringLiteral("velmtest_plainobject"));
};

} // namespace

TEST_F(ComServerTest, RegisterWritesTheClassAndThePluginKeyAndUnregisterRemovesThem)
{
    RegisterServer(plainLibrary);

    const QString classKey
            = QStringLiteral("Software\\Classes\\CLSID\\{BE5133A7-BA17-4844-9107-3CE1F93B26C4}");
    EXPECT_EQ(DefaultValue("Software\\Classes\\VelmTest.PlainObject\\CLSID"),
              "{BE5133A7-BA17-4844-9107-3CE1F93B26C4}");
    EXPECT_EQ(DefaultValue(classKey + "\\InprocServer32"),
              QFileInfo(plainLibrary).absoluteFilePath());
    EXPECT_EQ(DefaultValue(classKey + "\\ProgID"), plainProgId);
    const QString pluginKey = rgPluginsKey() + '\\' + plainProgId;
    EXPECT_EQ(Registry().Value(pluginKey, "LoadBehavior"), "3");
    EXPECT_EQ(Registry().Value(pluginKey, "FriendlyName"), "Plain object");
    EXPECT_EQ(ComRegistry::ClassIdFromProgId(plainProgId), plainClass);
    EXPECT_EQ(ComRegistry::LibraryPath(plainClass), QFileInfo(plainLibrary).absoluteFilePath());
    // Registration is also expected to leave a line in the log that the fixture captures.
    EXPECT_TRUE(registry.LogText().contains("Registered VelmTest.PlainObject"));

    // Registering again changes nothing.
    RegisterServer(plainLibrary);
    // After the second registration the plug-ins key still holds exactly one subkey, the ProgId.
    EXPECT_EQ(Registry().SubKeys(rgPluginsKey()), QStringList{plainProgId});

    UnregisterServer(plainLibrary);
    EXPECT_FALSE(Registry().KeyExists(classKey));
    EXPECT_FALSE(Registry().KeyExists("Software\\Classes\\VelmTest.PlainObject"));
    EXPECT_FALSE(Registry().KeyExists(pluginKey));
    // ErrorOf turns the throw of the lookup into its message, so the missing class can be compared
    // as text.
    EXPECT_EQ(ErrorOf([] { ComRegistry::ClassIdFromProgId(plainProgId); }),
              "The class \"VelmTest.PlainObject\" is not registered");
}

TEST_F(ComServerTest, UnregisterLeavesAClassThatAnotherLibraryHolds)
{
    RegisterServer(plainLibrary);
    const QString serverKey = ComRegistry::ClassKey(plainClass) + "\\InprocServer32";
    // Pointing InprocServer32 at another path makes the class belong to that library.
    // Unregistering plainLibrary must then keep both the server value and the ProgId mapping.
    Registry().SetValue(serverKey, QString(), "/opt/other/libplain.so");

    UnregisterServer(plainLibrary);
    EXPECT_EQ(DefaultValue(serverKey), "/opt/other/libplain.so");
    EXPECT_EQ(ComRegistry::ClassIdFromProgId(plainProgId), plainClass);
    EXPECT_TRUE(registry.LogText().contains("left it alone"));
}

TEST_F(ComServerTest, ABrokenLibraryIsRefusedWithItsNameAndNothingIsWritten)
{
    const QString textFile = QDir(registry.Dir()).filePath("libtext.so");
    WriteFile(textFile, "not a library");
    // A path the registry could not give back (its values end at 255 characters).
    QString longDir = registry.Dir();
    // Adds 19-character pieces until the path passes 260 characters, well over the 255 the
    // registry keeps.
    while (longDir.size() < 260)
        longDir += QStringLiteral("/deeper_folder_name");
    ASSERT_TRUE(QDir().mkpath(longDir));
    const QString longPath = longDir + "/libplain.so";
    // A link to the real plug-in, so the length of its path is the only thing wrong with it.
    ASSERT_TRUE(QFile::link(plainLibrary, longPath));

    struct Case
    {
        QString path;
        QString reason;
    };
    const QList<Case> cases = {
            {registry.Dir() + "/libmissing.so", "the file does not exist"},
            {textFile, "it is not a plug-in library"},
            {TestPluginPath("velmtest_nofactory"), "its root object is not a class factory"},
            {TestPluginPath("velmtest_noclassid"), "its manifest has no ClassId text"},
            {TestPluginPath("velmtest_badclassid"),
             "its ClassId \"{not-a-class-id}\" is not a class id"},
            {TestPluginPath("velmtest_badprogid"),
             "the ProgId \"..\\..\\Velmor\\Evil\" is not a valid name"},
            {longPath, "its path is longer than 255 characters"},
    };
    // A valid registration comes first, so the snapshot holds real content that each refused path
    // must leave untouched.
    RegisterServer(plainLibrary);
    const QByteArray before = FileBytes(registry.FileName());
    for (const Case &c : cases) {
        // Register and unregister must both refuse with the same message, starting with the path
        // as given.
        const QString message = ErrorOf([&] { RegisterServer(c.path); });
        EXPECT_TRUE(message.startsWith(
                QStringLiteral("The plug-in library %1 cannot be registered: ").arg(c.path)))
                << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        EXPECT_EQ(ErrorOf([&] { UnregisterServer(c.path); }), message);
        // Comparing the whole file shows that not even part of a key was written before the
        // refusal.
        EXPECT_EQ(FileBytes(registry.FileName()), before) << c.path.toStdString();
    }
}

TEST_F(ComServerTest, CreateComObjectMakesAnObjectOfTheRegisteredClass)
{
    RegisterServer(plainLibrary);
    // Two calls give two distinct objects, each starting with one reference. AddRef then returns
    // 2, and two releases of the first object reach 0.
    IVelmUnknown *first = CreateComObject(plainClass);
    IVelmUnknown *second = CreateComObject(plainClass);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    // The plain fixture's object is not an IVelmPlugin.
    EXPECT_EQ(dynamic_cast<IVelmPlugin *>(first), nullptr);
    EXPECT_EQ(first->AddRef(), 2) << "a new object carries one reference for its caller";
    EXPECT_EQ(first->Release(), 1);
    EXPECT_EQ(first->Release(), 0);
    EXPECT_EQ(second->Release(), 0);
}

TEST_F(ComServerTest, CreateComObjectNamesTheLibraryInEveryFailure)
{
    const QString textFile = QDir(registry.Dir()).filePath("libtext.so");
    WriteFile(textFile, "not a library");
    const QString missing = registry.Dir() + "/libmissing.so";
    const QString noFactory = TestPluginPath("velmtest_nofactory");

    struct Case
    {
        QString library; // registered for spareClass; empty: not registered
        QString message;
    };
    const QList<Case> cases = {
            {{}, "The class {A8611932-143F-4B88-8211-6293BF48EABF} is not registered"},
            {missing, QStringLiteral("The plug-in library %1 does not exist").arg(missing)},
            {textFile, QStringLiteral("The plug-in library %1 cannot be loaded: ").arg(textFile)},
            {noFactory,
             QStringLiteral("The plug-in library %1 has no class factory").arg(noFactory)},
            {plainLibrary,
             QStringLiteral("The plug-in library %1 serves the class "
                            "{BE5133A7-BA17-4844-9107-3CE1F93B26C4}, not "
                            "{A8611932-143F-4B88-8211-6293BF48EABF}")
                     .arg(plainLibrary)},
    };
    for (const Case &c : cases) {
        // The spare class key is removed at the start of each round, so one case's registration
        // never carries into the next.
        Registry().DeleteKey(ComRegistry::ClassKey(spareClass));
        if (!c.library.isEmpty())
            ComRegistry::RegisterClass("VelmTest.Spare", spareClass, c.library);
        const QString message = ErrorOf([] { CreateComObject(spareClass); });
        // Only the prefix is compared: the textFile case continues with the loader's own reason,
        // which is not fixed.
        EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
    }
}
