/*
 * Implements the window shared by both sheet kinds: the constructor builds a toolbar of six
 * commands, the heading and the grid, and wires the heading's number and date editors to write
 * straight into the sheet object the window owns. The sheet's Changed signal drives fill(), which
 * copies the header into the heading, re-reads the colours and calls the subclass's fillGrid.
 * While it runs, m_filling is set so editor signals raised by filling are ignored. run() opens the
 * sheet and only then shows the window modally, and Open() also moves the current cell to the
 * student's row. Closing goes through closeEvent, which lets the subclass settle pending changes
 * and stores the grid's column layout.
 */
#include "fmtestlistbase.h"

#include "frtestlistheading.h"
#include "testlistsheetbase.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmdm/tdm.h>
#include <velmlib/colorgridutils.h>
#include <velmlib/velmutils.h>
#include <velmlib/windowactions.h>

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

TfmTestListBase::TfmTestListBase(IVelmApplication *application,
                                 std::unique_ptr<TTestListSheetBase> sheet,
                                 const QString &name,
                                 const QString &title,
                                 const QStringList &columns,
                                 int editColumn,
                                 QWidget *parent)
    : QDialog(parent)
    , m_application(application)
    , m_sheet(std::move(sheet))
    , m_editColumn(editColumn)
{
    setObjectName(name);
    setWindowTitle(LxTr("Экзаменационная ведомость"));
    // Confirm and Inform default to message boxes. They are plain members, so a test can replace
    // them after construction.
    Confirm = [](const QString &text) { return MsgConfirmation(text); };
    Inform = [](const QString &text) { MsgInformation(text); };
    // Must run before the toolbar loop, because Action(command) looks up the actions that
    // createActions registers.
    createActions();

    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    for (const char *command : {"actTestListPrint",
                                "actTestListPost",
                                "actTestListCancel",
                                "actTestListFillAllMarks",
                                "actTestListFillSelectedMarks",
                                "actTestListDelete"})
        bar->addAction(m_actions->Action(command));
    layout->addWidget(bar);

    m_heading = new TfrTestListHeading(title, LxTr("от"), this);
    layout->addWidget(m_heading);

    m_grid = new QTableWidget(0, int(columns.size()), this);
    m_grid->setObjectName(QStringLiteral("grTestList"));
    m_grid->setHorizontalHeaderLabels(columns);
    // Column 1 takes the spare width. This assumes columns has at least two entries.
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(m_grid, 1);

    QLineEdit *number = m_heading->Number();
    connect(number, &QLineEdit::editingFinished, this, [this, number] {
        // Ignores the edit while fill() is writing the text, while the sheet is read-only, or when
        // the text equals the stored number, so leaving the field unchanged never calls SetNumber.
        if (m_filling || !m_sheet->CanEdit()
            || number->text() == m_sheet->Header(QStringLiteral("TESTLISTNUM")).toString())
            return;
        try {
            m_sheet->SetNumber(number->text());
        } catch (const std::exception &error) {
            // A rejected number is reported, and fill() then puts the stored value back into the
            // editor.
            Inform(ErrorMessage(error));
            fill();
        }
    });
    connect(m_heading->Date(), &QLineEdit::editingFinished, this, [this] {
        if (m_filling || !m_sheet->CanEdit())
            return;
        // TypedDate reports through empty whether the field was left blank. A blank field clears
        // the date, while non-blank text that is not a valid date is refused without touching the
        // sheet or refilling.
        bool empty = false;
        const QDate date = m_heading->TypedDate(&empty);
        if (!empty && !date.isValid()) {
            Inform(LxTr("Неверная дата"));
            return;
        }
        const QVariant stored = m_sheet->Header(QStringLiteral("TESTDATE"));
        // The same date, or a blank field over a null stored date, counts as no change, so nothing
        // is written.
        if (QVariant(date) == stored || (empty && stored.isNull()))
            return;
        try {
            m_sheet->SetDate(empty ? QVariant() : QVariant(date));
        } catch (const std::exception &error) {
            Inform(ErrorMessage(error));
            fill();
        }
    });
    // Every change of the sheet, including those made by SetNumber and SetDate above, redraws the
    // whole window.
    connect(m_sheet.get(), &TTestListSheetBase::Changed, this, [this] { fill(); });
}

