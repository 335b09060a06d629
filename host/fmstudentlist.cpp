/*
 * The main window of the student register: a grid over the register's data set, a status bar with
 * counts, row, student name and history date, a menu built from a user-interface definition or a
 * small frame menu, a pop-up menu, and left dock panels holding the filter and the favourites. It
 * also starts with no database connection; then no register, model or panels exist and only the
 * frame's commands run. Window values live in the host's XML settings; the constructor reads them
 * and the destructor writes them back. The register drives the grid through signals: before a
 * reopen the column layout is kept, after it the layout comes back, and the grid's current row
 * follows the data set's.
 */
#include "fmstudentlist.h"

#include "favoritesstore.h"
#include "fmfavorites.h"
#include "fmfieldsvis.h"
#include "fmfilter.h"
#include "fmsplash.h"
#include "gridfinddialog.h"
#include "menuutils.h"
#include "registerwindowhost.h"
#include "selectionfile.h"
#include "sortorder.h"
#include "studentgrid.h"
#include "studentgriddelegate.h"
#include "studentlistmodel.h"
#include "studentregister.h"
#include "velminit.h"

#include <lxlib/dockableform.h>
#include <lxlib/dockarrangement.h>
#include <lxlib/dockhandler.h>
#include <lxlib/dockpanel.h>
#include <lxlib/lxerror.h>
#include <lxlib/lxhelp.h>
#include <lxlib/lximagelist.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmdm/tdm.h>
#include <velmdm/xmlsecurity.h>
#include <velmfb/database.h>
#include <velmfb/dataset.h>
#include <velmlib/fieldutils.h>
#include <velmlib/gridexport.h>
#include <velmlib/gridutils.h>
#include <velmlib/lxfield.h>
#include <velmlib/lxfields.h>
#include <velmlib/velmutils.h>

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QCloseEvent>
#include <QDate>
#include <QDateEdit>
#include <QDockWidget>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

// A flat status-bar label with a minimum width, vertically centred whatever alignment is asked
// for.
QLabel *statusPanel(int width, Qt::Alignment alignment)
{
    auto *panel = new QLabel;
    panel->setMinimumWidth(width);
    panel->setAlignment(alignment | Qt::AlignVCenter);
    panel->setFrameShape(QFrame::NoFrame);
    return panel;
}

// kSection holds the window's own values, kGridSection the grid layout in the settings, and
// kLayoutGridSection the group the layout uses inside a saved layout file.
const char kSection[] = "TfmStudentList";
const char kGridSection[] = "Grid.TfmStudentList";
const char kLayoutGridSection[] = "TIniFile";
const char kGridKind[] = "StudentList";
// The register's columns on a first start, before the user chose any.
const char kDefaultFields[] = "FIO,GROUPNUM,COURSE,SPECIALITY,DEPARTMENT,EDUFORM,STATUS";
// The grid's background, set as both Base and Window colour in buildGrid.
const QColor kGridColour(232, 255, 232);
// The panels' width: the conditions' columns and the panels' tool bars in this toolkit's fonts.
const int kPanelWidth = 240;

// The window works before a login too (tests, a failed start); then there is no register.
bool databaseReady()
{
    // Each link is checked before the next is used, so neither DM nor its database is dereferenced
    // when null.
    return DM && DM->DB() && DM->DB()->isConnected() && FieldsRepLoaded();
}

} // namespace

// The grid's marks as the register's selection.
class TfmStudentList::GridSelection : public IRegisterSelection
{
public:
    // The grid is not owned here; the window owns both the grid and this object.
    explicit GridSelection(TStudentGrid *grid)
        : m_grid(grid)
    {}
    // Rows and counts come from the grid's marks; clearing removes the grid's selection.
    QList<int> SelectedRows() override { return GetSelectedRows(m_grid); }
    int SelectedCount() override { return SelectedRowCount(m_grid); }
    void ClearMarks() override { m_grid->clearSelection(); }

private:
    TStudentGrid *m_grid;
};

// Order matters: the grid and the register come first, since the title, status bar and actions
// read them; the actions must exist before the pop-up menu picks them up; then, with a register,
// the date, the stored order, the panels and the stored filter are set before the first open.
TfmStudentList::TfmStudentList(IRegisterWindowHost *host, QWidget *parent)
    : QMainWindow(parent)
    , m_host(host)
{
    setObjectName(QStringLiteral("fmStudentList"));
    setProperty("HelpContext", 2000);
    // The window is not deleted on close; closing quits the application through the host instead.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(1000, 650);
    // Centred on the primary screen first; stored geometry read below may replace this.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }

    buildGrid();
    updateTitle();
    buildStatusBar();
    buildUserInterface();
    createOwnActions();
    buildPopupMenu();
    TMenuBuilder::AssignMnemonics(menuBar());
    LoadWindowState(wsFrozeLayout);
    restoreGeometryFromSettings();
    if (m_register) {
        // While m_creating is set, FilterChanged applies nothing and OpenList keeps the stored
        // order; the scope guard clears the flag on leaving the block, even if OpenList throws.
        m_creating = true;
        const auto created = qScopeGuard([this] { m_creating = false; });
        SetStatusDate(QDate::currentDate());
        // Set before the first open, so the first reading already uses the stored order.
        m_register->SetOrder(storedValue(QStringLiteral("Order")).trimmed());
        buildPanels();
        // The stored filter is in force from the first reading of the register.
        LoadWindowState(wsFilter);
        // A register that cannot be read ends the start: the caller shows the error.
        OpenList(true);
    }
    // Runs without a register too, so the frame's commands get their rights.
    UpdateActions();

    // A 300 ms poll refreshes the status bar and the commands. The timer is stopped while working
    // and started after, so the next tick comes 300 ms after a slow update instead of piling up.
    m_statusTimer = new QTimer(this);
    m_statusTimer->setInterval(300);
    connect(m_statusTimer, &QTimer::timeout, this, [this] {
        m_statusTimer->stop();
        UpdateStatusBar();
        UpdateActions();
        m_statusTimer->start();
    });
    m_statusTimer->start();
    // Single-shot: a burst of selection changes leads to one check 300 ms after the first of them.
    m_selectionTimer = new QTimer(this);
    m_selectionTimer->setInterval(300);
    m_selectionTimer->setSingleShot(true);
    connect(m_selectionTimer, &QTimer::timeout, this, &TfmStudentList::checkSelectionChange);
}

TfmStudentList::~TfmStudentList()
{
    // The grid layout is saved only for an open register showing its own data; the list state and
    // geometry follow. A failure is logged, since a destructor must not throw.
    try {
        if (m_register && m_register->IsOpen() && !m_register->DataObjectAttached())
            SaveWindowState(wsGridLayout);
        saveListState();
        saveGeometryToSettings();
    } catch (const std::exception &error) {
        Log(ErrorMessage(error), elAppException);
    }
    // The register is a child object and is deleted after the members, m_selection among them, so
    // it must stop pointing at that selection first.
    if (m_register)
        m_register->SetSelection(nullptr);
    // The panels are hidden as the window's children go, after its own members went.
    for (QDockWidget *panel : {m_dockFilter, m_dockFavorites})
        if (panel)
            panel->disconnect(this);
    Log(QStringLiteral("fmStudentList destroy"), elInfo);
}

fb::DataSet *TfmStudentList::Students() const
{
    return m_register ? m_register->Students() : nullptr;
}

