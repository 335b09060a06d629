/*
 * Tests the registry kept in ini files. The fixture points the machine file at a temporary file
 * through VELMOR_REGISTRY, and the user's config directory at a temporary one through
 * XDG_CONFIG_HOME. It restores or unsets XDG_CONFIG_HOME afterwards. The tests cover
 * case-insensitive keys with either separator, Cyrillic and long values, write failures, and
 * separate user and machine files. They also cover a user layer that VELMOR_REGISTRY_LAYER=user
 * routes writes to, and that reads lay over the machine file unless the machine's Version is
 * newer.
 */
#include "testfiles.h"
#include <lxlib/lxerror.h>
#include <lxlib/lxutils.h>
#include <lxlib/registry.h>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

namespace {

const QString kProduct = QStringLiteral("Software\\Orvane\\Velmor\\5");

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_fileName = m_dir.filePath(QStringLiteral("registry.ini"));
        qputenv("VELMOR_REGISTRY", QFile::encodeName(m_fileName));
        // Null when the variable was unset, which lets TearDown choose between unsetting and
        // restoring it.
        m_previousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
    }
    void TearDown() override
    {
        qunsetenv("VELMOR_REGISTRY");
        if (m_previousConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_previousConfig);
    }

    QTemporaryDir m_dir;
    QString m_fileName;
    QByteArray m_previousConfig;
};

TEST_F(RegistryTest, KeysWithBackslashesAndAnyCase)
{
    Registry registry;
    EXPECT_FALSE(registry.KeyExists(kProduct));
    registry.CreateKey(kProduct);
    // Keys match regardless of case, and '/' works as a separator as well as '\'.
    EXPECT_TRUE(registry.KeyExists(QStringLiteral("software\\ORVANE\\velmor\\5")));
    EXPECT_TRUE(registry.KeyExists(QStringLiteral("Software/Orvane")));

    // The first spelling of a value name is kept: later writes under "SERVERNAME" change the
    // value, while ValueNames still lists "ServerName".
    SetRegValue(QStringLiteral("SOFTWARE\\orvane\\Velmor\\5"),
                QStringLiteral("ServerName"),
                QStringLiteral("$Personal"));
    SetRegValue(kProduct, QStringLiteral("SERVERNAME"), QStringLiteral("localhost"));
    EXPECT_EQ(GetRegValue(kProduct, QStringLiteral("servername")), QStringLiteral("localhost"));
    EXPECT_EQ(registry.ValueNames(kProduct), QStringList({"ServerName"}));
    // A missing value or key reads as an empty string rather than throwing.
    EXPECT_EQ(GetRegValue(kProduct, QStringLiteral("Missing")), QString());
    EXPECT_EQ(GetRegValue(QStringLiteral("Software\\Nowhere"), QStringLiteral("x")), QString());

    // One key in the file, whatever spelling was used.
    EXPECT_EQ(registry.SubKeys(QStringLiteral("software")), QStringList({"Orvane"}));
}

TEST_F(RegistryTest, CyrillicValuesRoundTrip)
{
    Registry().CreateKey(kProduct);
    const QString value = QStringLiteral("Медицинский университет, \"Главный\" корпус");
    SetRegValue(kProduct, QStringLiteral("ARMName"), value);
    EXPECT_EQ(GetRegValue(kProduct, QStringLiteral("ARMName")), value);
}

TEST_F(RegistryTest, ValuesOf256CharactersReadAsEmpty)
{
    Registry().CreateKey(kProduct);
    // 255 non-ASCII characters still read back; at 256 characters the value reads as empty even
    // though it exists.
    const QString fits(255, QChar(0x0416));
    const QString tooLong(256, QLatin1Char('x'));
    SetRegValue(kProduct, QStringLiteral("Fits"), fits);
    SetRegValue(kProduct, QStringLiteral("TooLong"), tooLong);
    EXPECT_EQ(GetRegValue(kProduct, QStringLiteral("Fits")), fits);
    EXPECT_EQ(GetRegValue(kProduct, QStringLiteral("TooLong")), QString());
    EXPECT_TRUE(Registry().ValueExists(kProduct, QStringLiteral("TooLong")));
}

