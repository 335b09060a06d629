/*
 * Tests the statistics page and the period dialog through their widgets. The fixture adds three
 * students, saves one package as workplace 01 and one as 03 from the same data, and merges them,
 * so every count appears once per workplace. The tests change filter boxes as a user would, then
 * read the model, the footer totals and the XML members of the exported workbook.
 */
#include "minstatfixture.h"

#include "fmpackagestat.h"
#include "fmperiod.h"
#include "stattablemodel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

using namespace Qt::StringLiterals;

namespace {

// Returns one archive member as UTF-8 text. A file that cannot be opened or lacks the member gives
// an empty string, so later contains() checks fail instead of crashing.
QString member(const QString &zipFile, const QString &name)
{
    QuaZip zip(zipFile);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return {};
    QuaZipFile file(&zip);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

} // namespace

class FmPackageStat : public MinStatFixture
{
protected:
    void SetUp() override
    {
        MinStatFixture::SetUp();
        // Student 1 is first course, full-time and on the budget. Students 2 and 3 are second
        // course and extramural, and student 3 is on contract.
        addStudent({.id = 1, .admission = d(2024, 9, 1)});
        addStudent({.id = 2, .course = 2, .sex = u"Ж"_s, .eduForm = u"ЗЧ"_s});
        addStudent({.id = 3, .course = 2, .eduForm = u"ЗЧ"_s, .eduBasis = u"К"_s});
        m_package = TMinStatPackage::Open(savedStatPackage(u"own.pkg"_s, u"01"_s));
        m_package.Merge({savedStatPackage(u"other.pkg"_s, u"03"_s)}, {});
    }

    TMinStatPackage m_package;
};

// Filters total the package; the grid can be edited only when each summary row is one package
// row, and the edit reaches that row of that workplace.
TEST_F(FmPackageStat, FiltersTotalsAndEditing)
{
    TfmPackageStat page(nullptr, m_package);
    TStatTableModel *model = page.Model();
    const int cs1 = model->ColumnOf(u"CS1"_s);
    const int cs2 = model->ColumnOf(u"CS2"_s);
    // Unfiltered, the summary is a single row. CS1 totals 2 (student 1 in each workplace) and CS2
    // totals 4 (students 2 and 3, twice each). Because the row sums several package rows, it
    // cannot be edited.
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(page.FooterText(cs1), u"2"_s);
    EXPECT_EQ(page.FooterText(cs2), u"4"_s);
    EXPECT_FALSE(model->flags(model->index(0, cs2)) & Qt::ItemIsEditable);

    // Filter 0 is the education form. With "ЗЧ", student 1 drops out, so CS1 falls to 0 while CS2
    // stays 4.
    page.FilterBox(0)->setCurrentIndex(page.FilterBox(0)->findData(u"ЗЧ"_s));
    EXPECT_EQ(page.FooterText(cs2), u"4"_s);
    EXPECT_EQ(page.FooterText(cs1), u"0"_s);
    // Narrowing to workplace 03 and basis "К" leaves one package row, student 3 in 03, so that
    // cell becomes editable.
    page.FilterBox(4)->setCurrentIndex(page.FilterBox(4)->findData(u"03"_s));
    page.FilterBox(1)->setCurrentIndex(page.FilterBox(1)->findData(u"К"_s));
    ASSERT_EQ(model->rowCount(), 1);
    ASSERT_TRUE(model->flags(model->index(0, cs2)) & Qt::ItemIsEditable);
    // The edit raises that row's CS2 from 1 to 7, and the footer of the single filtered row shows
    // 7 in CSALL.
    EXPECT_TRUE(model->setData(model->index(0, cs2), 7, Qt::EditRole));
    EXPECT_TRUE(page.Package().Changed());
    EXPECT_EQ(page.FooterText(model->ColumnOf(u"CSALL"_s)), u"7"_s);

    // Only workplace 03's contract row changed.
    const TStatTable &data = page.Package().Data();
    qint64 sum = 0;
    for (int r = 0; r < data.RowCount(); ++r) {
        sum += data.Value(r, u"CS2"_s).toLongLong();
        if (data.Value(r, u"DBCODE"_s).toString() == u"01"_s) {
            EXPECT_LE(data.Value(r, u"CS2"_s).toInt(), 1);
        }
    }
    // Workplace 01 keeps 1 + 1, and 03 now has 1 (student 2) + 7, giving 10.
    EXPECT_EQ(sum, 10);

    // Text that is no entry of a filter's list means "все".
    QComboBox *form = page.FilterBox(0);
    // Typing text that is no list entry and finishing the edit sets the box back to index 0.
    form->lineEdit()->setText(u"очно-заочная"_s);
    emit form->lineEdit()->editingFinished();
    EXPECT_EQ(form->currentIndex(), 0);
    EXPECT_EQ(form->currentText(), u"все"_s);
}

TEST_F(FmPackageStat, ExportToExcelWritesTypedSheets)
{
    TfmPackageStat page(nullptr, m_package);
    const QString file = path(u"MinStat.xlsx"_s);
    page.ExportToExcel(file);
    const QString workbook = member(file, u"xl/workbook.xml"_s);
    // Names are compared only up to 31 characters, the limit xlsx sheet names have.
    for (const QString &sheet : {u"Сводка"_s,
                                 u"По факультетам"_s,
                                 u"По формам обучения и финансирования"_s,
                                 u"По гражданству"_s,
                                 u"Данные"_s})
        EXPECT_TRUE(workbook.contains(u"name=\""_s + sheet.left(31))) << sheet.toStdString() << "\n"
                                                                      << workbook.toStdString();
    const QString summary = member(file, u"xl/worksheets/sheet1.xml"_s);
    // numbers are numbers: the total of CS2 (4) as a value cell, not a string
    EXPECT_TRUE(summary.contains(u"<v>4</v>"_s)) << summary.toStdString();
    // texts are shared strings or inline ones, as the writer chooses
    QString strings = member(file, u"xl/sharedStrings.xml"_s);
    // Texts are searched in the shared strings and in all five sheets, so the check passes
    // whichever storage the writer picked.
    for (int sheet = 1; sheet <= 5; ++sheet)
        strings += member(file, u"xl/worksheets/sheet%1.xml"_s.arg(sheet));
    EXPECT_TRUE(strings.contains(u"Итого"_s));
    EXPECT_TRUE(strings.contains(u"Форма обучения: все"_s));
    EXPECT_TRUE(strings.contains(u"заочная"_s)); // codes by name in the other sheets
}

TEST(FmPeriod, OkOnlyForAPeriodInOrder)
{
    TfmPeriod dialog({});
    // A start after the end keeps OK disabled, and equal dates enable it.
    dialog.FromEdit()->setDate(QDate(2025, 9, 1));
    dialog.ToEdit()->setDate(QDate(2025, 8, 31));
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    dialog.ToEdit()->setDate(QDate(2025, 9, 1));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
}
