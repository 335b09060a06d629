/*
 * Checks the limits on loading XML: nesting depth and input size. These are tested through
 * LxXml::setContent, through a TXMLIniFile built from a file, and through Windows1251Xml::parse on
 * an in-memory blob. Each refusal must raise an LxError naming the file or the given source
 * together with the limit. The fixture supplies a temporary directory, and settingsError turns a
 * failed load into its message.
 */
#include "testfiles.h"
#include <lxlib/lxerror.h>
#include <lxlib/lxxml.h>
#include <lxlib/windows1251xml.h>
#include <lxlib/xmlinifile.h>

#include <QDomDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray nested(int depth)
{
    return "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" + QByteArray("<a>").repeated(depth)
           + QByteArray("</a>").repeated(depth);
}

class LxXmlTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    // The message of the LxError that loading the file as a settings file raises.
    static QString settingsError(const QString &fileName)
    {
        try {
            // The constructor loads the file; an empty string means it loaded without error.
            TXMLIniFile ini(fileName);
        } catch (const LxError &error) {
            return error.message();
        }
        return {};
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(LxXmlTest, DeeplyNestedSettingsFileIsRefusedWithItsName)
{
    const QString deep = path("Velmor5.xml");
    // 200000 levels, far past the limit.
    ASSERT_TRUE(writeBytes(deep, nested(200000)));
    const QString message = settingsError(deep);
    EXPECT_TRUE(message.contains(deep)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("глубже 256"))) << message.toStdString();
}

TEST_F(LxXmlTest, DepthLimitCountsTheRootAndNamesWhereItIsPassed)
{
    QDomDocument document;
    // Exactly MaxDepth levels, counting the root, are accepted.
    EXPECT_TRUE(LxXml::setContent(document, nested(LxXml::MaxDepth)));
    EXPECT_EQ(document.elementsByTagName(QStringLiteral("a")).count(), LxXml::MaxDepth);

    QString message;
    int line = 0;
    int column = 0;
    EXPECT_FALSE(
            LxXml::setContent(document, nested(LxXml::MaxDepth + 1), &message, &line, &column));
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 3 * (LxXml::MaxDepth + 1));
    // A refused document leaves the old content in place.
    EXPECT_EQ(document.elementsByTagName(QStringLiteral("a")).count(), LxXml::MaxDepth);
}

TEST_F(LxXmlTest, DefaultSettingsStillLoad)
{
    // The shipped defaults must still load under both limits.
    TXMLIniFile ini(QStringLiteral(VELMOR_SOURCE_DIR "/installation/options/DefaultSettings.xml"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("TfmDossier"), QStringLiteral("VSTColWidth"), 0), 180);
}

TEST_F(LxXmlTest, TooBigFileIsRefusedUnread)
{
    const QString big = path("big.xml");
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over MaxSize, with no data written, so the refusal must come from the size alone.
    ASSERT_TRUE(file.resize(LxXml::MaxSize + 1)); // sparse: nothing is written
    file.close();

    struct Case
    {
        const char *what;
        QString fileName;
    };
    const Case cases[] = {
            {"a file past the limit", big},
            // No size to check: reading stops one byte past the limit.
            {"a device without end", QStringLiteral("/dev/zero")},
    };
    for (const Case &c : cases) {
        const QString message = settingsError(c.fileName);
        EXPECT_TRUE(message.contains(c.fileName)) << c.what << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("64 МБ")))
                << c.what << ": " << message.toStdString();
    }
}

TEST_F(LxXmlTest, TooBigBlobIsRefusedWithItsName)
{
    // The blob is MaxSize spaces plus the tags, which puts it over the limit.
    QByteArray blob = "<Props>" + QByteArray(LxXml::MaxSize, ' ') + "</Props>";
    QDomDocument document;
    try {
        // The third argument names the source for the error message.
        Windows1251Xml::parse(document, blob, QStringLiteral("SETTINGS пользователя IVANOV"));
        FAIL() << "no error";
    } catch (const LxError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("SETTINGS пользователя IVANOV")))
                << error.message().toStdString();
        EXPECT_TRUE(error.message().contains(QStringLiteral("64 МБ")))
                << error.message().toStdString();
    }
}
