/*
 * Tests for the packet table and its summary. A table with one column of each field kind is saved
 * as an XML data packet, checked in places byte by byte, and loaded back. Packets with lower-case
 * elements and other type names must be read, and broken files must raise LxError naming the row
 * and field or the file. Further tests filter rows by column values, group them into a summary
 * that adds up counts but not keys, delete rows by value, and send a summary edit back to the
 * single package row it stands for.
 */
#include "statsummary.h"
#include "stattable.h"

#include <lxlib/lxerror.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TStatTable sample()
{
    TStatTable t;
    // One column per field kind; only the string column has a width.
    t.SetColumns({{u"NAME"_s, TXMLFieldDef::String, 20},
                  {u"N"_s, TXMLFieldDef::Integer, 0},
                  {u"X"_s, TXMLFieldDef::Float, 0},
                  {u"D"_s, TXMLFieldDef::Date, 0},
                  {u"DT"_s, TXMLFieldDef::DateTime, 0},
                  {u"B"_s, TXMLFieldDef::Boolean, 0}});
    int r = t.AppendRow();
    // The name carries XML special characters, both quote kinds, CR LF and a tab, so escaping is
    // exercised on save and load.
    t.SetValue(r, 0, u"Иванов & \"сын\" <2>\r\nстрока\t'"_s);
    // A large integer; comparing it after loading shows whether it came back unchanged.
    t.SetValue(r, 1, 9007199254740993LL);
    t.SetValue(r, 2, 1.5);
    t.SetValue(r, 3, QDate(2025, 8, 31));
    t.SetValue(r, 4, QDateTime(QDate(2008, 12, 31), QTime(12, 30, 45)));
    t.SetValue(r, 5, true);
    // The other five columns of this row stay null and must come back null.
    r = t.AppendRow(); // nulls everywhere but the name
    t.SetValue(r, 0, u"Ωmega"_s);
    return t;
}

} // namespace

TEST(StatTable, PacketRoundTripKeepsTypesWidthsAndNulls)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"data.xml"_s);
    const TStatTable t = sample();
    t.Save(file);
    const QByteArray bytes = [&] {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }();
    // The file must start with exactly this declaration and metadata; the integer field carries no
    // WIDTH attribute.
    EXPECT_TRUE(
            bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>"
                             "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
                             "<FIELD attrname=\"NAME\" fieldtype=\"string\" WIDTH=\"20\"/>"
                             "<FIELD attrname=\"N\" fieldtype=\"i4\"/>"));
    // No raw newline anywhere: the CR LF inside the name is written escaped, and elements are not
    // put on separate lines.
    EXPECT_FALSE(bytes.contains('\n'));
    // A date-time is written as yyyymmddThh:mm:ss followed by three millisecond digits, so
    // 12:30:45.000 becomes "12:30:45000".
    EXPECT_TRUE(bytes.contains("DT=\"20081231T12:30:45000\""));
    // Ω is written as a numeric character reference, and the null fields of the second row are
    // left out of its ROW element.
    EXPECT_TRUE(bytes.contains("<ROW NAME=\"&#937;mega\"/>")) << bytes.toStdString();

    const TStatTable back = TStatTable::Load(file);
    EXPECT_EQ(back.Columns(), t.Columns());
    ASSERT_EQ(back.RowCount(), 2);
    for (int c = 0; c < t.ColumnCount(); ++c) {
        SCOPED_TRACE(t.Columns().at(c).name.toStdString());
        // Row 0 must match value for value; for the null row only validity is compared.
        EXPECT_EQ(back.Value(0, c), t.Value(0, c));
        EXPECT_EQ(back.Value(1, c).isValid(), t.Value(1, c).isValid());
    }
}

