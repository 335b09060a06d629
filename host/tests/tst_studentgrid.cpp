/*
 * Exercises the student register grid on its own: marking rows with keys and clicks, the
 * frozen-column child view, the find routine, column layouts restored by field name, the
 * photo-drawing delegate and the grid scroll bar. The fixture builds a ten-row, two-column
 * QStandardItemModel with field names in the header's UserRole data, shows the grid and makes row
 * 2 current. Most checks then read the marks back through the selection model. The drawing tests
 * grab real pixels and compare them with a stock QStyledItemDelegate or a plain QScrollBar set up
 * the same way, so no stored pictures are needed.
 */
#include "gridfinddialog.h"
#include "gridlayout.h"
#include "gridscrollbar.h"
#include "studentgrid.h"
#include "studentgriddelegate.h"

#include <lxlib/lxerror.h>
#include <velmlib/gridutils.h>

#include <QBuffer>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A grid of ten rows "r0".."r9" in two columns whose field names are A and B.
class StudentGridTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_model.setColumnCount(2);
        // Column 1 counts down from "value 9" to "value 0", so no row holds the same number in
        // both columns.
        for (int row = 0; row < 10; ++row)
            m_model.appendRow({new QStandardItem(QString("r%1").arg(row)),
                               new QStandardItem(QString("value %1").arg(9 - row))});
        // Field names go into Qt::UserRole, not the display role. The layout test below matches
        // columns only by these names.
        for (int column = 0; column < 2; ++column)
            m_model.setHeaderData(
                    column, Qt::Horizontal, QString(QChar('A' + column)), Qt::UserRole);
        m_grid.setModel(&m_model);
        m_grid.resize(400, 400);
        // The grid must be shown so that visualRect returns real geometry for the simulated
        // clicks.
        m_grid.show();
        // Every test starts from row 2 being current with nothing marked. A first Key_Down
        // therefore lands on row 3.
        m_grid.setCurrentIndex(m_model.index(2, 0));
    }

    QList<int> marked() const
    {
        // Marks are the rows the selection model reports as selected. They are sorted so that
        // comparisons do not depend on the order of selection.
        QList<int> rows;
        for (const QModelIndex &index : m_grid.selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        // QTest::mouseClick takes viewport coordinates, which is what visualRect returns. Clicking
        // the centre of column 0 hits that row.
        const QRect cell = m_grid.visualRect(m_model.index(row, 0));
        QTest::mouseClick(m_grid.viewport(), Qt::LeftButton, modifiers, cell.center());
    }

    QStandardItemModel m_model;
    TStudentGrid m_grid;
};