TfmTestListBase::~TfmTestListBase() = default;

QLineEdit *TfmTestListBase::NumberEdit() const
{
    return m_heading->Number();
}

void TfmTestListBase::createActions()
{
    m_actions = new TWindowActions(this);
    // Returns false when DM is null, so with no data module every right check fails.
    m_actions->HasRight = [](const QString &name) { return DM && DM->HasRight(name); };
    m_actions->ShowError = [this](const QString &message) { Inform(message); };
    // The lambdas capture the sheet object itself, so they rely on m_sheet keeping the same object
    // for the window's life.
    TTestListSheetBase &sheet = *m_sheet;
    const auto modified = [&sheet] { return sheet.Modified(); };
    const auto fillable = [this] { return canFill(); };
    m_actions->Add({
            {"actTestListPrint",
             LxTrNoop("Печать"),
             QKeySequence(QStringLiteral("Ctrl+P")),
             [this] {
                 // Printing is refused while there are unsaved changes, so only the stored state
                 // of the sheet is printed.
                 if (m_sheet->Modified())
                     Inform(LxTr("Перед печатью ведомости необходимо подтвердить или отменить "
                                 "изменения."));
                 else
                     m_sheet->Print(m_application);
             }},
            {"actTestListPost",
             LxTrNoop("Подтвердить изменения"),
             QKeySequence(QStringLiteral("Ctrl+S")),
             [this] { m_sheet->Save(); },
             modified},
            {"actTestListCancel",
             LxTrNoop("Отменить изменения"),
             QKeySequence(QStringLiteral("Ctrl+Z")),
             [this] {
                 if (Confirm(LxTr("Вы действительно хотите отменить изменения?")))
                     m_sheet->Cancel();
             },
             modified},
            {"actTestListFillAllMarks",
             LxTrNoop("Проставить результат всем"),
             QKeySequence(QStringLiteral("Ctrl+M")),
             [this] { fillResults(false); },
             fillable},
            {"actTestListFillSelectedMarks",
             LxTrNoop("Проставить результат выделенным"),
             QKeySequence(),
             [this] { fillResults(true); },
             fillable},
            {"actTestListDelete",
             LxTrNoop("Удалить ведомость"),
             QKeySequence(QStringLiteral("Ctrl+Del")),
             [this] { deleteSheet(); },
             [&sheet] { return !sheet.TestListId().isNull(); }},
    });
    // Save and Cancel are enabled only while the sheet is modified, the fill commands follow the
    // subclass's canFill, and Delete follows whether the sheet has an id.
    QStyle *s = style();
    m_actions->Action("actTestListPrint")->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    m_actions->Action("actTestListPost")->setIcon(s->standardIcon(QStyle::SP_DialogApplyButton));
    m_actions->Action("actTestListCancel")->setIcon(s->standardIcon(QStyle::SP_DialogCancelButton));
    m_actions->Action("actTestListFillAllMarks")
            ->setIcon(s->standardIcon(QStyle::SP_DialogYesButton));
    m_actions->Action("actTestListFillSelectedMarks")
            ->setIcon(s->standardIcon(QStyle::SP_DialogOkButton));
    m_actions->Action("actTestListDelete")->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
}

bool TfmTestListBase::run(const QVariant &testListId, const QVariant &studentId)
{
    // Returns false only when Open throws. The result of exec is ignored, so true means the window
    // was shown, whatever the user did there.
    try {
        Open(testListId, studentId);
    } catch (const std::exception &error) {
        Inform(ErrorMessage(error));
        return false;
    }
    exec();
    return true;
}

void TfmTestListBase::Open(const QVariant &testListId, const QVariant &studentId)
{
    m_sheet->Open(testListId);
    // A null or zero id opens the sheet without moving. FindStudent's negative result, a student
    // not on the sheet, also leaves the current cell where it is.
    if (!studentId.isNull() && studentId.toLongLong() != 0) {
        const int row = m_sheet->FindStudent(studentId.toLongLong());
        if (row >= 0)
            m_grid->setCurrentCell(row, m_editColumn);
    }
}

