/*
 * Tests DS2XML, which writes a packet source as an XML data packet to a device or a file. Query
 * sources are checked byte for byte against a hand-written file, with excluded columns, and at the
 * limits of scaled integers; memory sources cover kinds a query never yields, the refusal of an
 * unsupported type, string escaping and encoding, output larger than the writer's pieces, and a
 * failed file write.
 */
#include "packetfixture.h"

#include <velmpacket/ds2xml.h>
#include <velmpacket/packetsource.h>
#include <velmpacket/querypacketsource.h>

#include <lxlib/lxerror.h>

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

// Rows held in memory: the kinds a query never gives (currency, auto-increment) and a type
// the format has no text for.
class ListSource : public TPacketSource
{
public:
    QList<TPacketField> fields;
    QList<QVariantList> rows;

    QList<TPacketField> Fields() const override { return fields; }
    // m_row starts at -1, so the first Next selects row 0 and Next turns false once past the last
    // row; a null QVariant stands for NULL.
    bool Next() override { return ++m_row < rows.size(); }
    bool IsNull(int field) const override { return rows.at(m_row).at(field).isNull(); }
    QVariant Value(int field) const override { return rows.at(m_row).at(field); }

private:
    int m_row = -1;
};

// Writes the whole packet into memory and returns its bytes; progress calls are recorded only when
// a list is given.
QByteArray write(TPacketSource &source, QChar separator = u',', QList<int> *progress = nullptr)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    DS2XML(
            source,
            buffer,
            [&](int row) {
                if (progress)
                    progress->append(row);
            },
            separator);
    return buffer.data();
}

} // namespace

TEST(DS2XML, EveryColumnTypeIsWrittenByteForByte)
{
    fb::TestDatabase db;
    fillAllTypes(db);
    fb::Transaction tr(db.database());
    // Ordering by ID puts the row with ID 2 before the large ID, the order the file holds them in.
    fb::Query q(tr, QStringLiteral("select * from T_ALL order by ID"));
    q.execute();
    TQueryPacketSource source(q);
    QList<int> progress;
    const QByteArray written = write(source, u',', &progress);
    EXPECT_EQ(written, readFile(dataFile("all_types.xml")));
    // Two rows give the calls 1 and 2, one after each row written.
    EXPECT_EQ(progress, (QList<int>{1, 2}));
}

TEST(DS2XML, ExcludedColumnsAndAPointAsSeparator)
{
    fb::TestDatabase db;
    fillAllTypes(db);
    fb::Transaction tr(db.database());
    fb::Query q(tr, QStringLiteral("select ID, AMOUNT, RATE, NOTE from T_ALL where ID > 2"));
    q.execute();
    // The lower-case "note" still drops NOTE, since exclusion ignores case; ID > 2 keeps only the
    // second row, and '.' shows in AMOUNT and RATE.
    TQueryPacketSource source(q, {QStringLiteral("note")});
    const QString text = QString::fromLatin1(write(source, u'.'));
    EXPECT_TRUE(text.contains(QLatin1String(
            "<ROW ID=\"9007199254740993\" AMOUNT=\"1234567890123.45\" RATE=\"1.5\"/>")))
            << qPrintable(text);
    EXPECT_FALSE(text.contains(QLatin1String("NOTE")));
}

// NUMERIC and BIGINT values are written from their scaled integers: the digits at the edges.
TEST(DS2XML, ExactDigitsOfScaledIntegers)
{
    fb::TestDatabase db;
    fb::Transaction tr(db.database());
    // Each column is one edge: zero, a lone fraction, trailing zeros, a fraction of zeros only,
    // narrower numerics, the smallest bigint and numeric(18,4), and eighteen fraction digits
    // needing seventeen padding zeros.
    fb::Query q(
            tr,
            QStringLiteral("select cast(0 as numeric(18,4)) A, cast(-0.0001 as numeric(18,4)) B, "
                           "cast(12.3400 as numeric(18,4)) C, cast(-12 as numeric(18,4)) D, "
                           "cast(100.5 as numeric(9,2)) E, cast(-0.05 as numeric(4,2)) F, "
                           "cast(-9223372036854775808 as bigint) G, "
                           "cast(-922337203685477.5808 as numeric(18,4)) H, "
                           "cast(0.000000000000000001 as numeric(18,18)) I "
                           "from RDB$DATABASE"));
    q.execute();
    TQueryPacketSource source(q);
    const QString text = QString::fromLatin1(write(source, u'.'));
    EXPECT_TRUE(text.contains(QLatin1String(
            "<ROW A=\"0\" B=\"-0.0001\" C=\"12.34\" D=\"-12\" E=\"100.5\" F=\"-0.05\" "
            "G=\"-9223372036854775808\" H=\"-922337203685477.5808\" I=\"0.000000000000000001\"/>")))
            << qPrintable(text);
}

