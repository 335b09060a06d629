/*
 * Provides the register's read-only table and its column header, which paints sort arrows with
 * order numbers and greys the titles of filtered columns. TStudentGrid installs the header and
 * forwards title clicks together with the Ctrl state, leaving the sorting itself to whoever
 * listens. Its marking rules let plain clicks and keys move only the current row. A frozen first
 * column is a second TStudentGrid laid over the left edge that shares the model, the selection
 * model and the delegate; the vertical scroll bars are tied both ways and the header markers are
 * copied across. layoutFrozen keeps that overlay's column, width and height in step.
 */
#include "studentgrid.h"

#include "gridscrollbar.h"
#include "studentgriddelegate.h"

#include <velmlib/gridutils.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace {

const QColor kFilteredTitle(176, 176, 176);
// Room kept at the right of each title for the arrow; sectionSizeFromContents adds it to every
// title's width.
const int kMarkerWidth = 14;

// Draws a triangle pointing up for ascending and down for descending, centred vertically in the
// marker room; a place above zero is written as a small number just left of the arrow.
void drawSortMarker(QPainter *painter, const QRect &rect, Qt::SortOrder order, int place)
{
    const int x = rect.right() - kMarkerWidth + 3;
    const int y = rect.center().y();
    QPainterPath arrow;
    if (order == Qt::AscendingOrder) {
        arrow.moveTo(x, y + 3);
        arrow.lineTo(x + 8, y + 3);
        arrow.lineTo(x + 4, y - 3);
    } else {
        arrow.moveTo(x, y - 3);
        arrow.lineTo(x + 8, y - 3);
        arrow.lineTo(x + 4, y + 3);
    }
    arrow.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(arrow, QColor(90, 90, 90));
    if (place > 0) {
        QFont small = painter->font();
        // The number uses 70% of the header font and sits in the upper half of the title.
        small.setPointSizeF(small.pointSizeF() * 0.7);
        painter->setFont(small);
        painter->drawText(QRect(x - 8, rect.top(), 8, rect.height() / 2 + 2),
                          Qt::AlignRight | Qt::AlignVCenter,
                          QString::number(place));
    }
    painter->restore();
}

} // namespace

TGridHeader::TGridHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    // Qt's own indicator stays off because paintSection draws the markers.
    setSortIndicatorShown(false);
}

void TGridHeader::SetSortMarkers(const QList<SortMarker> &markers)
{
    m_markers = markers;
    viewport()->update();
    // The frozen overlay's header copies the markers on this signal.
    emit SortMarkersChanged();
}

void TGridHeader::SetHighlightedSections(const QSet<int> &sections)
{
    m_highlighted = sections;
    viewport()->update();
}

void TGridHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // The style paints the section with the button colour, over anything drawn before it.
    if (m_highlighted.contains(logicalIndex)) {
        option->palette.setColor(QPalette::Button, kFilteredTitle);
        option->palette.setColor(QPalette::Window, kFilteredTitle);
    }
}

void TGridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // Filled before the section is drawn; initStyleOptionForIndex gives the style the same grey,
    // so its own background keeps the colour.
    if (m_highlighted.contains(logicalIndex))
        painter->fillRect(rect, kFilteredTitle);
    // save and restore keep pen and font changes made by the base painting away from the marker.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // The list's order is the sort order, and the first entry for the column decides; numbers
    // appear only when several columns sort, so the markers [(3, asc), (1, desc)] draw a down
    // arrow with "2" on column 1.
    for (int place = 0; place < m_markers.size(); ++place) {
        if (m_markers.at(place).first == logicalIndex) {
            drawSortMarker(painter,
                           rect,
                           m_markers.at(place).second,
                           m_markers.size() > 1 ? place + 1 : 0);
            break;
        }
    }
}

QSize TGridHeader::sectionSizeFromContents(int logicalIndex) const
{
    QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    size.rwidth() += kMarkerWidth;
    return size;
}

