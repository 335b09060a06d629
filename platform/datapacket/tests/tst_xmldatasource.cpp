/*
 * Tests TXMLDataSource, which parses a data packet file and calls a metadata callback once the
 * fields are known, then a row callback with each ROW's attributes. read() collects both
 * callbacks' output and the error string into a ReadResult. The cases check that two encodings and
 * letter cases read alike, that field kinds and sizes come from fieldtype, lookup by name, and
 * files that are empty, cut off or not packets.
 */
#include "packetfixture.h"

#include <lxlib/lxerror.h>
#include <lxlib/xmldatasource.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ReadResult
{
    bool parsed = false;
    QStringList fields;
    QList<QStringList> rows; // "NAME=value" in document order
    // Expected to be 1: the fields are announced once per Parse.
    int metadataCalls = 0;
    QString error;
};

// Rows keep only the attributes a ROW carries, as raw text: a row may list 5 of 12 fields.
ReadResult read(const QString &fileName)
{
    ReadResult result;
    TXMLDataSource source(fileName);
    result.parsed = source.Parse(
            [&] {
                ++result.metadataCalls;
                for (int i = 0; i < source.FieldCount(); ++i)
                    result.fields << source.Field(i).name;
            },
            [&](const QXmlStreamAttributes &attributes) {
                QStringList row;
                for (const QXmlStreamAttribute &a : attributes)
                    row << a.name().toString() + u'=' + a.value().toString();
                result.rows << row;
            });
    // Read after Parse, so it holds the failure text, which includes the file name.
    result.error = source.ErrorString();
    return result;
}

} // namespace

// Values come back unconverted, for example "AMOUNT=-0,5" with its comma. An empty attribute stays
// as "NAME=".
TEST(XMLDataSource, WindowsAndUtf8LowerCaseReadAlike)
{
    const ReadResult upper = read(dataFile("all_types.xml"));
    const ReadResult lower = read(dataFile("lower_utf8.xml"));
    for (const ReadResult *r : {&upper, &lower}) {
        ASSERT_TRUE(r->parsed) << qPrintable(r->error);
        EXPECT_EQ(r->metadataCalls, 1);
        EXPECT_EQ(r->fields.size(), 12);
        ASSERT_EQ(r->rows.size(), 2);
        EXPECT_EQ(r->rows.at(0),
                  (QStringList{"ID=2", "NAME=", "FLAG=FALSE", "AMOUNT=-0,5", "STAMP=20090102"}));
        // Character references keep CR, LF and TAB; the entities come back.
        EXPECT_EQ(r->rows.at(1).at(1), QStringLiteral("NAME=Иванов & <Co> \"x\" 'y'\r\n\tz"));
    }
}

TEST(XMLDataSource, FieldKindsAndLookUp)
{
    TXMLDataSource source(dataFile("all_types.xml"));
    // Empty callbacks are accepted, so only the metadata is read.
    ASSERT_TRUE(source.Parse({}, {}));
    const struct
    {
        const char *name;
        TXMLFieldDef::Kind kind;
        int size;
        bool binary;
    } cases[] = {
            {"ID", TXMLFieldDef::Float, 8, false},
            {"name", TXMLFieldDef::String, 40, false},
            {"NUM", TXMLFieldDef::Integer, 4, false},
            {"FLAG", TXMLFieldDef::Boolean, 2, false},
            {"BORN", TXMLFieldDef::Date, 4, false},
            {"AT_TIME", TXMLFieldDef::Time, 4, false},
            {"STAMP", TXMLFieldDef::DateTime, 8, false},
            {"PHOTO", TXMLFieldDef::Blob, 8, true},
            {"NOTE", TXMLFieldDef::Blob, 8, false},
    };
    for (const auto &c : cases) {
        // "name" finds NAME, so the lookup ignores letter case.
        const TXMLFieldDef &field = source.FieldByName(QString::fromLatin1(c.name));
        EXPECT_EQ(field.kind, c.kind) << c.name;
        EXPECT_EQ(field.size, c.size) << c.name;
        EXPECT_EQ(field.binary, c.binary) << c.name;
    }
    // An unknown name throws LxError rather than returning a default field.
    try {
        source.FieldByName(QStringLiteral("MISSING"));
        FAIL();
    } catch (const LxError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field \"MISSING\" not found."));
    }
}

TEST(XMLDataSource, NoRowsAndBrokenFiles)
{
    QTemporaryDir dir;
    const QString head = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>"
            "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
            "<FIELD attrname=\"ID\" fieldtype=\"i4\"/><FIELD attrname=\"X\" fieldtype=\"i8\"/>"
            "</FIELDS></METADATA><ROWDATA>");
    const struct
    {
        const char *name;
        QString text;
        bool parsed;
        int rows;
    } cases[] = {
            {"no rows", head + QStringLiteral("</ROWDATA></DATAPACKET>"), true, 0},
            {"empty rowdata", head.chopped(9) + QStringLiteral("<ROWDATA/></DATAPACKET>"), true, 0},
            {"cut off", head + QStringLiteral("<ROW ID=\"1\"/><ROW ID="), false, 1},
            {"bad entity",
             head + QStringLiteral("<ROW ID=\"&nbsp;\"/></ROWDATA></DATAPACKET>"),
             false,
             0},
            {"not a packet", QStringLiteral("<?xml version=\"1.0\"?><Props/>"), false, 0},
            {"empty", QString(), false, 0},
    };
    for (const auto &c : cases) {
        const QString name = dir.filePath(QStringLiteral("p.xml"));
        writePacket(name, c.text);
        const ReadResult r = read(name);
        EXPECT_EQ(r.parsed, c.parsed) << c.name;
        EXPECT_EQ(r.rows.size(), c.rows) << c.name;
        if (!c.parsed)
            EXPECT_TRUE(r.error.contains(name)) << c.name << ": " << qPrintable(r.error);
    }
    // Built before the file is rewritten, and it still parses the new text, so the file is read by
    // Parse. The i8 field X has kind Unknown and size 0.
    TXMLDataSource unknown(dir.filePath(QStringLiteral("p.xml")));
    writePacket(dir.filePath(QStringLiteral("p.xml")),
                head + QStringLiteral("</ROWDATA></DATAPACKET>"));
    ASSERT_TRUE(unknown.Parse({}, {}));
    EXPECT_EQ(unknown.Field(1).kind, TXMLFieldDef::Unknown);
    EXPECT_EQ(unknown.Field(1).size, 0);
    EXPECT_FALSE(read(dir.filePath(QStringLiteral("missing.xml"))).parsed);
}