void TfmStudentList::buildGrid()
{
    // The grid exists even without a database, so the window always has a central widget.
    m_grid = new TStudentGrid(this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    // One text line plus six pixels per row.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->verticalHeader()->setVisible(false);
    QPalette colours = m_grid->palette();
    colours.setColor(QPalette::Base, kGridColour);
    colours.setColor(QPalette::Window, kGridColour);
    m_grid->setPalette(colours);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    setCentralWidget(m_grid);
    // Without a database the grid stays without a model and m_register stays null, which the rest
    // of the window checks.
    if (!databaseReady())
        return;

    // A child of the window, deleted with it.
    m_register = new TStudentRegister(*DM->DB(), this);
    // The register asks this object for the marked rows; the destructor detaches it before it
    // goes.
    m_selection = std::make_unique<GridSelection>(m_grid);
    m_register->SetSelection(m_selection.get());
    fb::DataSet *students = m_register->Students();
    m_model = new TStudentListModel(students, this);
    m_grid->setModel(m_model);
    m_delegate = new TStudentGridDelegate(QLatin1String(kGridKind), this);
    m_grid->setItemDelegate(m_delegate);
    // AboutToReopen and Reopened bracket each reopening, so the column layout can be kept and put
    // back.
    connect(m_register, &TStudentRegister::AboutToReopen, this, &TfmStudentList::aboutToReopen);
    connect(m_register, &TStudentRegister::Reopened, this, &TfmStudentList::reopened);
    connect(m_register,
            &TStudentRegister::MarksCleared,
            m_grid,
            &QAbstractItemView::clearSelection);
    // A switch of history or archive mode changes the title and the date shown.
    connect(m_register, &TStudentRegister::ModeChanged, this, [this] {
        updateTitle();
        showStatusDate();
    });
    // Whatever resets the rows (open, delete, refresh, sort) or moves the data set (a plug-in
    // locating a student), the grid's current row is the data set's, so the status bar, the
    // commands and the plug-ins name one student.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfmStudentList::followCurrentRow);
    // Scrolls while the register is changing are ignored; the model reset or Refreshed that ends
    // the change calls followCurrentRow once.
    connect(students, &fb::DataSet::afterScroll, this, [this] {
        if (!m_register->IsChanging())
            followCurrentRow();
    });
    connect(m_register, &TStudentRegister::Refreshed, this, &TfmStudentList::followCurrentRow);
    connect(students, &fb::DataSet::afterOpen, this, &TfmStudentList::afterOpen);
    connect(students, &fb::DataSet::beforeClose, this, &TfmStudentList::beforeClose);
    // The reverse direction: a row chosen in the grid moves the data set. The comparison keeps
    // this from moving the data set to where it already stands.
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            [this](const QModelIndex &current) {
                fb::DataSet *rows = m_register->Students();
                if (current.isValid() && rows->isOpen() && current.row() != rows->currentRow())
                    rows->setCurrentRow(current.row());
            });
    // The current row's colour moves with it.
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::currentChanged,
            m_grid->viewport(),
            qOverload<>(&QWidget::update));
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::selectionChanged,
            this,
            &TfmStudentList::selectionChanged);
    // Opening a row runs the dossier view, only if the user-interface definition supplied that
    // command.
    connect(m_grid, &TStudentGrid::OpenRequested, this, [this] {
        if (QAction *dossier = m_actions.value(QStringLiteral("actDossierView")))
            dossier->trigger();
    });
    connect(m_grid, &TStudentGrid::TitleClicked, this, &TfmStudentList::SortByColumn);
    // Commands are re-enabled before the menu opens, so the pop-up shows the state of this cell.
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        UpdateActions();
        m_popupMenu->popup(m_grid->viewport()->mapToGlobal(pos));
    });
}

TXMLIniFile TfmStudentList::props() const
{
    // A fresh accessor over the host's settings document on each call.
    return TXMLIniFile(m_host->Settings());
}

QString TfmStudentList::storedValue(const QString &key) const
{
    // Without a host nothing is read; callers get an empty string.
    if (!m_host)
        return {};
    return props().ReadString(QLatin1String(kSection), key, QString());
}

void TfmStudentList::storeValue(const QString &key, const QString &value)
{
    if (m_host)
        props().WriteString(QLatin1String(kSection), key, value);
}

void TfmStudentList::saveListState()
{
    // Stored only for an open register; an empty field list is not written, so the stored list is
    // never blanked.
    if (!m_host || !m_register || !m_register->IsOpen())
        return;
    const QStringList fields = m_register->OpenFields();
    if (fields.isEmpty())
        return;
    storeValue(QStringLiteral("Fields"), fields.join(u','));
    storeValue(QStringLiteral("Order"), m_register->Order().trimmed());
}

QString TfmStudentList::StoredFields() const
{
    const QString fields = storedValue(QStringLiteral("Fields"));
    // A blank or whitespace-only stored value gives the default columns.
    return fields.trimmed().isEmpty() ? QString::fromLatin1(kDefaultFields) : fields;
}

// The third argument keeps the current order. At creation, rebuild true with m_creating set gives
// true; a later rebuild gives false and the default order; a plain reopen gives true.
void TfmStudentList::OpenList(bool rebuild)
{
    if (!m_register)
        return;
    // A new field list starts with the default order; the stored one is kept at creation.
    m_register->Open(StoredFields(), rebuild, !rebuild || m_creating);
}

void TfmStudentList::aboutToReopen()
{
    // Reopening resets the grid's columns: their arrangement is put back by field name.
    m_keptLayout = GridLayout::Save(m_grid);
    // The current column is kept so followCurrentRow can come back to it after the reset.
    m_keptColumn = m_grid->currentIndex().isValid() ? m_grid->currentIndex().column() : -1;
    // Reopening on the same fields keeps the model's columns, so the layout kept above still fits.
    if (m_register->ReopensOnSameFields())
        m_model->HoldColumns();
}

// After a reopen the first rows are fetched and the columns arranged. On a rebuild, or with no
// kept layout, captions, widths and hidden columns start over from the field repository and the
// key column is hidden; otherwise the layout kept in aboutToReopen is put back.
void TfmStudentList::reopened(bool rebuild)
{
    // The first screen comes with the first chunk; the rest as the user scrolls.
    if (m_model->canFetchMore())
        m_model->fetchMore();
    m_grid->ArrangeColumns([&] {
        if (rebuild || m_keptLayout.isEmpty()) {
            m_model->ClearCaptions();
            // Every column is shown first, so the repository and the stored layout decide
            // visibility from a clean start.
            for (int column = 0; column < m_model->columnCount(); ++column)
                m_grid->setColumnHidden(column, false);
            ApplyGridRepository(m_grid, FieldsRep());
            fitColumns();
            // The student key is hidden but stays in the data set; LoadSelection and SaveSelection
            // read it.
            const int key = m_register->Students()->fieldIndex(QStringLiteral("STUDENTID"));
            if (key >= 0)
                m_grid->setColumnHidden(key, true);
            // The filter stays as it is in the panel; it was read from the settings at creation.
            if (rebuild)
                LoadWindowState(wsGridLayout);
        } else {
            ApplyGridRepository(m_grid, FieldsRep());
            GridLayout::Restore(m_grid, m_keptLayout);
        }
    });
    // Cleared, so the kept layout serves this reopen only.
    m_keptLayout.clear();
    showSortMarkers();
    // The filter panel offers just the fields now open.
    if (m_fmFilter)
        m_fmFilter->SetFields(m_register->OpenFields());
    showFilteredTitles();
    followCurrentRow();
}

// Sets the grid's current cell to the data set's current row without touching the marks, fetching
// model rows until that row exists.
void TfmStudentList::followCurrentRow()
{
    fb::DataSet *students = Students();
    // An empty or closed data set has no row to follow.
    if (!students || !students->isOpen() || students->isEmpty())
        return;
    // The data set may stand on a row the model has not announced yet (a plug-in located it).
    while (m_model->canFetchMore() && m_model->rowCount() <= students->currentRow())
        m_model->fetchMore();
    if (m_model->rowCount() == 0)
        return;
    // Example: the data set stands on row 250 but only 200 rows exist after fetching, so the row
    // becomes 199 and the data set is moved back to it.
    const int row = std::clamp(students->currentRow(), 0, m_model->rowCount() - 1);
    if (row != students->currentRow())
        students->setCurrentRow(row);
    const QModelIndex current = m_grid->currentIndex();
    // A hidden column (the key, hidden once the columns are arranged) cannot be scrolled to.
    if (current.isValid() && current.row() == row && !m_grid->isColumnHidden(current.column()))
        return;
    // The column is the current one, else the one kept before a reopen, else the section at the
    // header's left edge; a result below zero becomes column 0.
    const int column
            = ShownColumn(m_grid,
                          current.isValid()   ? current.column()
                          : m_keptColumn >= 0 ? m_keptColumn
                                              : m_grid->horizontalHeader()->logicalIndexAt(0));
    const QModelIndex index = m_model->index(row, std::max(column, 0));
    // NoUpdate moves the current cell without changing the marks, so the user's selection
    // survives.
    m_grid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    m_grid->scrollTo(index);
}

void TfmStudentList::afterOpen()
{
    // Ignored while a data object is attached or during a refresh; otherwise new rows get fresh
    // sort markers and no old marks.
    if (m_register->DataObjectAttached() || m_register->IsRefreshing())
        return;
    showSortMarkers();
    m_grid->clearSelection();
}

void TfmStudentList::beforeClose()
{
    if (m_register->DataObjectAttached() || m_register->IsRefreshing())
        return;
    // Written while the data set's columns still exist, before it closes.
    SaveWindowState(wsFilter | wsGridLayout);
}