TEST_F(StudentGridTest, KeysAndClicksMarkRowsAsARegisterDoes)
{
    // Moving the current row leaves the marks alone.
    QTest::keyClick(&m_grid, Qt::Key_Down);
    EXPECT_EQ(m_grid.currentIndex().row(), 3);
    EXPECT_TRUE(marked().isEmpty());

    // Insert marks and moves on; with two or more marks it toggles.
    QTest::keyClick(&m_grid, Qt::Key_Insert);
    QTest::keyClick(&m_grid, Qt::Key_Insert);
    EXPECT_EQ(marked(), QList<int>({3, 4}));
    EXPECT_EQ(m_grid.currentIndex().row(), 5);
    // Up returns to row 4, which is marked. With two marks present, Insert toggles that mark off
    // and leaves only row 3.
    QTest::keyClick(&m_grid, Qt::Key_Up);
    QTest::keyClick(&m_grid, Qt::Key_Insert);
    EXPECT_EQ(marked(), QList<int>{3});

    // Ctrl-click adds row 7 without dropping row 3.
    clickRow(7, Qt::ControlModifier);
    EXPECT_EQ(marked(), QList<int>({3, 7}));
    // A plain click on a row drops the marks and makes the row current.
    clickRow(1);
    EXPECT_TRUE(marked().isEmpty());
    EXPECT_EQ(m_grid.currentIndex().row(), 1);

    // Ctrl+Shift+A marks all ten rows, yet IsWholeGridSelected stays false. Plain Ctrl+A below is
    // what sets it.
    QTest::keyClick(&m_grid, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(marked().size(), 10);
    EXPECT_FALSE(IsWholeGridSelected(&m_grid));
    // Inverting a full set of marks leaves none.
    m_grid.InvertMarks();
    EXPECT_TRUE(marked().isEmpty());

    QTest::keyClick(&m_grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(IsWholeGridSelected(&m_grid));
    EXPECT_EQ(SelectedRowCount(&m_grid), 10);

    int opened = 0;
    QObject::connect(&m_grid, &TStudentGrid::OpenRequested, [&opened] { ++opened; });
    // Return raises OpenRequested and Shift+Return does not, so the count ends at 1.
    QTest::keyClick(&m_grid, Qt::Key_Return);
    QTest::keyClick(&m_grid, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(opened, 1);
}

TEST_F(StudentGridTest, TheFrozenColumnMarksAndOpensAsTheGridDoes)
{
    // One frozen column gives the grid a child TStudentGrid, which findChild locates.
    m_grid.SetFrozenColumns(1);
    auto *frozen = m_grid.findChild<TStudentGrid *>();
    ASSERT_NE(frozen, nullptr);
    // Clicks go to the frozen view's own viewport, using its own visualRect. The marks and the
    // current row are still read from the main grid.
    const auto clickFrozen = [&](int row, Qt::KeyboardModifiers modifiers = {}) {
        const QRect cell = frozen->visualRect(m_model.index(row, 0));
        QTest::mouseClick(frozen->viewport(), Qt::LeftButton, modifiers, cell.center());
    };
    clickFrozen(4);
    EXPECT_TRUE(marked().isEmpty());
    EXPECT_EQ(m_grid.currentIndex().row(), 4);
    clickFrozen(6, Qt::ControlModifier);
    EXPECT_EQ(marked(), QList<int>{6});

    int opened = 0;
    QObject::connect(&m_grid, &TStudentGrid::OpenRequested, [&opened] { ++opened; });
    // A double click in the frozen view must reach the main grid's OpenRequested.
    QTest::mouseDClick(frozen->viewport(),
                       Qt::LeftButton,
                       {},
                       frozen->visualRect(m_model.index(1, 0)).center());
    EXPECT_EQ(opened, 1);
    // Setting zero frozen columns removes the child view entirely.
    m_grid.SetFrozenColumns(0);
    EXPECT_EQ(m_grid.findChild<TStudentGrid *>(), nullptr);
}

TEST_F(StudentGridTest, FindLooksFromTheRowAfterTheCurrentOne)
{
    struct Case
    {
        const char *text;
        TGridFindDialog::Options options;
        int row;
    };
    // Row 2 is current and the search starts after it. Forward, "r" hits row 3 first, and "R7"
    // matches row 7 when case is ignored. With case sensitivity on, or with whole-value matching
    // for "value", nothing matches. Searching backwards from row 1 reaches "r0" at row 0 but never
    // "r5", which gives -1.
    const Case cases[] = {
            {"r", {}, 3},
            {"R7", {}, 7},
            {"R7", {true, false, true}, -1},    // case-sensitive
            {"value", {false, true, true}, -1}, // whole value only
            {"r0", {false, false, false}, 0},   // backwards
            {"r5", {false, false, false}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // FindNext returns the matching row, or -1 when there is none.
        EXPECT_EQ(TGridFindDialog::FindNext(&m_grid, 0, c.text, c.options), c.row);
    }
}

TEST_F(StudentGridTest, ALayoutComesBackByFieldNameAndABrokenOneChangesNothing)
{
    QHeaderView *header = m_grid.horizontalHeader();
    // Resulting layout: B (logical 1) is shown first and hidden, and A (logical 0) is 150 wide.
    // Note that moveSection works on visual positions, while resizeSection and setSectionHidden
    // take logical indexes.
    header->moveSection(1, 0);
    header->resizeSection(0, 150);
    header->setSectionHidden(1, true);
    const GridLayout::Values saved = GridLayout::Save(&m_grid);

    QStandardItemModel other;
    other.setColumnCount(3);
    // The target's columns are C, B, A at logical 0, 1 and 2. B stays at logical 1 but A moves to
    // 2, so a restore by position would misplace the width; restoring by name must not.
    for (int column = 0; column < 3; ++column)
        other.setHeaderData(column, Qt::Horizontal, QString(QChar('C' - column)), Qt::UserRole);
    QTableView grid;
    grid.setModel(&other); // columns C, B, A
    GridLayout::Restore(&grid, saved);
    EXPECT_EQ(grid.horizontalHeader()->visualIndex(1), 0); // B first
    EXPECT_TRUE(grid.isColumnHidden(1));
    EXPECT_EQ(grid.columnWidth(2), 150);
    EXPECT_FALSE(grid.isColumnHidden(0)); // C, unknown to the layout, stays shown

    GridLayout::Values broken = saved;
    // A width that is not a number, and a Version other than the saved one, each throw LxError.
    broken["Columns"] = "A:x";
    EXPECT_THROW(GridLayout::Restore(&grid, broken), LxError);
    broken = saved;
    broken["Version"] = "2";
    EXPECT_THROW(GridLayout::Restore(&grid, broken), LxError);
    // A's width is still 150 after both failed restores, so neither restore applied part of its
    // values.
    EXPECT_EQ(grid.columnWidth(2), 150);
}

TEST(StudentGridDelegateTest, APhotoColumnShowsTheJpegOrElseItsCellAsUsual)
{
    QImage red(40, 40, QImage::Format_RGB32);
    // A solid red 40x40 picture is saved as a real JPEG in memory for the first cell.
    red.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(red.save(&buffer, "JPEG"));

    QStandardItemModel model(2, 1);
    model.setHeaderData(0, Qt::Horizontal, "Photo", Qt::UserRole);
    model.setData(model.index(0, 0), jpeg, Qt::EditRole);
    // The second cell holds bytes that do not decode as a picture. The delegate must then draw it
    // as an ordinary cell.
    model.setData(model.index(1, 0), QByteArray("\xff\xd8 not a picture"), Qt::EditRole);
    TStudentGrid grid;
    grid.setModel(&model);
    grid.setItemDelegate(new TStudentGridDelegate("StudentList", &grid));
    // 40-pixel rows and a 60-pixel column leave room for the picture, so the sampled cell centres
    // fall inside it.
    grid.verticalHeader()->setDefaultSectionSize(40);
    grid.setColumnWidth(0, 60);
    grid.resize(200, 200);
    grid.show();
    // Clearing the current index without changing the selection keeps any current-cell highlight
    // out of the sampled pixels.
    grid.selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);

    const QImage shot = grid.viewport()->grab().toImage();
    const auto colourAt = [&](int row) {
        return shot.pixelColor(grid.visualRect(model.index(row, 0)).center());
    };
    // Row 0 must read as strongly red, with thresholds loose enough for JPEG loss. In row 1 red
    // and green stay within 60 of each other, which a plain cell background satisfies and red
    // would not.
    EXPECT_GT(colourAt(0).red(), 200);
    EXPECT_LT(colourAt(0).green(), 60);
    EXPECT_LT(colourAt(1).red() - colourAt(1).green(), 60); // not red: drawn as a cell
}

// The pixels in which two pictures differ (every pixel when their sizes differ).
int differingPixels(const QImage &a, const QImage &b)
{
    // When the sizes differ, the larger pixel count is returned. A size mismatch therefore always
    // fails a comparison with 0, even when one picture is empty.
    if (a.size() != b.size())
        return std::max(a.width() * a.height(), b.width() * b.height());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differing += a.pixel(x, y) != b.pixel(x, y);
    return differing;
}

// The register's own text drawing gives the picture the style's drawing gives: the same text in
// the same place, elided the same way, markup shown as typed, a cell's own background, plain or
// patterned, and marked rows in the marking's colours.
TEST(StudentGridDelegateTest, ACellLooksAsTheStyleWouldDrawIt)
{
    // The long text must be elided in both the 120- and 80-pixel columns. The list also covers
    // markup, an empty string and digits. Each row repeats its text in a left-aligned and a
    // right-aligned column.
    const QStringList texts{QStringLiteral("Иванов Иван Иванович, студент лечебного факультета"),
                            QStringLiteral("Иванов"),
                            QStringLiteral("<b>12</b>"),
                            QString(),
                            QStringLiteral("2024")};
    QStandardItemModel model(texts.size(), 2);
    for (int row = 0; row < texts.size(); ++row) {
        model.setData(model.index(row, 0), texts[row]);
        model.setData(model.index(row, 1), texts[row]);
        model.setData(
                model.index(row, 1), int(Qt::AlignRight | Qt::AlignVCenter), Qt::TextAlignmentRole);
    }
    // Row 1 has a solid background and cell (2,1) a patterned brush. Row 4 is also the selected
    // row, so its own background meets the selection colours.
    model.setData(model.index(1, 0), QColor(240, 240, 255), Qt::BackgroundRole);
    model.setData(model.index(2, 1),
                  QBrush(QColor(200, 230, 200), Qt::Dense4Pattern),
                  Qt::BackgroundRole);
    model.setData(model.index(4, 0), QColor(255, 230, 230), Qt::BackgroundRole);
    // Each call builds a fresh grid with the same sizes and selection, so the delegate is the only
    // difference between the two pictures.
    const auto draw = [&](QAbstractItemDelegate *delegate) {
        TStudentGrid grid;
        grid.setModel(&model);
        grid.setItemDelegate(delegate);
        grid.setColumnWidth(0, 120);
        grid.setColumnWidth(1, 80);
        grid.resize(300, 200);
        grid.show();
        grid.selectionModel()->select(model.index(4, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        grid.selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return grid.viewport()->grab().toImage();
    };
    EXPECT_EQ(differingPixels(draw(new TStudentGridDelegate("NoSuchGrid")),
                              draw(new QStyledItemDelegate)),
              0);
}

// The grid's scroll bars paint from the picture they keep; through every change of range,
// position, page, enabled state and palette they look as a plain scroll bar does.
TEST(GridScrollBarTest, ItLooksAsAPlainScrollBarThroughEveryChange)
{
    struct State
    {
        int maximum, page, value;
        bool enabled;
    };
    // From each state to the next one thing changes.
    const State states[] = {{1000, 30, 0, true},
                            {1000, 30, 0, true},
                            {50, 30, 0, true},
                            {50, 30, 50, true},
                            {50, 10, 50, true},
                            {0, 10, 0, true},
                            {1000, 10, 0, true},
                            {1000, 10, 0, false},
                            {1000, 10, 0, true}};
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        TGridScrollBar ours(orientation);
        QScrollBar plain(orientation);
        // The cast gives the braced list a single element type.
        for (QScrollBar *bar : {static_cast<QScrollBar *>(&ours), &plain}) {
            bar->resize(orientation == Qt::Horizontal ? QSize(300, 16) : QSize(16, 300));
            bar->show();
        }
        const auto compare = [&](const char *what) {
            EXPECT_EQ(differingPixels(ours.grab().toImage(), plain.grab().toImage()), 0) << what;
        };
        for (const State &state : states) {
            // The pointer difference gives the state's index for the failure trace.
            SCOPED_TRACE(int(&state - states));
            // Both bars receive the same setters in the same order, so any difference in their
            // pictures comes from how TGridScrollBar paints.
            for (QScrollBar *bar : {static_cast<QScrollBar *>(&ours), &plain}) {
                bar->setRange(0, state.maximum);
                bar->setPageStep(state.page);
                bar->setValue(state.value);
                bar->setEnabled(state.enabled);
            }
            compare("state");
        }
        QPalette palette = plain.palette();
        palette.setColor(QPalette::Button, QColor(200, 120, 120));
        palette.setColor(QPalette::Window, QColor(120, 200, 120));
        ours.setPalette(palette);
        plain.setPalette(palette);
        compare("palette");
        // Growing the bar by 20 in both directions checks that the kept picture is redrawn at the
        // new size, not reused.
        ours.resize(ours.size() + QSize(20, 20));
        plain.resize(ours.size());
        compare("size");
    }
}

} // namespace