TEST(DS2XML, KindsOutsideTheDatabaseAndTheRefusedOne)
{
    ListSource source;
    source.fields = {{QStringLiteral("PRICE"), TPacketFieldType::Currency},
                     {QStringLiteral("N"), TPacketFieldType::AutoInc, 0, true, true}};
    // The second row's null PRICE is left out of its ROW, and 2.25 comes out with the default ','
    // as "2,25".
    source.rows = {{2.25, 7}, {QVariant(), 8}};
    EXPECT_EQ(write(source),
              QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>"
                         "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                         "<FIELD attrname=\"PRICE\" fieldtype=\"r8\" SUBTYPE=\"Money\"/>"
                         "<FIELD attrname=\"N\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\" "
                         "required=\"true\" readonly=\"true\"/>"
                         "</FIELDS></METADATA><ROWDATA><ROW PRICE=\"2,25\" N=\"7\"/>"
                         "<ROW N=\"8\"/></ROWDATA></DATAPACKET>"));

    ListSource refused;
    refused.fields = {{QStringLiteral("ID"), TPacketFieldType::Integer},
                      {QStringLiteral("ODD"),
                       TPacketFieldType::Unsupported,
                       0,
                       false,
                       false,
                       QStringLiteral("INT128")}};
    refused.rows = {{1, 2}};
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    try {
        DS2XML(refused, buffer, {}, u',');
        FAIL() << "an unsupported type was written";
    } catch (const LxError &e) {
        // The message names the column in quotes together with the source's own type name.
        EXPECT_TRUE(e.message().contains(QLatin1String("\"ODD\""))) << qPrintable(e.message());
        EXPECT_TRUE(e.message().contains(QLatin1String("INT128")));
    }
    // A row is present, yet the buffer stays empty: the unsupported type is refused before any
    // byte reaches the device.
    EXPECT_TRUE(buffer.data().isEmpty());
}

// A string goes into the packet in one pass (escaped and encoded together), with a short cut
// for plain runs: the characters at the edges of each path.
TEST(DS2XML, StringCharactersAtTheEdgesOfTheCodePage)
{
    struct Case
    {
        QString text;
        QByteArray bytes;
    };
    // Plain ASCII and the apostrophe pass unchanged; &, <, > and the double quote become entities;
    // CR, LF, tab and characters outside the code page become references, a surrogate pair as one
    // code point; lone surrogates become 65533; 0x7F stays a byte, 0x80 does not.
    const QList<Case> cases = {
            {QStringLiteral("Az 09 ~'x'"), "Az 09 ~'x'"},
            {QStringLiteral("Иванов Яя"), "\xC8\xE2\xE0\xED\xEE\xE2 \xDF\xFF"},
            {QStringLiteral("ёЁ№"), "\xB8\xA8\xB9"},
            {QStringLiteral("Ґґ Її Єє Ўў"), "\xA5\xB4 \xAF\xBF \xAA\xBA \xA1\xA2"},
            {QStringLiteral("\u00A0«»–—€…"), "\xA0\xAB\xBB\x96\x97\x88\x85"},
            {QStringLiteral("& < > \" '"), "&amp; &lt; &gt; &quot; '"},
            {QStringLiteral("a\r\nb\tc"), "a&#13;&#10;b&#9;c"},
            {QStringLiteral("é中"), "&#233;&#20013;"},
            {QString::fromUcs4(U"x\U0001F600y"), "x&#128512;y"},
            {QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y") + QChar(0xDC00),
             "x&#65533;y&#65533;"},
            // Characters XML cannot hold are left out.
            {QStringLiteral("a") + QChar(0x01) + QChar(0x1F) + QChar(0xFFFF) + QStringLiteral("b"),
             "ab"},
            {QStringLiteral("\u007F\u0080"), "\x7F&#128;"},
            {QString(), ""},
    };
    ListSource source;
    source.fields = {{QStringLiteral("S"), TPacketFieldType::String}};
    QByteArray expected;
    for (const Case &c : cases) {
        source.rows.append({c.text});
        expected += "<ROW S=\"" + c.bytes + "\"/>";
    }
    const QByteArray written = write(source);
    // Adding 9, the length of "<ROWDATA>", compares only the rows, not the header or field list.
    const qsizetype start = written.indexOf("<ROWDATA>") + 9;
    EXPECT_EQ(written.mid(start, written.indexOf("</ROWDATA>") - start), expected);
}

// The writer hands its bytes over in pieces: rows across many of them, and a value larger than
// a piece.
TEST(DS2XML, APacketLargerThanItsBufferIsWrittenWhole)
{
    ListSource source;
    source.fields = {{QStringLiteral("N"), TPacketFieldType::Integer},
                     {QStringLiteral("S"), TPacketFieldType::String}};
    // Each of the 3000 rows holds 200 identical characters, one byte each in the code page, plus
    // an ampersand that grows to five bytes.
    const QString row = QString(200, QChar(0x0416)) + u'&';
    const QByteArray rowBytes = QByteArray(200, '\xC6') + "&amp;";
    QByteArray expected;
    for (int i = 0; i < 3000; ++i) {
        source.rows.append({i, row});
        expected += "<ROW N=\"" + QByteArray::number(i) + "\" S=\"" + rowBytes + "\"/>";
    }
    // The last row's 300000 '<' each become the four bytes of "&lt;", 1,200,000 bytes in one
    // value.
    source.rows.append({-1, QString(300000, u'<')});
    expected += "<ROW N=\"-1\" S=\"" + QByteArray(300000, '<').replace("<", "&lt;") + "\"/>";
    const QByteArray written = write(source);
    const qsizetype start = written.indexOf("<ROWDATA>") + 9;
    // EXPECT_TRUE with == reports a mismatch without printing both megabyte-long values.
    EXPECT_TRUE(written.mid(start, written.indexOf("</ROWDATA>") - start) == expected);
    EXPECT_TRUE(written.endsWith("</ROWDATA></DATAPACKET>"));
}

TEST(DS2XML, AFailedFileLeavesThePreviousOne)
{
    fb::TestDatabase db;
    const QString name = db.folder() + QStringLiteral("/out.xml");
    writeFile(name, "before");
    ListSource refused;
    refused.fields = {{QStringLiteral("ODD"), TPacketFieldType::Unsupported}};
    // The file overload throws the same refusal, and the old contents "before" survive it, so a
    // refused packet does not replace the existing file.
    EXPECT_THROW(DS2XML(refused, name, {}, u','), LxError);
    EXPECT_EQ(readFile(name), QByteArray("before"));
}