void TfmStudentList::showSortMarkers()
{
    QList<TGridHeader::SortMarker> markers;
    // An order that does not parse gives no markers.
    const TSortOrder order = TSortOrder::Parse(m_register->Order(), m_register->OpenFields())
                                     .value_or(TSortOrder());
    for (const TSortOrder::Item &item : order.Items()) {
        const int column = FindGridColumn(m_grid, item.field);
        // Markers stop at the first field not in the grid: for an order A, B, C with B absent only
        // A is marked.
        if (column < 0)
            break;
        markers.append({column, item.descending ? Qt::DescendingOrder : Qt::AscendingOrder});
    }
    m_grid->Header()->SetSortMarkers(markers);
}

// The column index is used as a field index of the data set, so columns outside its fields are
// ignored.
void TfmStudentList::SortByColumn(int column, bool add)
{
    fb::DataSet *students = Students();
    if (!students || !students->isOpen() || column < 0 || column >= students->fieldCount())
        return;
    // add is handed to the register unchanged.
    m_register->SortBy(students->fieldName(column), add);
}

void TfmStudentList::fitColumns()
{
    // The repository's widths are in characters of a Latin font: captions and names in
    // Cyrillic need more, so a column is never narrower than its caption or its first rows.
    const int limit = m_grid->fontMetrics().averageCharWidth() * 40;
    // Example: an average character width of 7 gives a limit of 280. A column of 100 whose
    // contents need 350 becomes 280; a column of 300 whose contents need 50 stays 300.
    for (int column = 0; column < m_model->columnCount(); ++column) {
        if (m_grid->isColumnHidden(column))
            continue;
        const int given = m_grid->columnWidth(column);
        m_grid->resizeColumnToContents(column);
        const int wanted = m_grid->columnWidth(column);
        m_grid->setColumnWidth(column, std::max(given, std::min(wanted, limit)));
    }
}

// These wrappers forward to the register and do nothing without one.
void TfmStudentList::Refresh()
{
    if (m_register)
        m_register->Refresh();
}

void TfmStudentList::RefreshFull()
{
    if (m_register)
        m_register->RefreshFull();
}

bool TfmStudentList::LocateStudent(const QVariant &studentId)
{
    // False without a register, or when the register does not find the student.
    return m_register && m_register->Locate(studentId);
}

bool TfmStudentList::IsEmpty() const
{
    // No register counts as empty, which keeps every command that needs a student off.
    return !m_register || m_register->IsEmpty();
}

int TfmStudentList::SelectedCount()
{
    return SelectedRowCount(m_grid);
}

void TfmStudentList::SelectAll()
{
    if (!IsEmpty())
        SelectWholeGrid(m_grid);
}

void TfmStudentList::CountRecords()
{
    if (!m_register)
        return;
    m_register->CountRecords();
    UpdateStatusBar();
}

qint64 TfmStudentList::CountResult() const
{
    // -1 means not counted yet; UpdateStatusBar then shows a question mark.
    return m_register ? m_register->CountResult() : -1;
}

QDate TfmStudentList::StatusDate() const
{
    return m_register ? m_register->StatusDate() : QDate::currentDate();
}

void TfmStudentList::SetStatusDate(const QDate &date)
{
    if (m_register)
        m_register->SetStatusDate(date);
    // The display is updated even with no register.
    showStatusDate();
}

void TfmStudentList::showStatusDate()
{
    const QDate date = StatusDate();
    if (m_dateEdit) {
        // The blocker keeps setDate from emitting, so showing the date does not feed back into
        // applyStatusDate.
        const QSignalBlocker blocker(m_dateEdit);
        m_dateEdit->setDate(date);
        // Only the editor turns red: a palette would reach the calendar too, whose red weekend
        // days would vanish on it.
        m_dateEdit->setStyleSheet(date == QDate::currentDate()
                                          ? QString()
                                          : QStringLiteral("QDateEdit { background-color: "
                                                           "rgb(255, 0, 0); }"));
        // The date editor is shown only in history mode.
        m_dateEdit->setVisible(!LastData());
    }
    if (m_lbStatusDate)
        m_lbStatusDate->setText(date.toString(QLatin1String(VelmDateFormat)));
    if (QAction *act = m_actions.value(QStringLiteral("actStudentListLastData")))
        act->setChecked(LastData());
    if (QAction *act = m_actions.value(QStringLiteral("actStudentListArch")))
        act->setChecked(Archive());
}

void TfmStudentList::updateTitle()
{
    // The title names the user, then the archive mode and the history date when they apply.
    const QString user = DM ? DM->UserName() : QString();
    QString title = LxTr("Список студентов") + QStringLiteral(" [") + user + QStringLiteral("]");
    if (Archive())
        title += QStringLiteral(" \u2014 ") + LxTr("архив");
    if (!LastData())
        title += QStringLiteral(" \u2014 ")
                 + LxTr("история на %1").arg(StatusDate().toString(QLatin1String(VelmDateFormat)));
    setWindowTitle(title);
}

bool TfmStudentList::LastData() const
{
    // With no register the window counts as working on the latest data.
    return !m_register || m_register->LastData();
}

void TfmStudentList::SetLastData(bool lastData)
{
    if (m_register)
        m_register->SetLastData(lastData);
}

bool TfmStudentList::Archive() const
{
    return m_register && m_register->Archive();
}

void TfmStudentList::SetArchive(bool archive)
{
    if (m_register)
        m_register->SetArchive(archive);
}

QString TfmStudentList::Order() const
{
    return m_register ? m_register->Order() : QString();
}

bool TfmStudentList::FrozeLayout() const
{
    return m_grid->FrozeLayout();
}

void TfmStudentList::SetFrozeLayout(bool froze)
{
    m_grid->SetFrozeLayout(froze);
    if (QAction *act = m_actions.value(QStringLiteral("actStudentListFrozeLayout")))
        act->setChecked(froze);
}

bool TfmStudentList::ask(const QString &question)
{
    return Confirm ? Confirm(question) : MsgConfirmation(question);
}

void TfmStudentList::askLastData()
{
    // The button keeps showing the mode in force while the question is open.
    QAction *act = m_actions.value(QStringLiteral("actStudentListLastData"));
    // A checkable action toggles itself when triggered; it is put back to the mode in force until
    // the switch really happens.
    if (act)
        act->setChecked(LastData());
    // Only switching from latest data into history asks; going back does not.
    if (LastData()
        && !ask(LxTr("Внимание! Работа с историческими данными достаточно медленна.\r\n"
                     "Хотите переключиться в режим работы с историей?")))
        return;
    SetLastData(!LastData());
}

// Writes "selected:total". Selected is the fetched count when the whole grid is marked and
// everything is fetched ("?" otherwise), else the marked count, else 1 for the current row or 0
// with no rows. Total is the fetched count when all are fetched, with ">" when it equals the
// register's maximum, else the counted result or "?". Example: three marked of 500 fetched with a
// maximum of 500 shows "3:>500".
void TfmStudentList::UpdateStatusBar()
{
    fb::DataSet *students = Students();
    if (!students || !students->isOpen() || !m_statusCount)
        return;
    const int fetched = students->rowCount();
    const bool all = students->allFetched();
    QString selected;
    if (IsWholeGridSelected(m_grid))
        selected = all ? QString::number(fetched) : QStringLiteral("?");
    else if (const int marked = m_grid->MarkedCount(); marked > 0)
        selected = QString::number(marked);
    else
        selected = fetched == 0 ? QStringLiteral("0") : QStringLiteral("1");
    QString total;
    if (all)
        total = (fetched == m_register->MaxRecords() ? QStringLiteral(">") : QString())
                + QString::number(fetched);
    else
        total = CountResult() < 0 ? QStringLiteral("?") : QString::number(CountResult());
    m_statusCount->setText(QStringLiteral("%1:%2").arg(selected, total));
    const int row = students->currentRow();
    // Rows are shown counting from 1.
    m_statusRow->setText(row >= 0 ? LxTr("Стр %1").arg(row + 1) : QString());
    const bool hasFio = students->fieldIndex(QStringLiteral("FIO")) >= 0;
    // The name panel stays blank when the open fields lack FIO.
    m_statusName->setText(hasFio && row >= 0
                                  ? QStringLiteral("  ")
                                            + students->fieldValue(QStringLiteral("FIO")).toString()
                                  : QString());
}