void TfmTestListBase::fill()
{
    // Suppresses the heading editors' handlers while their text and read-only state are being
    // reset.
    m_filling = true;
    const bool editable = m_sheet->CanEdit();
    QLineEdit *number = m_heading->Number();
    number->setText(m_sheet->Header(QStringLiteral("TESTLISTNUM")).toString());
    number->setReadOnly(!editable);
    m_heading->ShowDate(m_sheet->Header(QStringLiteral("TESTDATE")));
    m_heading->Date()->setReadOnly(!editable);
    m_heading->Text()->setText(headingText());
    m_heading->Text()->setToolTip(headingToolTip());
    // The colours are read again on every fill, so newItem uses the current settings.
    GetColorSettings(QStringLiteral("MarkBook"),
                     QStringLiteral("Default"),
                     m_font,
                     m_background,
                     m_foreground);
    fillGrid(editable);
    m_filling = false;
    // Runs after filling, so the enabled state of the commands follows the new Modified and
    // canFill values.
    m_actions->Update();
}

QTableWidgetItem *TfmTestListBase::newItem(const QString &text, bool editable) const
{
    auto *item = new QTableWidgetItem(text);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    item->setFont(m_font);
    // An invalid colour leaves the grid's own colour in place.
    if (m_background.isValid())
        item->setBackground(m_background);
    if (m_foreground.isValid())
        item->setForeground(m_foreground);
    return item;
}

QList<int> TfmTestListBase::rowsToFill(bool selected) const
{
    QList<int> rows;
    if (selected) {
        // selectedIndexes holds one index per cell, so a row with several selected cells would
        // repeat. contains() drops the duplicates and the sort orders the rows whatever the
        // selection order was: selected cells (3,2), (1,2) and (3,4) give rows 1 and 3.
        for (const QModelIndex &index : m_grid->selectionModel()->selectedIndexes())
            if (!rows.contains(index.row()))
                rows << index.row();
        std::sort(rows.begin(), rows.end());
    } else {
        for (int row = 0; row < m_sheet->RowCount(); ++row)
            rows << row;
    }
    return rows;
}

void TfmTestListBase::closeDeleted()
{
    // Skips closeEvent, so no question about changes is asked for a deleted sheet, but the column
    // layout is still stored.
    saveSettings();
    QDialog::reject();
}

void TfmTestListBase::reject()
{
    // Escape goes through close(), so closeEvent asks about pending changes instead of leaving at
    // once.
    close();
}

void TfmTestListBase::closeEvent(QCloseEvent *event)
{
    // A false answer from closeWithChanges keeps the window open with its changes.
    if (m_sheet->Modified() && !closeWithChanges()) {
        event->ignore();
        return;
    }
    saveSettings();
    // Ends exec with Rejected. Callers of run do not use that result.
    QDialog::reject();
    event->accept();
}

void TfmTestListBase::showEvent(QShowEvent *event)
{
    // A window shown minimized is restored so the modal dialog is visible.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    QDialog::showEvent(event);
}

QString TfmTestListBase::gridKey() const
{
    // For an object name X the key is "X.grTestList", so each window kind keeps its own column
    // layout.
    return objectName() + QStringLiteral(".grTestList");
}

void TfmTestListBase::loadSettings()
{
    QDomDocument document = AppSettings();
    // Without a settings document nothing is read. Read and write errors are only logged, never
    // shown to the user.
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        // The header state is stored as base64 text. An empty or missing value keeps the default
        // layout.
        const QByteArray layout = QByteArray::fromBase64(
                settings.ReadString(gridKey(), QStringLiteral("Columns"), {}).toLatin1());
        if (!layout.isEmpty())
            m_grid->horizontalHeader()->restoreState(layout);
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
}

void TfmTestListBase::saveSettings()
{
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        // Written on every close, so the next window of the same name opens with this layout.
        settings.WriteString(
                gridKey(),
                QStringLiteral("Columns"),
                QString::fromLatin1(m_grid->horizontalHeader()->saveState().toBase64()));
    } catch (const LxError &error) {
        Log(error.message(), elError);
    }
}