TStudentGrid::TStudentGrid(QWidget *parent)
    : QTableView(parent)
    , m_header(new TGridHeader(this))
{
    setHorizontalHeader(m_header);
    setHorizontalScrollBar(new TGridScrollBar(Qt::Horizontal, this));
    setVerticalScrollBar(new TGridScrollBar(Qt::Vertical, this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Sorting is driven through TitleClicked, not by the view.
    setSortingEnabled(false);
    setWordWrap(false);
    connect(m_header, &QHeaderView::sectionClicked, this, [this](int section) {
        // Ctrl is read at the moment of the click, so a Ctrl+click asks to add the column to the
        // order rather than sort by it alone.
        emit TitleClicked(section, QGuiApplication::keyboardModifiers() & Qt::ControlModifier);
    });
}

void TStudentGrid::SetRowSelection(bool rowSelection)
{
    m_rowSelection = rowSelection;
    // The overlay gets the same mode so both grids mark alike.
    if (m_frozen)
        m_frozen->SetRowSelection(rowSelection);
    setSelectionBehavior(rowSelection ? QAbstractItemView::SelectRows
                                      : QAbstractItemView::SelectItems);
}

void TStudentGrid::SetFrozeLayout(bool froze)
{
    m_frozeLayout = froze;
    // Fixed stops the user resizing; moving titles is switched off as well.
    const auto mode = froze ? QHeaderView::Fixed : QHeaderView::Interactive;
    horizontalHeader()->setSectionResizeMode(mode);
    verticalHeader()->setSectionResizeMode(mode);
    horizontalHeader()->setSectionsMovable(!froze);
}

void TStudentGrid::MarkAllRows()
{
    if (!model() || model()->rowCount() == 0)
        return;
    // All rows are read first so that the range reaches the true last row, not just the last one
    // fetched.
    FetchAllRows(model());
    const QItemSelection all(model()->index(0, 0),
                             model()->index(model()->rowCount() - 1, model()->columnCount() - 1));
    selectionModel()->select(all, QItemSelectionModel::ClearAndSelect);
}

void TStudentGrid::InvertMarks()
{
    if (!model() || model()->rowCount() == 0)
        return;
    const bool whole = IsWholeGridSelected(this);
    FetchAllRows(model());
    const QItemSelection all(model()->index(0, 0),
                             model()->index(model()->rowCount() - 1, model()->columnCount() - 1));
    // When the whole grid was selected, inverting leaves nothing marked.
    if (whole) {
        selectionModel()->clearSelection();
        return;
    }
    // Toggle with Rows flips every row: marked rows become unmarked and the rest become marked.
    selectionModel()->select(all, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

int TStudentGrid::MarkedCount() const
{
    return selectionModel() ? MarkedRowCount(this) : 0;
}

QItemSelectionModel::SelectionFlags TStudentGrid::selectionCommand(const QModelIndex &index,
                                                                   const QEvent *event) const
{
    // A current row set by the program never marks, whatever keys are held at the time (a
    // Ctrl+click on a title reopens the list while Ctrl is down).
    if (!event)
        return QItemSelectionModel::NoUpdate;
    // Moving the current row leaves the marks alone; Ctrl and Shift mark as usual.
    Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers();
    // The modifiers come from the event when it carries them, and from the application's state
    // otherwise.
    if (event && (event->type() == QEvent::KeyPress))
        modifiers = static_cast<const QKeyEvent *>(event)->modifiers();
    else if (event
             && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove))
        modifiers = static_cast<const QMouseEvent *>(event)->modifiers();
    // In cell mode Qt's rules apply unchanged; in row mode only Shift or Ctrl changes the marks.
    if (!m_rowSelection || (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
        return QTableView::selectionCommand(index, event);
    return QItemSelectionModel::NoUpdate;
}

void TStudentGrid::markCurrentAndMoveOn()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return;
    // With fewer than two rows marked, Insert marks the current row; from two on it flips it. With
    // one row marked, Insert on that row keeps it marked; with three marked, Insert on one of them
    // unmarks it.
    const auto flags
            = MarkedCount() < 2 ? QItemSelectionModel::Select : QItemSelectionModel::Toggle;
    selectionModel()->select(current, flags | QItemSelectionModel::Rows);
    const QModelIndex next = model()->index(current.row() + 1, current.column());
    if (next.isValid())
        selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
    else if (model()->canFetchMore({})) {
        model()->fetchMore({});
        const QModelIndex fetched = model()->index(current.row() + 1, current.column());
        if (fetched.isValid())
            selectionModel()->setCurrentIndex(fetched, QItemSelectionModel::NoUpdate);
    }
}

void TStudentGrid::keyPressEvent(QKeyEvent *event)
{
    // The keypad modifier is dropped, so Insert and Enter on the number pad count as plain keys.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier) {
        markCurrentAndMoveOn();
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        // The whole grid, also the rows not fetched yet, without fetching them.
        SelectWholeGrid(this);
        event->accept();
        return;
    }
    // Unlike Ctrl+A, this marks real rows and fetches them all to do it.
    if (event->key() == Qt::Key_A && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        MarkAllRows();
        event->accept();
        return;
    }
    // The last row of the list, not of the rows read so far.
    if (event->key() == Qt::Key_End && (modifiers & Qt::ControlModifier)) {
        // When FetchAllRows returns false the key is swallowed and the current row stays;
        // otherwise Qt's own handling moves to the last row, which is now read.
        if (model() && !FetchAllRows(model(), this)) {
            event->accept();
            return;
        }
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && modifiers == Qt::NoModifier) {
        emit OpenRequested();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TStudentGrid::SetCurrentRow(int row)
{
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex current = currentIndex();
    // With no current cell the leftmost shown column is used; std::max covers logicalIndexAt
    // returning -1 when no column is there.
    const int column = current.isValid() ? current.column() : horizontalHeader()->logicalIndexAt(0);
    selectionModel()->setCurrentIndex(model()->index(row, std::max(column, 0)),
                                      QItemSelectionModel::NoUpdate);
}

int TStudentGrid::FindRow(int column, const QString &text, int from)
{
    if (!model() || text.isEmpty() || column < 0)
        return -1;
    const auto matches = [&](int row) {
        return model()->index(row, column).data().toString().startsWith(text, Qt::CaseInsensitive);
    };
    // The count before fetching marks where the newly read rows begin.
    const int fetched = model()->rowCount();
    // For example, from 10 with 50 rows read, the search covers rows 10 to 49, then rows from 50
    // on once the rest are read, then rows 0 to 9.
    for (int row = std::max(from, 0); row < fetched; ++row)
        if (matches(row))
            return row;
    // The student may be in the rows not read yet: read them, then look there and from the top.
    if (model()->canFetchMore({}) && FetchAllRows(model(), this))
        for (int row = fetched; row < model()->rowCount(); ++row)
            if (matches(row))
                return row;
    // The wrap-around stops at from or at the old count, whichever is smaller, so no row is
    // scanned twice.
    for (int row = 0; row < std::min(from, fetched); ++row)
        if (matches(row))
            return row;
    return -1;
}

void TStudentGrid::keyboardSearch(const QString &search)
{
    if (!model() || model()->rowCount() == 0 || search.isEmpty())
        return;
    // Letters typed in quick succession make one search text, as in any Qt view.
    const bool goOn = m_searchTimer.isValid()
                      && m_searchTimer.elapsed() < QApplication::keyboardInputInterval();
    m_searchText = goOn ? m_searchText + search : search;
    m_searchTimer.start();
    const QModelIndex current = currentIndex();
    const int column = current.isValid() ? current.column() : horizontalHeader()->logicalIndexAt(0);
    // A new search starts below the current row; a longer text may still match it.
    const int from = current.isValid() ? current.row() + (goOn ? 0 : 1) : 0;
    const int row = FindRow(column, m_searchText, from);
    if (row < 0)
        return;
    SetCurrentRow(row);
    scrollTo(model()->index(row, std::max(column, 0)));
}

void TStudentGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The row under a left press is remembered so the release can tell a click on one row from a
    // drag across rows.
    m_mouseDownRow = event->button() == Qt::LeftButton && index.isValid() ? index.row() : -1;
    QTableView::mousePressEvent(event);
}

void TStudentGrid::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handler runs first, so the marks are cleared after Qt's own release handling.
    QTableView::mouseReleaseEvent(event);
    // A plain click on one row in row-wise mode drops the marks.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (m_rowSelection && event->button() == Qt::LeftButton && m_mouseDownRow >= 0
        && index.isValid() && index.row() == m_mouseDownRow
        && !(event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
        && selectionModel()->hasSelection())
        selectionModel()->clearSelection();
    // Reset so that a release without a recorded press never clears marks.
    m_mouseDownRow = -1;
}

void TStudentGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A double click on a cell opens; outside the cells Qt handles it.
    if (indexAt(event->position().toPoint()).isValid()) {
        emit OpenRequested();
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void TStudentGrid::ToggleCurrentMark()
{
    const QModelIndex current = currentIndex();
    if (current.isValid())
        selectionModel()->select(current, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
}

void TStudentGrid::SetFrozenColumns(int count)
{
    // Zero, a negative count or no model removes the overlay; any positive count gives exactly one
    // frozen column.
    if (count <= 0 || !model()) {
        delete m_frozen;
        m_frozen = nullptr;
        return;
    }
    if (!m_frozen)
        createFrozenOverlay();
    layoutFrozen();
}

void TStudentGrid::createFrozenOverlay()
{
    // A second grid over the same rows and marks lies over the first column; being a grid of
    // this kind, it marks, sorts and opens as this one does, and passes on what it is asked.
    m_frozen = new TStudentGrid(this);
    m_frozen->setModel(model());
    // Sharing the selection model keeps the marks and the current row the same in both grids.
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->setItemDelegate(itemDelegate());
    m_frozen->setPalette(palette());
    // NoFocus leaves keyboard focus, and so key handling, with the main grid.
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setContextMenuPolicy(contextMenuPolicy());
    m_frozen->SetRowSelection(m_rowSelection);
    m_frozen->verticalHeader()->hide();
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->horizontalHeader()->setSectionsMovable(false);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setFrameShape(QFrame::NoFrame);
    // The main viewport goes below the overlay so the overlay is drawn on top.
    viewport()->stackUnder(m_frozen);
    // Linked both ways; QAbstractSlider emits valueChanged only when the value changes, so the
    // pair settles instead of looping.
    connect(verticalScrollBar(),
            &QAbstractSlider::valueChanged,
            m_frozen->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_frozen->verticalScrollBar(),
            &QAbstractSlider::valueChanged,
            verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_frozen, &TStudentGrid::OpenRequested, this, &TStudentGrid::OpenRequested);
    connect(m_frozen, &TStudentGrid::TitleClicked, this, &TStudentGrid::TitleClicked);
    // The point is mapped through global coordinates into the main viewport, so menu handlers see
    // a position in this grid's terms.
    connect(m_frozen, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        emit customContextMenuRequested(
                viewport()->mapFromGlobal(m_frozen->viewport()->mapToGlobal(pos)));
    });
    // Copied now and on every change, so the overlay's title shows the same arrow.
    const auto copyMarkers
            = [this] { m_frozen->Header()->SetSortMarkers(m_header->SortMarkers()); };
    connect(m_header, &TGridHeader::SortMarkersChanged, m_frozen, copyMarkers);
    copyMarkers();
    // Resizing or moving titles and resetting the model can change which column comes first or how
    // wide it is.
    connect(m_header, &QHeaderView::sectionResized, m_frozen, [this] { layoutFrozen(); });
    connect(m_header, &QHeaderView::sectionMoved, m_frozen, [this] { layoutFrozen(); });
    connect(model(), &QAbstractItemModel::modelReset, m_frozen, [this] { layoutFrozen(); });
    m_frozen->show();
}

void TStudentGrid::layoutFrozen()
{
    if (!m_frozen)
        return;
    // Every column except the first shown one is hidden in the overlay; when first is below zero
    // all are hidden and the overlay's width is zero.
    const int first = ShownColumn(this);
    for (int column = 0; column < m_header->count(); ++column) {
        m_frozen->setColumnHidden(column, column != first);
        if (column == first)
            m_frozen->setColumnWidth(column, m_header->sectionSize(column));
    }
    const int width = first >= 0 ? m_header->sectionSize(first) : 0;
    // Placed right of the row header and inside the frame, as tall as the title plus the rows.
    m_frozen->setGeometry(verticalHeader()->width() + frameWidth(),
                          frameWidth(),
                          width,
                          viewport()->height() + m_header->height());
    // Equal title heights keep the overlay's rows level with the main grid's rows.
    m_frozen->horizontalHeader()->setFixedHeight(m_header->height());
}

void TStudentGrid::paintEvent(QPaintEvent *event)
{
    auto *delegate = qobject_cast<TStudentGridDelegate *>(itemDelegate());
    if (delegate)
        delegate->BeginPaint(this);
    // The guard calls EndPaint even when painting leaves by an exception.
    const auto done = qScopeGuard([delegate] {
        if (delegate)
            delegate->EndPaint();
    });
    QTableView::paintEvent(event);
}

void TStudentGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // The overlay's height follows the viewport, so it is laid out after the base resize.
    layoutFrozen();
}

void TStudentGrid::ArrangeColumns(const std::function<void()> &arrange)
{
    // After a model reset the table lays itself out on a zero timer, and each resized column
    // starts another that repaints from that column on. Both come after the first paint of the
    // new rows, so the screen would be painted twice, first with the scroll bars' old ranges.
    // The header's signals are held back while arranging, and the layout is done at once.
    {
        const QSignalBlocker quiet(m_header);
        arrange();
    }
    // The items are laid out at once, with the header's signals active again.
    doItemsLayout();
}

void TStudentGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // Geometry changes to the header or scroll bars move the overlay with them.
    layoutFrozen();
}