void TfmStudentList::selectionChanged()
{
    // A running timer is not restarted, so a steady stream of changes still leads to a check every
    // 300 ms.
    if (!m_selectionTimer->isActive())
        m_selectionTimer->start();
}

void TfmStudentList::checkSelectionChange()
{
    const bool whole = IsWholeGridSelected(m_grid);
    const int marked = m_grid->MarkedCount();
    // Only a change of the whole-grid flag or the marked count reaches the register's callback.
    if (whole == m_lastWholeGrid && marked == m_lastMarked)
        return;
    m_lastWholeGrid = whole;
    m_lastMarked = marked;
    if (m_register && m_register->OnSelectionChanged)
        m_register->OnSelectionChanged();
}

// The register builds the question naming the selected students; an empty question, or a No,
// returns no rows and nothing is done.
QList<int> TfmStudentList::askAboutSelection(const QString &question)
{
    if (IsEmpty())
        return {};
    const QList<int> rows = m_register->SelectedRows();
    const QString withWho = m_register->SelectionQuestion(question, rows);
    if (withWho.isEmpty() || !ask(withWho))
        return {};
    return rows;
}

void TfmStudentList::DeleteSelected()
{
    const QList<int> rows
            = askAboutSelection(LxTr("Вы действительно хотите удалить выделенных студентов?"));
    if (rows.isEmpty())
        return;
    // The scope guard puts the cursor back even if deleting throws.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    m_register->DeleteRows(rows);
}