TEST_F(RegistryTest, SetRegValueNeedsAnExistingKey)
{
    try {
        // Writing under a missing key throws with ENOENT's system text and does not create the
        // key.
        SetRegValue(kProduct, QStringLiteral("ServerName"), QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const LxError &error) {
        EXPECT_EQ(error.message(), QString::fromLocal8Bit(std::strerror(ENOENT)));
    }
    EXPECT_FALSE(Registry().KeyExists(kProduct));
}

TEST_F(RegistryTest, SubKeysValuesAndDeletion)
{
    Registry registry;
    const QString plugins = kProduct + QStringLiteral("\\Plugins");
    for (const char *name : {"orders", "Dossier", "MarkBook", "b_studyplan"})
        registry.CreateKey(plugins + QLatin1Char('\\') + QLatin1String(name));
    // Subkeys come back sorted without regard to case: b_studyplan, Dossier, MarkBook, orders.
    EXPECT_EQ(registry.SubKeys(plugins),
              QStringList({"b_studyplan", "Dossier", "MarkBook", "orders"}));
    EXPECT_TRUE(registry.ValueNames(plugins + QStringLiteral("\\orders")).isEmpty());

    // "Orders" addresses the key created as "orders".
    const QString orders = plugins + QStringLiteral("\\Orders");
    SetRegValue(orders, QStringLiteral("LoadBehavior"), QStringLiteral("3"));
    SetRegValue(orders, QStringLiteral("FriendlyName"), QStringLiteral("orders"));
    EXPECT_EQ(registry.ValueNames(orders), QStringList({"FriendlyName", "LoadBehavior"}));

    // The key outlives its last value.
    registry.DeleteValue(orders, QStringLiteral("loadbehavior"));
    registry.DeleteValue(orders, QStringLiteral("FriendlyName"));
    EXPECT_TRUE(registry.KeyExists(orders));
    EXPECT_TRUE(registry.ValueNames(orders).isEmpty());

    // And the parent outlives its last subkey.
    registry.DeleteKey(plugins + QStringLiteral("\\DOSSIER"));
    EXPECT_FALSE(registry.KeyExists(plugins + QStringLiteral("\\Dossier")));
    // Deleting the parent also removes its remaining subkeys, as the empty SubKeys of kProduct
    // below shows.
    registry.DeleteKey(plugins);
    EXPECT_FALSE(registry.KeyExists(plugins));
    EXPECT_TRUE(registry.KeyExists(kProduct));
    EXPECT_TRUE(registry.SubKeys(kProduct).isEmpty());
}

// The user's keys never go into the machine's file, which every user of the machine shares,
// not even when $VELMOR_REGISTRY names it.
TEST_F(RegistryTest, CurrentUserKeysLiveInTheUsersOwnFile)
{
    const QString userFile = m_dir.filePath(QStringLiteral("config/velmor/registry.ini"));
    // The user file is XDG_CONFIG_HOME/velmor/registry.ini; the machine file is taken from
    // VELMOR_REGISTRY.
    EXPECT_EQ(Registry::FileName(RegRoot::CurrentUser), userFile);
    EXPECT_EQ(Registry::FileName(RegRoot::LocalMachine), m_fileName);

    Registry machine(RegRoot::LocalMachine);
    Registry user(RegRoot::CurrentUser);
    machine.CreateKey(kProduct);
    user.CreateKey(kProduct);
    SetRegValue(kProduct, QStringLiteral("Language"), QStringLiteral("en"), RegRoot::CurrentUser);
    EXPECT_EQ(GetRegValue(kProduct, QStringLiteral("Language"), RegRoot::CurrentUser),
              QStringLiteral("en"));
    // The default root is the machine file, which does not see the user's value.
    EXPECT_EQ(GetRegValue(kProduct, QStringLiteral("Language")), QString());
    EXPECT_EQ(machine.SubKeys(QString()), QStringList({"Software"}));
    EXPECT_TRUE(readBytes(userFile).contains("Language=en"));
    EXPECT_FALSE(readBytes(m_fileName).contains("Language"));

    // Without XDG_CONFIG_HOME (or with a relative one) the file is in ~/.config.
    for (const char *config : {"", "relative"}) {
        // An empty or relative value falls back to ~/.config.
        qputenv("XDG_CONFIG_HOME", config);
        EXPECT_EQ(Registry::FileName(RegRoot::CurrentUser),
                  QDir::homePath() + QStringLiteral("/.config/velmor/registry.ini"));
    }
}

TEST_F(RegistryTest, AFileThatCannotBeWrittenRaises)
{
    // A path below a regular file cannot be created, not even by root.
    writeBytes(m_fileName, "");
    // A path under a regular file fails with ENOTDIR, and the error message starts with that
    // system text.
    const QString blocked = m_fileName + QStringLiteral("/registry.ini");
    qputenv("VELMOR_REGISTRY", QFile::encodeName(blocked));
    try {
        Registry().CreateKey(kProduct);
        FAIL() << "no error";
    } catch (const LxError &error) {
        EXPECT_TRUE(error.message().startsWith(QString::fromLocal8Bit(std::strerror(ENOTDIR))))
                << error.message().toStdString();
    }
    // Reading from the unwritable location gives empty, not an error.
    EXPECT_EQ(GetRegValue(kProduct, QStringLiteral("x")), QString());
}

TEST_F(RegistryTest, AReadOnlyFileRaises)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "file permissions do not stop root";
    qputenv("VELMOR_REGISTRY", QFile::encodeName(m_fileName));
    Registry().CreateKey(kProduct);
    // The owner can only read; the next write must throw.
    QFile::setPermissions(m_fileName, QFile::ReadOwner);
    EXPECT_THROW(SetRegValue(kProduct, QStringLiteral("ServerName"), QStringLiteral("x")), LxError);
}

} // namespace