// Packets of other producers: lower-case elements, their own type names.
TEST(StatTable, ReadsForeignPackets)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"data.xml"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Here i2 must load as an integer column, fixed must take a comma as decimal separator, and
    // dateTime must use ISO form; the empty params element must not get in the way.
    f.write("<?xml version=\"1.0\" standalone=\"yes\"?><datapacket "
            "Version=\"2.0\"><metadata><fields>"
            "<field attrname=\"CS1\" fieldtype=\"i2\"/><field attrname=\"R\" fieldtype=\"fixed\"/>"
            "<field attrname=\"W\" fieldtype=\"dateTime\"/></fields><params/></metadata>"
            "<rowdata><row CS1=\"7\" R=\"2,5\" W=\"2024-09-01T00:00:00\"/></rowdata></datapacket>");
    f.close();
    const TStatTable t = TStatTable::Load(file);
    ASSERT_EQ(t.RowCount(), 1);
    EXPECT_EQ(t.Columns().at(0).kind, TXMLFieldDef::Integer);
    EXPECT_EQ(t.Value(0, 0).toInt(), 7);
    EXPECT_DOUBLE_EQ(t.Value(0, 1).toDouble(), 2.5);
    EXPECT_EQ(t.Value(0, 2).toDateTime().date(), QDate(2024, 9, 1));
}

TEST(StatTable, BadFilesNameFileRowAndField)
{
    QTemporaryDir dir;
    const struct
    {
        const char *content;
        const char *expected;
    } cases[] = {
            {"<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"N\" fieldtype=\"i4\"/></FIELDS>"
             "</METADATA><ROWDATA><ROW N=\"1\"/><ROW N=\"x1\"/></ROWDATA></DATAPACKET>",
             "строка 2: значение \"x1\" не подходит для поля \"N\""},
            {"<DATAPACKET><METADATA><FIELDS>", "data.xml"},
    };
    // The same path is overwritten each round. The first case fails on the second row's "x1" (rows
    // counted from 1), and the second is cut off inside the metadata, so its message must name the
    // file.
    for (const auto &c : cases) {
        const QString file = dir.filePath(u"data.xml"_s);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        try {
            TStatTable::Load(file);
            // Reached only when Load did not throw.
            ADD_FAILURE() << c.content;
        } catch (const LxError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected)))
                    << e.message().toStdString();
        }
    }
}

TEST(StatTable, FilterGroupAndDelete)
{
    TStatTable t;
    t.SetColumns({{u"SPECIALITY"_s, TXMLFieldDef::String, 100},
                  {u"EDUFORMID"_s, TXMLFieldDef::String, 2},
                  {u"DEPARTMENTID"_s, TXMLFieldDef::Integer, 0},
                  {u"SPECIALITYID"_s, TXMLFieldDef::Integer, 0},
                  {u"CS1"_s, TXMLFieldDef::Integer, 0},
                  {u"DBCODE"_s, TXMLFieldDef::String, 2}});
    // Row 3 has a null CS1.
    const QVariantList rows[] = {
            {u"Педиатрия"_s, u"ДН"_s, 2, 2, 5, u"01"_s},
            {u"Лечебное дело"_s, u"ДН"_s, 1, 1, 3, u"01"_s},
            {u"Лечебное дело"_s, u"ЗЧ"_s, 1, 1, 4, u"03"_s},
            {u"Лечебное дело"_s, u"ДН"_s, 1, 1, QVariant(), u"03"_s},
    };
    for (const QVariantList &row : rows) {
        const int r = t.AppendRow();
        for (int c = 0; c < row.size(); ++c)
            t.SetValue(r, c, row[c]);
    }
    // Filters compare whole values: ДН matches rows 0, 1 and 3, and adding DBCODE 03 leaves only
    // row 3.
    EXPECT_EQ(t.FilterRows({{u"EDUFORMID"_s, u"ДН"_s}}), (QList<int>{0, 1, 3}));
    EXPECT_EQ(t.FilterRows({{u"EDUFORMID"_s, u"ДН"_s}, {u"DBCODE"_s, u"03"_s}}), QList<int>{3});
    // a value read from a file is a value, never part of an expression
    EXPECT_TRUE(t.FilterRows({{u"DBCODE"_s, u"01' or '1'='1"_s}}).isEmpty());
    // The same holds for an integer column: this text matches no row.
    EXPECT_TRUE(t.FilterRows({{u"DEPARTMENTID"_s, u"1 or 1=1"_s}}).isEmpty());

    TStatSummary summary;
    // With no filter, the three Лечебное дело rows share their keys and become summary row 0, with
    // CS1 = 3 + 4 + null = 7; Педиатрия is the other row.
    summary.Build(t, {});
    const TStatTable &s = summary.Table();
    ASSERT_EQ(s.RowCount(), 2);
    EXPECT_EQ(s.Value(0, u"SPECIALITY"_s).toString(), u"Лечебное дело"_s);
    EXPECT_EQ(s.Value(0, u"CS1"_s).toInt(), 7);
    EXPECT_EQ(s.Value(0, u"CSALL"_s).toInt(), 7);
    // keys are not added up
    EXPECT_EQ(s.Value(0, u"DEPARTMENTID"_s).toInt(), 1);
    EXPECT_EQ(s.Value(0, u"SPECIALITYID"_s).toInt(), 1);
    // Not editable, because one summary row stands for several package rows.
    EXPECT_FALSE(summary.Editable());
    // The CS1 total covers both summary rows: 7 + 5 = 12.
    EXPECT_EQ(summary.Totals().at(s.ColumnIndex(u"CS1"_s)), 12);

    // DeleteRows returns how many rows it removed, here the two rows of workplace 03.
    EXPECT_EQ(t.DeleteRows(u"DBCODE"_s, u"03"_s), 2);
    EXPECT_EQ(t.RowCount(), 2);
}