void TfmStudentList::MoveSelectedToArchive(bool toArchive)
{
    const QList<int> rows = askAboutSelection(
            toArchive ? LxTr("Вы действительно хотите переместить выделенных студентов в архив?")
                      : LxTr("Вы действительно хотите переместить выделенных студентов в основную "
                             "БД?"));
    if (rows.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    m_register->MoveRowsToArchive(rows, toArchive);
}

void TfmStudentList::CopyToClipboard()
{
    if (IsEmpty())
        return;
    const QHeaderView *header = m_grid->horizontalHeader();
    QList<int> columns;
    // Columns in the order the user sees them, hidden ones left out.
    for (int visual = 0; visual < header->count(); ++visual)
        if (!header->isSectionHidden(header->logicalIndex(visual)))
            columns << header->logicalIndex(visual);
    QString text;
    // With marks, a line of titles and one line per marked row, cells tab-separated and lines
    // ended by CR LF; without, just the current cell's text.
    if (IsWholeGridSelected(m_grid) || m_grid->MarkedCount() > 0) {
        QStringList lines;
        QStringList titles;
        for (int column : columns)
            titles << m_model->headerData(column, Qt::Horizontal).toString();
        lines << titles.join(u'\t');
        for (int row : GetSelectedRows(m_grid)) {
            QStringList cells;
            for (int column : columns)
                cells << m_model->index(row, column).data().toString();
            lines << cells.join(u'\t');
        }
        text = lines.join(QStringLiteral("\r\n"));
    } else {
        text = m_grid->currentIndex().data().toString();
    }
    QGuiApplication::clipboard()->setText(text);
}

void TfmStudentList::SaveSelection(const QString &fileName)
{
    QList<qint64> ids;
    const int key = Students() ? Students()->fieldIndex(QStringLiteral("STUDENTID")) : -1;
    // Only marked rows' student keys are saved; with no marks or no key column an empty list is
    // written.
    if (key >= 0 && m_grid->MarkedCount() > 0)
        for (int row : GetSelectedRows(m_grid))
            ids << Students()->value(row, key).toLongLong();
    SelectionFile::Save(fileName, ids);
}

void TfmStudentList::LoadSelection(const QString &fileName)
{
    const QList<qint64> ids = SelectionFile::Load(fileName);
    const int key = Students() ? Students()->fieldIndex(QStringLiteral("STUDENTID")) : -1;
    // Nothing is marked without a key column or rows.
    if (key < 0 || IsEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    const QModelIndex current = m_grid->currentIndex();
    m_grid->clearSelection();
    QItemSelection marks;
    int marked = 0;
    // Rows are fetched on demand while looking; the loop ends once as many rows as keys are
    // marked, or no more rows can be fetched.
    for (int row = 0; marked < ids.size(); ++row) {
        if (row >= m_model->rowCount()) {
            if (!m_model->canFetchMore())
                break;
            m_model->fetchMore();
            continue;
        }
        // std::binary_search needs the loaded keys in ascending order.
        if (std::binary_search(ids.begin(), ids.end(), Students()->value(row, key).toLongLong())) {
            marks.select(m_model->index(row, 0), m_model->index(row, m_model->columnCount() - 1));
            ++marked;
        }
    }
    // All matches are selected in one call, so selection watchers see one change.
    m_grid->selectionModel()->select(marks, QItemSelectionModel::Select);
    // The current cell is put back without changing the marks just set.
    if (current.isValid())
        m_grid->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
}

void TfmStudentList::SaveGridLayout(const QString &fileName)
{
    QSettings file(fileName, QSettings::IniFormat);
    // The file is emptied first, so no key from an older layout remains.
    file.clear();
    file.setValue(QStringLiteral("%1/Fields").arg(QLatin1String(kSection)), StoredFields());
    const GridLayout::Values layout = GridLayout::Save(m_grid);
    for (auto it = layout.cbegin(); it != layout.cend(); ++it)
        file.setValue(QStringLiteral("%1/%2").arg(QLatin1String(kLayoutGridSection), it.key()),
                      it.value());
    file.sync();
    // Errors surface only once the file is synced; a failed write becomes an LxError naming the
    // file.
    if (file.status() != QSettings::NoError)
        throw LxError(LxTr("Не удалось записать файл \"%1\".").arg(fileName));
}

void TfmStudentList::LoadGridLayout(const QString &fileName)
{
    const auto broken = [&fileName] {
        return LxError(LxTr("Файл компоновки \"%1\" повреждён или сохранён другой версией "
                            "программы.")
                               .arg(fileName));
    };
    if (!QFileInfo::exists(fileName))
        throw LxError(LxTr("Файл \"%1\" не найден.").arg(fileName));
    QSettings file(fileName, QSettings::IniFormat);
    // A list written by hand without quotes reads as several values.
    const QString fields = file.value(QStringLiteral("%1/Fields").arg(QLatin1String(kSection)))
                                   .toStringList()
                                   .join(u',');
    GridLayout::Values layout;
    file.beginGroup(QLatin1String(kLayoutGridSection));
    for (const QString &key : file.childKeys())
        layout.insert(key, file.value(key).toString());
    file.endGroup();
    // A missing or unreadable field list counts as a broken file.
    if (file.status() != QSettings::NoError || fields.trimmed().isEmpty())
        throw broken();
    // Checked first, so a bad layout changes nothing.
    try {
        GridLayout::Check(layout);
    } catch (const LxError &) {
        throw broken();
    }
    // The old field list is kept so a failed reopen can put it back; the error then goes on to the
    // caller.
    const QString oldFields = storedValue(QStringLiteral("Fields"));
    storeValue(QStringLiteral("Fields"), fields);
    try {
        OpenList(true);
    } catch (...) {
        storeValue(QStringLiteral("Fields"), oldFields);
        throw;
    }
    // Applied after the reopen, which resets the columns.
    GridLayout::Restore(m_grid, layout);
}

// Each flag restores one part: the frozen-layout switch, the grid layout (only for an open
// register with a stored section), the filter, and the docking.
void TfmStudentList::LoadWindowState(int flags)
{
    if (!m_host)
        return;
    TXMLIniFile settings = props();
    if (flags & wsFrozeLayout)
        SetFrozeLayout(
                settings.ReadBool(QLatin1String(kSection), QStringLiteral("FrozeLayout"), false));
    if ((flags & wsGridLayout) && m_register && m_register->IsOpen()
        && settings.SectionExists(QLatin1String(kGridSection))) {
        QStringList keys;
        settings.ReadSection(QLatin1String(kGridSection), keys);
        GridLayout::Values layout;
        for (const QString &key : keys)
            layout.insert(key, settings.ReadString(QLatin1String(kGridSection), key, QString()));
        try {
            // A stored layout that fails the check is logged and dropped, and the repository's
            // layout stays.
            GridLayout::Restore(m_grid, layout);
        } catch (const LxError &error) {
            // A stored layout of another version is dropped: the repository's layout stays.
            Log(error.message(), elWarning);
        }
    }
    if ((flags & wsFilter) && m_register) {
        const QString stored
                = settings.ReadString(QLatin1String(kSection), QStringLiteral("Filter"), QString());
        // Only text in the stored form is parsed; other non-blank text is logged and dropped.
        if (TRegisterFilter::IsStoredForm(stored)) {
            try {
                m_register->Filter().FromText(stored, LxTr("сохранённый фильтр списка"));
            } catch (const LxError &error) {
                // The register keeps its filter; the user learns why the stored one is gone.
                Log(error.message(), elWarning);
                MsgErrorAnywhere(error.message());
            }
        } else if (!stored.trimmed().isEmpty()) {
            Log(QStringLiteral("The stored filter of the register is not in this version's form "
                               "and is dropped"),
                elWarning);
        }
        // The panel is reloaded in every case, to show the filter now in force.
        if (m_fmFilter)
            m_fmFilter->Reload();
    }
    if ((flags & wsDocking) && m_dockFilter) {
        const QString stored = settings.ReadString(
                QLatin1String(kSection), QStringLiteral("DockInfo"), QString());
        // Text that does not restore gives the default arrangement.
        if (!restoreDocking(stored))
            defaultDocking();
    }
}

void TfmStudentList::SaveWindowState(int flags)
{
    if (!m_host)
        return;
    TXMLIniFile settings = props();
    if (flags & wsFrozeLayout)
        settings.WriteBool(QLatin1String(kSection), QStringLiteral("FrozeLayout"), FrozeLayout());
    if ((flags & wsGridLayout) && m_register && m_register->IsOpen()) {
        // The section is erased first, so columns no longer shown leave no stale keys.
        settings.EraseSection(QLatin1String(kGridSection));
        const GridLayout::Values layout = GridLayout::Save(m_grid);
        for (auto it = layout.cbegin(); it != layout.cend(); ++it)
            settings.WriteString(QLatin1String(kGridSection), it.key(), it.value());
    }
    if ((flags & wsFilter) && m_register) {
        QString text = m_register->Filter().ToText();
        // Line breaks become spaces so the filter is stored as one line.
        text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        settings.WriteString(QLatin1String(kSection), QStringLiteral("Filter"), text);
    }
    // Docking is saved only after it was loaded at the first show, so a window never shown does
    // not overwrite the stored arrangement with the default.
    if ((flags & wsDocking) && m_dockFilter && m_dockingLoaded)
        settings.WriteString(QLatin1String(kSection), QStringLiteral("DockInfo"), dockingText());
}

void TfmStudentList::restoreGeometryFromSettings()
{
    if (!m_host)
        return;
    TXMLIniFile settings = props();
    const QString section = QLatin1String(kSection);
    if (settings.ValueExists(section, QStringLiteral("Width"))) {
        const QRect stored(settings.ReadInteger(section, QStringLiteral("Left"), x()),
                           settings.ReadInteger(section, QStringLiteral("Top"), y()),
                           settings.ReadInteger(section, QStringLiteral("Width"), width()),
                           settings.ReadInteger(section, QStringLiteral("Height"), height()));
        // Stored sizes of 100 pixels or less in either direction are ignored: 80 by 600 leaves the
        // window as it is.
        if (stored.width() > 100 && stored.height() > 100) {
            resize(stored.size());
            move(stored.topLeft());
        }
    }
    // 2 is the value saveGeometryToSettings writes for a maximised window.
    if (settings.ReadInteger(section, QStringLiteral("WindowState"), 0) == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
    m_grid->SetRowSelection(settings.ReadBool(section, QStringLiteral("Grid.RowSelection"), true));
    m_grid->SetFrozenColumns(settings.ReadInteger(section, QStringLiteral("Grid.FrozenCols"), 0));
}

void TfmStudentList::saveGeometryToSettings()
{
    if (!m_host)
        return;
    TXMLIniFile settings = props();
    const QString section = QLatin1String(kSection);
    // A maximised window stores its normal geometry, so it comes back to that size when restored.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    // move() places the frame, so the frame's corner is kept, or the window would creep down by
    // the title bar's height at every start.
    const QPoint frameOffset = geometry().topLeft() - pos();
    settings.WriteInteger(section, QStringLiteral("Left"), normal.x() - frameOffset.x());
    settings.WriteInteger(section, QStringLiteral("Top"), normal.y() - frameOffset.y());
    settings.WriteInteger(section, QStringLiteral("Width"), normal.width());
    settings.WriteInteger(section, QStringLiteral("Height"), normal.height());
    settings.WriteInteger(section, QStringLiteral("WindowState"), isMaximized() ? 2 : 0);
    settings.WriteBool(section, QStringLiteral("Grid.RowSelection"), m_grid->RowSelection());
    settings.WriteInteger(section, QStringLiteral("Grid.FrozenCols"), m_grid->FrozenColumns());
    // The docking, filter and frozen-layout switch are written with the geometry; the destructor
    // reaches this through its own call.
    SaveWindowState(wsFrozeLayout | wsDocking | wsFilter);
}

QString TfmStudentList::askFileName(bool save,
                                    const QString &title,
                                    const QString &filter,
                                    const QString &ext)
{
    QFileDialog dialog(this, title, QString(), filter);
    // A save dialog accepts a new file name; an open dialog insists on an existing file. An empty
    // result means the user cancelled.
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(ext);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

void TfmStudentList::buildUserInterface()
{
    const QString fileName
            = GetFullFileName(QStringLiteral("OptionsPath"), QStringLiteral("userinterface.cml"));
    // With a readable definition its actions are the window's; a failure while building removes
    // the partly built menu and actions before the fallback.
    if (LoadEncXML(m_menuDocument, fileName)) {
        try {
            TMenuBuilder builder(this, [](int index) {
                return DM && DM->ilImages() ? DM->ilImages()->icon(index) : QIcon();
            });
            m_actions = builder.Build(m_menuDocument.documentElement());
            return;
        } catch (const std::exception &error) {
            Log(fileName + QStringLiteral(": ") + ErrorMessage(error), elAppException);
            menuBar()->clear();
            qDeleteAll(m_actions);
            m_actions.clear();
        }
    }
    // Without a readable definition the window still offers what it can run itself.
    buildFrameMenu();
}

// The fallback offers just exit, help contents and About; createOwnActions gives them their
// handlers.
void TfmStudentList::buildFrameMenu()
{
    QMenu *file = menuBar()->addMenu(LxTr("Файл"));
    file->addAction(ownAction({"actStudentListExit", LxTrNoop("Выход"), {}, {}, {}}));
    QMenu *help = menuBar()->addMenu(LxTr("Справка"));
    help->addAction(ownAction({"actStudentListHelpContent", LxTrNoop("Содержание"), {}, {}, {}}));
    help->addAction(ownAction({"actStudentListAbout", LxTrNoop("О программе"), {}, {}, {}}));
}

QAction *TfmStudentList::ownAction(const OwnAction &own)
{
    // The action of that name from the user-interface definition, or a new one of the window;
    // the window's handler and default shortcut are given to it.
    const QString name = QString::fromLatin1(own.name);
    // An action from the definition is reused, so its caption, icon and place in the menus stay.
    QAction *act = m_actions.value(name);
    if (!act) {
        act = new QAction(LxTr(own.caption), this);
        act->setObjectName(name);
        m_actions.insert(name, act);
        addAction(act);
    }
    // A key set by the definition wins over the default.
    if (act->shortcut().isEmpty() && !own.key.isEmpty())
        act->setShortcut(own.key);
    // WindowShortcut keeps the keys working in the dock panels as well as the grid.
    act->setShortcutContext(Qt::WindowShortcut);
    if (own.checkable)
        act->setCheckable(true);
    // A handler is connected only once per name, so a second call for the same name does not run
    // it twice.
    if (own.handler && !m_handlers.contains(name)) {
        m_handlers.insert(name, own.handler);
        connect(act, &QAction::triggered, this, [this, name] { runHandler(name); });
    }
    if (own.enabled)
        m_enablers.insert(name, own.enabled);
    return act;
}

void TfmStudentList::createOwnActions()
{
    // The frame's commands always; the file commands and the date and layout switches only with a
    // register.
    for (const OwnAction &own : ownActions())
        ownAction(own);
    if (!m_register)
        return;
    for (const OwnAction &own : fileActions())
        ownAction(own);
    showStatusDate();
    // Called with its own value to bring the switch's check mark in line with the grid.
    SetFrozeLayout(FrozeLayout());
}

// The register's own commands: name, caption, default key, handler, enabling rule besides the
// user's right, checkable. Without a register only the frame's commands are made.
QList<TfmStudentList::OwnAction> TfmStudentList::ownActions()
{
    // Shared enabling rule for commands that need at least one student.
    const auto notEmpty = [this] { return !IsEmpty(); };
    // Each entry gives name, caption, default key, handler and enabling rule; a trailing 1 makes
    // it checkable.
    QList<OwnAction> actions{
            {"actStudentListExit",
             LxTrNoop("Выход"),
             QKeySequence(Qt::ALT | Qt::Key_F4),
             [this] { close(); },
             {}},
            {"actStudentListAbout", LxTrNoop("О программе"), {}, [this] { ShowAbout(this); }, {}},
            {"actStudentListHelpContent",
             LxTrNoop("Содержание"),
             {},
             [this] { LxHelp::ShowContents(this); },
             {}},
    };
    if (!m_register)
        return actions;
    actions += {
            {"actStudentListRefresh",
             LxTrNoop("Обновить"),
             QKeySequence(Qt::Key_F5),
             [this] { Refresh(); },
             {}},
            {"actStudentListRecCount",
             LxTrNoop("Количество записей"),
             QKeySequence(Qt::Key_F9),
             [this] { CountRecords(); },
             {}},
            {"actStudentListLastData",
             LxTrNoop("Посл. данные"),
             {},
             [this] { askLastData(); },
             {},
             1},
            {"actStudentListArch",
             LxTrNoop("Архив"),
             {},
             [this] { SetArchive(!Archive()); },
             {},
             1},
            {"actStudentListFrozeLayout",
             LxTrNoop("Закрепить компоновку"),
             {},
             [this] { SetFrozeLayout(!FrozeLayout()); },
             {},
             1},
            {"actStudentListFrozeCol",
             LxTrNoop("Заморозить 1-й столбец"),
             {},
             [this] { m_grid->SetFrozenColumns(m_grid->FrozenColumns() == 1 ? 0 : 1); },
             {},
             1},
            {"actStudentListRowSelection",
             LxTrNoop("Построчное выделение"),
             {},
             [this] { m_grid->SetRowSelection(!m_grid->RowSelection()); },
             {},
             1},
            {"actStudentListDeleteSelected",
             LxTrNoop("Удалить выделенных студентов"),
             {},
             [this] { DeleteSelected(); },
             notEmpty},
            {"actStudentListToArch",
             LxTrNoop("Выделенных студентов в архив"),
             {},
             [this] { MoveSelectedToArchive(true); },
             [this] { return !Archive() && !IsEmpty(); }},
            {"actStudentListFromArch",
             LxTrNoop("Выделенных студентов из архива"),
             {},
             [this] { MoveSelectedToArchive(false); },
             [this] { return Archive() && !IsEmpty(); }},
            {"actStudentListSelectAll",
             LxTrNoop("Выделить всё"),
             QKeySequence(Qt::CTRL | Qt::Key_A),
             [this] { SelectAll(); },
             {}},
            {"actStudentListEditCopy",
             LxTrNoop("Копировать в буфер"),
             QKeySequence(Qt::CTRL | Qt::Key_C),
             [this] { CopyToClipboard(); },
             notEmpty},
            {"actStudentListExport",
             LxTrNoop("Экспорт..."),
             {},
             [this] { ExportGridAs(m_grid, LxTr("Список студентов"), this); },
             notEmpty},
            {"actStudentListInvertSelection",
             LxTrNoop("Инвертировать выделение"),
             QKeySequence(Qt::CTRL | Qt::Key_I),
             [this] { m_grid->InvertMarks(); },
             {}},
            {"actStudentListRowSelect",
             LxTrNoop("Выделить строку"),
             QKeySequence(Qt::Key_F12),
             [this] { m_grid->ToggleCurrentMark(); },
             {}},
            {"actSearch",
             LxTrNoop("Найти"),
             QKeySequence(Qt::CTRL | Qt::Key_F),
             [this] {
                 // The search starts in the current column.
                 TGridFindDialog dialog(m_grid, m_grid->currentIndex().column(), this);
                 dialog.exec();
             },
             {}},
            {"actStudentListShowFilter",
             LxTrNoop("Показать"),
             {},
             [this] { m_dockFilter->setVisible(!m_dockFilter->isVisible()); },
             {},
             1},
            {"actStudentListApplyFilter",
             LxTrNoop("Применить"),
             {},
             [this] { ApplyFilter(!m_register->Filter().Filtered()); },
             {},
             1},
            {"actStudentListAddFieldCondition",
             LxTrNoop("Добавить"),
             {},
             [this] { addCurrentCellCondition(); },
             [this] {
                 // A condition from the current cell needs a student, a valid cell and a
                 // filterable field.
                 return !IsEmpty() && m_grid->currentIndex().isValid()
                        && TRegisterFilter::Filterable(currentField());
             }},
            {"actStudentListDeleteFieldConditions",
             LxTrNoop("Удалить"),
             {},
             [this] {
                 m_register->Filter().DeleteFieldConditions(currentField());
                 // The panel is reloaded because the filter changed behind it; then the register
                 // applies it.
                 m_fmFilter->Reload();
                 FilterChanged();
             },
             [this] { return HasCondition(currentField(), true); }},
            {"actStudentListClearFilter",
             LxTrNoop("Очистить фильтр"),
             {},
             [this] {
                 m_register->Filter().Clear();
                 m_fmFilter->Reload();
                 FilterChanged();
             },
             [this] { return m_register->Filter().ConditionCount() > 0; }},
            {"actStudentListShowFavorites",
             LxTrNoop("Панель избранного"),
             {},
             [this] { m_dockFavorites->setVisible(!m_dockFavorites->isVisible()); },
             {},
             1},
            {"actStudentListFieldsVisibility",
             LxTrNoop("Видимость"),
             {},
             [this] { ChooseColumns(); },
             [this] { return m_register->IsOpen(); }},
            {"actDossier",
             LxTrNoop("Личная карточка"),
             QKeySequence(Qt::Key_F3),
             [this] {
                 if (QAction *view = m_actions.value(QStringLiteral("actDossierView")))
                     view->trigger();
             },
             [this] {
                 // The dossier needs a student, a view command from the definition and, with a
                 // data module, the user's right to that view.
                 return !IsEmpty() && m_actions.contains(QStringLiteral("actDossierView"))
                        && (!DM || DM->HasRight(QStringLiteral("actDossierView")));
             }},
    };
    return actions;
}

// The file commands: a file dialog, then the command on the file chosen.
QList<TfmStudentList::OwnAction> TfmStudentList::fileActions()
{
    // One row of the file-command table: action name, caption, dialog title, file filter, default
    // suffix, save or open mode and the method run on the chosen file.
    struct FileCommand
    {
        const char *action, *caption, *title, *filter, *ext;
        bool save;
        void (TfmStudentList::*run)(const QString &);
    };
    // Static, so the elements the handlers capture by reference outlive this call.
    static const FileCommand commands[] = {
            {"actStudentListSaveGridLayout",
             LxTrNoop("Сохранить компоновку"),
             LxTrNoop("Сохранение компоновки"),
             LxTrNoop("Файлы компоновки (*.lyt)"),
             "lyt",
             true,
             &TfmStudentList::SaveGridLayout},
            {"actStudentListLoadGridLayout",
             LxTrNoop("Загрузить компоновку"),
             LxTrNoop("Загрузка компоновки"),
             LxTrNoop("Файлы компоновки (*.lyt)"),
             "lyt",
             false,
             &TfmStudentList::LoadGridLayout},
            {"actStudentListSaveSelection",
             LxTrNoop("Сохранить выделение"),
             LxTrNoop("Сохранение выделения"),
             LxTrNoop("Файлы выделения (*.sel)"),
             "sel",
             true,
             &TfmStudentList::SaveSelection},
            {"actStudentListLoadSelection",
             LxTrNoop("Загрузить выделение"),
             LxTrNoop("Загрузка выделения"),
             LxTrNoop("Файлы выделения (*.sel)"),
             "sel",
             false,
             &TfmStudentList::LoadSelection},
    };
    QList<OwnAction> actions;
    for (const FileCommand &command : commands)
        actions.append({command.action,
                        command.caption,
                        {},
                        [this, &command] {
                            const QString name = askFileName(command.save,
                                                             LxTr(command.title),
                                                             LxTr(command.filter),
                                                             QString::fromUtf8(command.ext));
                            // A cancelled dialog runs nothing.
                            if (!name.isEmpty())
                                (this->*command.run)(name);
                        },
                        {}});
    return actions;
}

void TfmStudentList::runHandler(const QString &name)
{
    const auto handler = m_handlers.value(name);
    if (!handler)
        return;
    // A failing command is logged and shown, and the commands are re-enabled either way.
    try {
        handler();
    } catch (const std::exception &error) {
        Log(ErrorMessage(error), elAppException);
        MsgError(ErrorMessage(error));
    }
    UpdateActions();
}

void TfmStudentList::buildPopupMenu()
{
    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    // Without a caption the action itself goes into the menu. With one, a separate item forwards
    // its trigger and copies enabled and checked state from the action each time the menu opens.
    const auto add = [this](const QString &name, const QString &caption = QString()) {
        QAction *act = m_actions.value(name);
        if (!act)
            return;
        if (caption.isEmpty()) {
            m_popupMenu->addAction(act);
            return;
        }
        // The same command under the caption the pop-up menu gives it.
        QAction *item = m_popupMenu->addAction(act->icon(), LxTr(caption));
        connect(item, &QAction::triggered, act, &QAction::trigger);
        connect(m_popupMenu, &QMenu::aboutToShow, item, [item, act] {
            item->setEnabled(act->isEnabled());
            item->setCheckable(act->isCheckable());
            item->setChecked(act->isChecked());
        });
    };
    add(QStringLiteral("actDossier"));
    // The dossier becomes the menu's default item.
    if (QAction *dossier = m_actions.value(QStringLiteral("actDossier")))
        m_popupMenu->setDefaultAction(dossier);
    add(QStringLiteral("actMarkBookView"));
    m_popupMenu->addSeparator();
    add(QStringLiteral("actStudentListEditCopy"));
    add(QStringLiteral("actStudentListExport"));
    m_popupMenu->addSeparator();
    add(QStringLiteral("actStudentListApplyFilter"),
        QString::fromUtf8(LxTrNoop("Применить фильтр")));
    add(QStringLiteral("actStudentListAddFieldCondition"),
        QString::fromUtf8(LxTrNoop("Добавить условие по значению ячейки")));
    add(QStringLiteral("actStudentListDeleteFieldConditions"),
        QString::fromUtf8(LxTrNoop("Удалить условия по столбцу")));
    m_popupMenu->addSeparator();
    add(QStringLiteral("actStudentListToArch"));
    add(QStringLiteral("actStudentListFromArch"));
    m_popupMenu->addSeparator();
    add(QStringLiteral("actStudentListFrozeCol"));
    add(QStringLiteral("actStudentListRowSelection"));
    add(QStringLiteral("actStudentListFrozeLayout"));
}

// Check marks follow the panels, the filter and the grid; then every command is enabled from its
// rules.
void TfmStudentList::UpdateActions()
{
    if (m_register && m_dockFilter) {
        if (QAction *act = m_actions.value(QStringLiteral("actStudentListShowFilter")))
            act->setChecked(m_dockFilter->isVisible());
        if (QAction *act = m_actions.value(QStringLiteral("actStudentListShowFavorites")))
            act->setChecked(m_dockFavorites->isVisible());
        if (QAction *act = m_actions.value(QStringLiteral("actStudentListApplyFilter")))
            act->setChecked(m_register->Filter().Filtered());
        m_fmFavorites->UpdateActions();
    }
    if (QAction *frozeCol = m_actions.value(QStringLiteral("actStudentListFrozeCol")))
        frozeCol->setChecked(m_grid->FrozenColumns() == 1);
    if (QAction *rows = m_actions.value(QStringLiteral("actStudentListRowSelection")))
        rows->setChecked(m_grid->RowSelection());
    const bool empty = IsEmpty();
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        QAction *act = it.value();
        if (!m_handlers.contains(it.key())) {
            // A plug-in's command: the user's right and, when it needs one, a student. A
            // command of the register this window does not run yet stays off.
            const bool plugin = !TMenuBuilder::Element(act).attribute("Plugin").isEmpty();
            // Commands without a handler here run only as a plug-in's with a rights rule; other
            // commands of the register stay off.
            act->setEnabled(plugin && TMenuBuilder::HasRightsRule(act)
                            && TMenuBuilder::RightsEnabled(act, empty));
            continue;
        }
        const auto enabler = m_enablers.value(it.key());
        // Without a data module rights are not checked.
        const bool allowed = !DM || DM->HasRight(it.key());
        act->setEnabled(allowed && (!enabler || enabler()));
    }
}

void TfmStudentList::buildStatusBar()
{
    QStatusBar *status = statusBar();
    status->setObjectName(QStringLiteral("Status"));
    m_statusCount = statusPanel(65, Qt::AlignHCenter);
    m_statusCount->setObjectName(QStringLiteral("lbStatusInfo"));
    m_statusCount->setToolTip(LxTr("Количество записей"));
    m_statusCount->installEventFilter(this);
    m_statusRow = statusPanel(70, Qt::AlignHCenter);
    m_statusName = statusPanel(400, Qt::AlignLeft);
    status->addWidget(m_statusCount);
    status->addWidget(m_statusRow);
    status->addWidget(m_statusName, 1);
    m_lbStatusDate = statusPanel(80, Qt::AlignHCenter);
    m_lbStatusDate->setObjectName(QStringLiteral("lbStatusDate"));
    m_lbStatusDate->setText(QDate::currentDate().toString(QLatin1String(VelmDateFormat)));
    // The date editor is added later and shown in history mode.
    m_lbStatusDate->setVisible(false); // the date editor shows the date in history mode
    status->addPermanentWidget(m_lbStatusDate);
    m_dateEdit = new QDateEdit(QDate::currentDate(), status);
    m_dateEdit->setObjectName(QStringLiteral("deDate"));
    m_dateEdit->setCalendarPopup(true);
    m_dateEdit->setDisplayFormat(QLatin1String(VelmDateFormat));
    m_dateEdit->setVisible(!LastData());
    status->addPermanentWidget(m_dateEdit);
    // The date is taken when the user is done with it: Enter, leaving the editor or a day
    // chosen in the calendar; typing it digit by digit reopens nothing.
    connect(m_dateEdit, &QDateEdit::editingFinished, this, [this] {
        // Enter in the editor leaves focus there, so it moves to the grid; when the editor was
        // left by other means the focus stays where the user put it.
        applyStatusDate(m_dateEdit->date(), m_dateEdit->hasFocus());
    });
    if (QCalendarWidget *calendar = m_dateEdit->calendarWidget()) {
        // A click or an activation in the calendar both take the day at once.
        connect(calendar, &QCalendarWidget::clicked, this, [this](const QDate &date) {
            applyStatusDate(date, true);
        });
        connect(calendar, &QCalendarWidget::activated, this, [this](const QDate &date) {
            applyStatusDate(date, true);
        });
    }
}

void TfmStudentList::applyStatusDate(const QDate &date, bool focusGrid)
{
    // An invalid date is ignored.
    if (!date.isValid())
        return;
    try {
        // A failed reopen for the new date is logged and shown to the user; the focus still moves.
        SetStatusDate(date);
    } catch (const std::exception &error) {
        Log(ErrorMessage(error), elAppException);
        MsgError(TStudentRegister::UserMessage(error));
    }
    if (focusGrid)
        m_grid->setFocus();
}

bool TfmStudentList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_statusCount && event->type() == QEvent::MouseButtonRelease) {
        // A click on the count runs the count through runHandler, so errors are shown and the
        // commands refreshed.
        runHandler(QStringLiteral("actStudentListRecCount"));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfmStudentList::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    m_grid->setFocus();
    // Docking is restored at the first show only, and the flag also allows saving it later.
    if (!m_dockingLoaded) {
        LoadWindowState(wsDocking);
        m_dockingLoaded = true;
    }
    // Keep the window on the screen after a change of monitors.
    const QScreen *screen = this->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QPoint position = pos();
    // Example: on a screen 1920 wide, x = 1800 is past 1920 - 150, so the window moves to x = 0.
    if (position.x() < 0 || position.x() > available.width() - 150)
        position.setX(0);
    if (position.y() < 0 || position.y() > available.height() - 150)
        position.setY(0);
    if (position != pos())
        move(position);
}

void TfmStudentList::closeEvent(QCloseEvent *event)
{
    // The second close that follows Quit is accepted without asking the plug-ins again.
    if (m_closing) {
        event->accept();
        return;
    }
    // Every plug-in may refuse, for example while one of its windows holds unsaved work.
    if (m_host && !m_host->PluginsAllowClose()) {
        event->ignore();
        return;
    }
    event->accept();
    m_closing = true;
    // Closing the main window ends the application through the host.
    if (m_host)
        m_host->Quit();
}

void TfmStudentList::buildPanels()
{
    // Without a host the favourites use a local settings document.
    QDomDocument &settings = m_host ? m_host->Settings() : m_localSettings;
    m_fmFilter = new TfmFilter(m_register->Filter(), this);
    // Edits in the filter panel apply the filter through the window.
    m_fmFilter->Changed = [this] { FilterChanged(); };
    m_fmFavorites = new TfmFavorites(settings, this);
    m_fmFavorites->ConditionCount = [this] { return m_register->Filter().ConditionCount(); };
    m_fmFavorites->CurrentFilter = [this] { return m_register->Filter().ToText(); };
    m_fmFavorites->SetFilter = [this](const QString &text, const QString &source) {
        m_fmFilter->LoadText(text, source);
    };
    m_dockHandler = &TDockHandler::For(this);
    m_pnLeft = new TDockPanel(*m_dockHandler, Qt::LeftDockWidgetArea);
    m_pnLeft->iWidth = kPanelWidth;
    const auto dock = [this](QWidget *panel, const char *name) {
        auto *widget = new TDockableForm(*m_dockHandler, QLatin1String(name), panel->windowTitle());
        widget->setWidget(panel);
        // The left area is the panels' only place, and they do not float.
        widget->setAllowedAreas(Qt::LeftDockWidgetArea);
        widget->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
        connect(widget, &QDockWidget::visibilityChanged, this, [this] { UpdateActions(); });
        return widget;
    };
    // Favourites are docked before the filter.
    m_dockFavorites = dock(m_fmFavorites, "dpFavorites");
    m_dockFilter = dock(m_fmFilter, "dpFilter");
    defaultDocking();
}

void TfmStudentList::defaultDocking()
{
    if (!m_dockFilter)
        return;
    // Both panels are undocked and removed, then shown and docked to the left panel in a fixed
    // order with the standard width.
    for (TDockableForm *panel : {m_dockFavorites, m_dockFilter}) {
        panel->setFloating(false);
        removeDockWidget(panel);
    }
    m_dockFavorites->show();
    m_dockFilter->show();
    m_pnLeft->Dock(m_dockFavorites);
    m_pnLeft->Dock(m_dockFilter);
    m_pnLeft->SetSize(kPanelWidth);
}

QDockWidget *TfmStudentList::FilterDock() const
{
    return m_dockFilter;
}

QDockWidget *TfmStudentList::FavoritesDock() const
{
    return m_dockFavorites;
}

QString TfmStudentList::dockingText() const
{
    return m_dockHandler->GetAsString();
}

bool TfmStudentList::restoreDocking(const QString &text)
{
    // The whole text is checked before the window is touched; without the left panel it is
    // not ours.
    const auto arrangement = TDockArrangement::Parse(text);
    // The whole text is parsed before the window changes; an arrangement without the left panel is
    // refused and the caller falls back to the default.
    if (!arrangement
        || std::none_of(
                arrangement->panels.cbegin(),
                arrangement->panels.cend(),
                [](const TDockArrangement::Panel &panel) { return panel.name == u"pnLeft"; }))
        return false;
    return m_dockHandler->SetAsString(text);
}

QString TfmStudentList::currentField() const
{
    const QModelIndex current = m_grid->currentIndex();
    fb::DataSet *students = Students();
    // Empty without a valid cell, an open data set, or when the column lies beyond the data set's
    // fields.
    if (!current.isValid() || !students || !students->isOpen()
        || current.column() >= students->fieldCount())
        return {};
    return students->fieldName(current.column());
}

bool TfmStudentList::HasCondition(const QString &field, bool anyCondition) const
{
    // An empty field name has no condition.
    return m_register && !field.isEmpty() && m_register->HasCondition(field, anyCondition);
}

void TfmStudentList::FilterChanged()
{
    // Nothing is applied while the window is being created; the first open reads the filter.
    if (!m_register || m_creating)
        return;
    try {
        // An error in the filter is logged and shown; the titles and commands are updated anyway.
        m_register->ApplyFilter();
    } catch (const std::exception &error) {
        Log(ErrorMessage(error), elAppException);
        MsgErrorAnywhere(TStudentRegister::UserMessage(error));
    }
    showFilteredTitles();
    UpdateActions();
}

void TfmStudentList::ApplyFilter(bool on)
{
    if (!m_register)
        return;
    // Switches the filter on or off without changing its conditions.
    m_register->Filter().SetFiltered(on);
    FilterChanged();
}

void TfmStudentList::showFilteredTitles()
{
    QSet<int> sections;
    fb::DataSet *students = Students();
    // Only a filter in force highlights columns; otherwise the set is empty and all highlights go.
    if (m_register && m_register->Filter().Filtered() && students && students->isOpen())
        for (const QString &field : m_register->Filter().ConditionFields(false)) {
            const int column = students->fieldIndex(field);
            if (column >= 0)
                sections << column;
        }
    m_grid->Header()->SetHighlightedSections(sections);
}

void TfmStudentList::addCurrentCellCondition()
{
    const QString field = currentField();
    const TLxField *definition = FieldsRep().FN(field);
    // Only repository fields that may be filtered get a condition.
    if (!definition || !TRegisterFilter::Filterable(field))
        return;
    const QVariant value = Students()->fieldValue(field);
    using Op = TRegisterFilter::Op;
    Op op = Op::Equals;
    QStringList values;
    // Text gives Exactly, a date gives On with the dd.MM.yyyy form, a yes-no field Yes or No
    // without values, and other kinds Equals with the cell's text.
    switch (TRegisterFilter::KindOf(*definition)) {
    case TRegisterFilter::FieldKind::Text:
        op = Op::Exactly;
        values << value.toString();
        break;
    case TRegisterFilter::FieldKind::Date:
        op = Op::On;
        values << value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        break;
    case TRegisterFilter::FieldKind::Boolean:
        op = value.toInt() == 1 ? Op::Yes : Op::No;
        break;
    default:
        values << value.toString();
        break;
    }
    // A null cell gives Empty without values, except for yes-no fields: a null there reads as 0
    // and gives No.
    if (value.isNull() && op != Op::Yes && op != Op::No) {
        op = Op::Empty;
        values.clear();
    }
    m_fmFilter->AddCondition(field, op, values);
}

void TfmStudentList::ChooseColumns()
{
    if (!m_register || !m_register->IsOpen())
        return;
    fb::DataSet *students = Students();
    QSet<QString> shown;
    // Names are upper-cased for the dialog's comparison.
    for (int column = 0; column < students->fieldCount(); ++column)
        if (!m_grid->isColumnHidden(column))
            shown << students->fieldName(column).toUpper();
    // The fields used by conditions go to the dialog as a separate set.
    const QStringList used = m_register->Filter().ConditionFields(true);
    TfmFieldsVis dialog(shown,
                        QSet<QString>(used.cbegin(), used.cend()),
                        m_host ? &m_host->Settings() : nullptr,
                        this);
    // A replacement runner, when set, runs the dialog instead of exec().
    if (RunFieldsDialog)
        RunFieldsDialog(dialog);
    else
        dialog.exec();
    if (dialog.result() != QDialog::Accepted)
        return;
    // A field the repository hides by default is shown or hidden at once, so the layout saved
    // below keeps the choice.
    QStringList fields;
    for (const auto &[name, checked] : dialog.Entries()) {
        if (checked)
            fields << name;
        const TLxField *definition = FieldsRep().FN(name);
        const int column = students->fieldIndex(name);
        // Only fields the repository hides by default change visibility here.
        if (definition && !definition->GetVisible() && column >= 0)
            m_grid->setColumnHidden(column, !checked);
    }
    // Choosing no field changes nothing.
    if (fields.isEmpty())
        return;
    // The fields are stored and the filter and layout saved before the reopen, which rebuilds the
    // columns from them.
    storeValue(QStringLiteral("Fields"), fields.join(u','));
    SaveWindowState(wsFilter | wsGridLayout);
    OpenList(true);
    // A field newly chosen comes without a saved column: the repository's default would hide it.
    for (const QString &name : fields) {
        // Each chosen field is shown after the reopen.
        const int column = Students()->fieldIndex(name);
        if (column >= 0 && m_grid->isColumnHidden(column))
            m_grid->setColumnHidden(column, false);
    }
    // Widths are fitted again for the new columns.
    fitColumns();
}
