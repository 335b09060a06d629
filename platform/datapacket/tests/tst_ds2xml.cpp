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
    bool Next() override { return ++m_row < rows.size(); }
    bool IsNull(int field) const override { return rows.at(m_row).at(field).isNull(); }
    QVariant Value(int field) const override { return rows.at(m_row).at(field); }

private:
    int m_row = -1;
};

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
    fb::Query q(tr, QStringLiteral("select * from T_ALL order by ID"));
    q.execute();
    TQueryPacketSource source(q);
    QList<int> progress;
    const QByteArray written = write(source, u',', &progress);
    EXPECT_EQ(written, readFile(dataFile("all_types.xml")));
    EXPECT_EQ(progress, (QList<int>{1, 2}));
}

TEST(DS2XML, ExcludedColumnsAndAPointAsSeparator)
{
    fb::TestDatabase db;
    fillAllTypes(db);
    fb::Transaction tr(db.database());
    fb::Query q(tr, QStringLiteral("select ID, AMOUNT, RATE, NOTE from T_ALL where ID > 2"));
    q.execute();
    TQueryPacketSource source(q, {QStringLiteral("note")});
    const QString text = QString::fromLatin1(write(source, u'.'));
    EXPECT_TRUE(text.contains(QLatin1String(
            "<ROW ID=\"9007199254740993\" AMOUNT=\"1234567890123.45\" RATE=\"1.5\"/>")))
            << qPrintable(text);
    EXPECT_FALSE(text.contains(QLatin1String("NOTE")));
}

TEST(DS2XML, KindsOutsideTheDatabaseAndTheRefusedOne)
{
    ListSource source;
    source.fields = {{QStringLiteral("PRICE"), TPacketFieldType::Currency},
                     {QStringLiteral("N"), TPacketFieldType::AutoInc, 0, true, true}};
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
        EXPECT_TRUE(e.message().contains(QLatin1String("\"ODD\""))) << qPrintable(e.message());
        EXPECT_TRUE(e.message().contains(QLatin1String("INT128")));
    }
    EXPECT_TRUE(buffer.data().isEmpty());
}

TEST(DS2XML, AFailedFileLeavesThePreviousOne)
{
    fb::TestDatabase db;
    const QString name = db.folder() + QStringLiteral("/out.xml");
    writeFile(name, "before");
    ListSource refused;
    refused.fields = {{QStringLiteral("ODD"), TPacketFieldType::Unsupported}};
    EXPECT_THROW(DS2XML(refused, name, {}, u','), LxError);
    EXPECT_EQ(readFile(name), QByteArray("before"));
}
