// The table writers of velmlib, on their own and through a grid.
#include <lxlib/lxerror.h>
#include <velmlib/csvexport.h>
#include <velmlib/gridexport.h>
#include <velmlib/xlsxexport.h>

#include <quazip/quazipfile.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads one entry of a zip archive whole, or gives an empty result when it cannot be opened, which
// the callers' emptiness checks turn into a failure.
QByteArray zipEntry(const QString &zip, const QString &entry)
{
    QuaZipFile file(zip, entry);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Splits RFC 4180 text into rows of cells.
QList<QStringList> parseCsv(const QString &text)
{
    // The separator is the semicolon and rows end only at CRLF; a bare CR or LF outside quotes
    // stays part of the cell. A quote toggles quoted mode, and inside it a doubled quote yields
    // one quote while separators and line breaks are kept as text.
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                cell += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row << cell;
            cell.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    // A last cell not followed by CRLF is never added to the rows, so the callers also check that
    // the file ends with CRLF.
    return rows;
}

// These columns are shared by every test: two text, one integer, one number and one date, with a
// semicolon inside the second header so that the header itself needs quoting.
const QList<TExportColumn> kColumns{{"Группа", TExportType::Text, 10, -1},
                                    {"Фамилия; имя", TExportType::Text, 30, -1},
                                    {"Курс", TExportType::Integer, 0, -1},
                                    {"Балл", TExportType::Number, 0, 2},
                                    {"Дата", TExportType::Date, 0, -1}};

} // namespace

TEST(TableExport, CsvRoundTripKeepsQuotesLineBreaksAndCyrillic)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("list.csv");
    // These rows hold values that must come back unchanged: a leading zero, a text starting with
    // '=', an embedded quote, a CRLF and a semicolon inside a cell, surrounding spaces, and empty
    // variants.
    const QList<QVariantList> rows{
            {"0123", "Иванов \"Ваня\"", 1, 4.5, QDate(2001, 2, 3)},
            {"=1+1", "две\r\nстроки; и точка с запятой", 2, QVariant(), QVariant()},
            {" 3104 ", "", 3, 3.0, QDate(2024, 12, 31)}};
    {
        TCsvExport csv(file);
        csv.BeginSheet("Список", kColumns);
        for (const QVariantList &row : rows)
            csv.AddRow(row);
        csv.Commit();
    }
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // The file starts with the UTF-8 byte order mark, which mid(3) strips before parsing.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const QList<QStringList> parsed = parseCsv(QString::fromUtf8(bytes.mid(3)));
    ASSERT_EQ(parsed.size(), 4);
    EXPECT_EQ(parsed[0], (QStringList{"Группа", "Фамилия; имя", "Курс", "Балл", "Дата"}));
    // Number and date cells come out as text in fixed forms: 4.5 becomes "4,50" and the date
    // becomes "03.02.2001". An empty variant gives an empty cell.
    EXPECT_EQ(parsed[1], (QStringList{"0123", "Иванов \"Ваня\"", "1", "4,50", "03.02.2001"}));
    EXPECT_EQ(parsed[2], (QStringList{"=1+1", "две\r\nстроки; и точка с запятой", "2", "", ""}));
    EXPECT_EQ(parsed[3], (QStringList{" 3104 ", "", "3", "3,00", "31.12.2024"}));
}

TEST(TableExport, XlsxCellsTakeTheirColumnsType)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("list.xlsx");
    {
        TXlsxExport xlsx(file);
        xlsx.BeginSheet("Список", kColumns);
        xlsx.AddRow({"0123", "=1+1", 2, 4.5, QDate(2001, 2, 3)});
        xlsx.AddRow({"3104", "Петров", "не число", QVariant(), QVariant()});
        xlsx.Commit();
    }
    const QString sheet = QString::fromUtf8(zipEntry(file, "xl/worksheets/sheet1.xml"));
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(sheet.contains("<c r=\"A2\" t=\"inlineStr\"><is><t>0123</t>"))
            << sheet.toStdString();
    // Text columns write even "0123" and "=1+1" as inline strings, and no cell in the sheet
    // carries a formula.
    EXPECT_TRUE(sheet.contains("<c r=\"B2\" t=\"inlineStr\"><is><t>=1+1</t>"));
    EXPECT_FALSE(sheet.contains("<f>"));
    // An integer cell is a bare value, while number and date cells carry a style index. The first
    // row's date is written as the day serial 36925.
    EXPECT_TRUE(sheet.contains("<c r=\"C2\"><v>2</v>"));
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"D2\" s=\"\\d+\"><v>4.5</v>")));
    EXPECT_TRUE(sheet.contains(QRegularExpression("<c r=\"E2\" s=\"\\d+\"><v>36925</v>")));
    EXPECT_TRUE(sheet.contains("<c r=\"A3\" t=\"inlineStr\"><is><t>3104</t>"));
    // A value that is not a number stays visible as text rather than being lost.
    EXPECT_TRUE(sheet.contains("не число"));
    // The date format itself is checked in the styles part.
    const QString styles = QString::fromUtf8(zipEntry(file, "xl/styles.xml"));
    EXPECT_TRUE(styles.contains("formatCode=\"dd.mm.yyyy\""));
}

TEST(TableExport, AnUnfinishedExportLeavesNothingAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    // Both formats are checked: each file is first filled with "old", then a writer chosen through
    // FormatOf is dropped after one short row without Commit.
    for (const char *name : {"old.xlsx", "old.csv"}) {
        SCOPED_TRACE(name);
        const QString file = dir.filePath(name);
        {
            QFile old(file);
            old.open(QIODevice::WriteOnly);
            old.write("old");
        }
        {
            auto writer = TTableExport::Create(TTableExport::FormatOf(file), file);
            writer->BeginSheet("A", kColumns);
            writer->AddRow({"x"});
            // Destroyed without Commit: a cancel or an error on the way.
        }
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "old");
    }
    // Hidden files count too, so exactly two entries means nothing beyond the two old files was
    // left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // A folder that does not exist makes the constructor throw LxError.
    EXPECT_THROW(TXlsxExport(dir.filePath("no/such/folder/a.xlsx")), LxError);
}

TEST(TableExport, AGridExportsItsVisibleColumnsInVisualOrder)
{
    QStandardItemModel model(3, 3);
    model.setHorizontalHeaderLabels({"Фамилия", "Группа", "Скрытый"});
    for (int row = 0; row < 3; ++row) {
        model.setData(model.index(row, 0), QString("Студент %1").arg(row));
        model.setData(model.index(row, 1), QString("310%1").arg(row));
        model.setData(model.index(row, 2), row);
    }
    QTableView grid;
    grid.setModel(&model);
    // Column 2 is hidden and section 1 is moved to the front, so the expected header is Группа
    // then Фамилия, without the hidden column.
    grid.setColumnHidden(2, true);
    grid.horizontalHeader()->moveSection(1, 0);
    QTemporaryDir dir;
    const QString file = dir.filePath("grid.csv");
    ASSERT_TRUE(ExportGrid(&grid, file, nullptr));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QList<QStringList> rows = parseCsv(QString::fromUtf8(in.readAll().mid(3)));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0], (QStringList{"Группа", "Фамилия"}));
    // The last row is model row 2, in the same visual order.
    EXPECT_EQ(rows[3], (QStringList{"3102", "Студент 2"}));
}