TEST_F(RegistryTest, TheUsersLayerIsReadOverTheMachineAndWrittenByTheUpdater)
{
    Registry machine;
    machine.CreateKey(kProduct + QStringLiteral("\\Plugins\\Dossier"));
    SetRegValue(kProduct, QStringLiteral("BinPath"), QStringLiteral("/usr/bin"));
    SetRegValue(kProduct, QStringLiteral("Version"), QStringLiteral("5.0.1.10"));
    SetRegValue(kProduct, QStringLiteral("ServerName"), QStringLiteral("db"));

    // The updater's process writes the layer only.
    qputenv("VELMOR_REGISTRY_LAYER", "user");
    SetRegValue(kProduct, QStringLiteral("BinPath"), QStringLiteral("/home/u/client/5.0.1.11/bin"));
    SetRegValue(kProduct, QStringLiteral("Version"), QStringLiteral("5.0.1.11"));
    machine.CreateKey(kProduct + QStringLiteral("\\Plugins\\Orders"));
    qunsetenv("VELMOR_REGISTRY_LAYER");

    // MachineFile reads the machine file alone, without the layer.
    EXPECT_EQ(GetRegValue(kProduct, QStringLiteral("BinPath"), RegRoot::MachineFile),
              QStringLiteral("/usr/bin"));
    // The default read prefers the layer; ServerName is absent from the layer, so it falls through
    // to the machine's "db".
    EXPECT_EQ(GetRegValue(kProduct, QStringLiteral("BinPath")),
              QStringLiteral("/home/u/client/5.0.1.11/bin"));
    EXPECT_EQ(GetRegValue(kProduct, QStringLiteral("ServerName")), QStringLiteral("db"));
    // Subkeys and value names are merged from both files, sorted, without duplicates.
    EXPECT_EQ(machine.SubKeys(kProduct + QStringLiteral("\\Plugins")),
              QStringList({"Dossier", "Orders"}));
    EXPECT_EQ(machine.ValueNames(kProduct), QStringList({"BinPath", "ServerName", "Version"}));
    // The layer lives in the user's file and is no key of the user's own.
    EXPECT_TRUE(
            Registry(RegRoot::UserLayer).KeyExists(kProduct + QStringLiteral("\\Plugins\\Orders")));
    EXPECT_FALSE(Registry(RegRoot::CurrentUser).KeyExists(kProduct));
    EXPECT_TRUE(Registry(RegRoot::CurrentUser).SubKeys(QString()).isEmpty());

    // A machine installation newer than the user's copy sets the whole layer aside.
    SetRegValue(kProduct, QStringLiteral("Version"), QStringLiteral("5.0.1.12"));
    EXPECT_FALSE(Registry::LayerInForce());
    EXPECT_EQ(GetRegValue(kProduct, QStringLiteral("BinPath")), QStringLiteral("/usr/bin"));
    EXPECT_EQ(machine.SubKeys(kProduct + QStringLiteral("\\Plugins")), QStringList({"Dossier"}));
}