// The summary is editable only when each of its rows is one package row, and an edit goes back
// to that row: under a workplace filter, never to another workplace's row with the same keys.
TEST(StatTable, SummaryEditGoesBackToItsOwnRow)
{
    TStatTable t;
    t.SetColumns({{u"SPECIALITY"_s, TXMLFieldDef::String, 100},
                  {u"EDUFORMID"_s, TXMLFieldDef::String, 2},
                  {u"EDUBASISID"_s, TXMLFieldDef::String, 1},
                  {u"COUNTRYTYPE"_s, TXMLFieldDef::String, 3},
                  {u"DEPARTMENTID"_s, TXMLFieldDef::Integer, 0},
                  {u"SPECIALITYID"_s, TXMLFieldDef::Integer, 0},
                  {u"CS1"_s, TXMLFieldDef::Integer, 0},
                  {u"DBCODE"_s, TXMLFieldDef::String, 2}});
    // Two rows equal in every key and count, differing only in DBCODE.
    for (const char *code : {"01", "03"}) {
        const int r = t.AppendRow();
        const QVariantList row{
                u"Лечебное дело"_s, u"ДН"_s, u"Б"_s, u"УКР"_s, 1, 1, 10, QString::fromLatin1(code)};
        for (int c = 0; c < row.size(); ++c)
            t.SetValue(r, c, row[c]);
    }
    TStatSummary summary;
    summary.Build(t, {});
    // Unfiltered, the two rows fold into one summary row, so any edit is refused.
    EXPECT_FALSE(summary.Editable());
    EXPECT_THROW(summary.SetValue(t, 0, u"CS1"_s, 1), LxError);

    TStatFilter filter;
    filter.dbCode = u"03"_s;
    // With workplace 03 only, each summary row is exactly one package row.
    summary.Build(t, filter);
    ASSERT_TRUE(summary.Editable());
    // The edit lands in package row 1, the 03 row, while row 0 keeps 10. The summary's CSALL
    // follows at once.
    summary.SetValue(t, 0, u"CS1"_s, 4);
    EXPECT_EQ(t.Value(0, u"CS1"_s).toInt(), 10);
    EXPECT_EQ(t.Value(1, u"CS1"_s).toInt(), 4);
    EXPECT_EQ(summary.Table().Value(0, u"CSALL"_s).toInt(), 4);
    // Key columns and non-numeric text are refused.
    EXPECT_THROW(summary.SetValue(t, 0, u"SPECIALITYID"_s, 2), LxError);
    EXPECT_THROW(summary.SetValue(t, 0, u"CS1"_s, u"много"_s), LxError);
}
