/*
 * Shows a card field's dated history as a modal, frameless pop-up grid placed next to the control
 * that asked for it. Open builds the TDossierHistory, reports a construction failure or load
 * problems through the card's ShowError (or MsgError), and then runs the dialog. THistoryModel and
 * THistoryDelegate both work on that one history object, which the dialog only references and
 * never owns. Save writes through TDossierHistory::Save and accepts, while Cancel rejects. However
 * the window closes, done stores the grid's column order and widths under the history's settings
 * section.
 */
#include "fmhistory.h"

#include "dossier.h"
#include "dossierhistory.h"
#include "historydelegate.h"
#include "historymodel.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmlib/lxfield.h>
#include <velmlib/popupplacement.h>
#include <velmlib/velmutils.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// The window's sizes in pixels of the classic 8-point interface font, whose lines are 13
// pixels high; they grow with the platform's font so that nothing is cut off.
constexpr int ClassicLineHeight = 13;
// These are lower bounds only: each size below is the larger of its scaled value and what the
// widgets themselves ask for.
constexpr int ClassicWidth = 312;
constexpr int ClassicHeight = 176;
constexpr int ClassicCaptionBand = 19;
constexpr int ClassicButtonBand = 30;
constexpr int ClassicRowHeight = 15;

// Never below 1, so a smaller font keeps the classic sizes instead of shrinking them; a 16-pixel
// line gives 16 / 13 ≈ 1.23.
double fontScale(const QWidget *widget)
{
    return std::max(1.0, double(widget->fontMetrics().height()) / ClassicLineHeight);
}

int scaled(int pixels, double scale)
{
    // Rounds to the nearest pixel: at scale 1.23, 312 becomes 384.0 → 384 and 15 becomes 18.46 →
    // 18.
    return int(pixels * scale + 0.5);
}

} // namespace

bool TfmHistory::Open(TDossier &card, const TLxField &field, bool historyReadOnly, QWidget *control)
{
    // The history lives in this unique_ptr for the whole call, and the stack window declared after
    // it is destroyed first, so the model and delegate never outlive it.
    std::unique_ptr<TDossierHistory> history;
    // A failing construction is logged at info level and shown, and Open returns false without
    // showing any window.
    try {
        history = std::make_unique<TDossierHistory>(card, field, historyReadOnly);
    } catch (const std::exception &e) {
        const QString message = ErrorMessage(e);
        Log(QStringLiteral("History of %1 not opened: %2").arg(field.GetName(), message), elInfo);
        if (card.ShowError)
            card.ShowError(message);
        else
            MsgError(message);
        return false;
    }
    // Problems do not stop the window: they are shown as one message, one per line, and the
    // history still opens with whatever rows it has.
    if (!history->Problems().isEmpty()) {
        const QString message = history->Problems().join(QStringLiteral("\n"));
        if (card.ShowError)
            card.ShowError(message);
        else
            MsgError(message);
    }
    // The parent is the control's top-level window, so the pop-up stays with it; with no control
    // there is no parent and PlaceAt leaves the position to Qt.
    TfmHistory window(*history, control ? control->window() : nullptr);
    window.PlaceAt(control);
    window.setResult(0);
    // Only an accept, which SaveChanges makes after a successful save, returns true; Cancel,
    // Escape or any other close gives false.
    return window.exec() == QDialog::Accepted;
}

TfmHistory::TfmHistory(TDossierHistory &history, QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_history(history)
{
    setObjectName(QStringLiteral("TfmHistory"));
    setModal(true);
    const double scale = fontScale(this);

    // The frame draws the one-pixel border that a frameless window would otherwise lack.
    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setLineWidth(1);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);

    m_caption = new QLabel(LxTr("История"), frame);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setAutoFillBackground(true);
    QPalette captionPalette = m_caption->palette();
    captionPalette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    captionPalette.setColor(QPalette::WindowText, Qt::white);
    m_caption->setPalette(captionPalette);
    QFont captionFont = m_caption->font();
    captionFont.setBold(true);
    m_caption->setFont(captionFont);
    m_caption->setContentsMargins(4, 0, 4, 0);
    // The larger of the scaled band and the font height plus 4, so a large font is never clipped.
    m_caption->setFixedHeight(
            std::max(scaled(ClassicCaptionBand, scale), m_caption->fontMetrics().height() + 4));
    layout->addWidget(m_caption);

    m_model = new THistoryModel(history, this);
    m_delegate = new THistoryDelegate(history, this);
    m_grid = new QTableView(frame);
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(m_delegate);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // With AnyKeyPressed, typing starts editing the current cell; Insert, Down on the last row and
    // Ctrl+Delete are caught first in eventFilter.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setMinimumSectionSize(1);
    m_grid->verticalHeader()->setDefaultSectionSize(
            std::max(scaled(ClassicRowHeight, scale), m_grid->fontMetrics().height() + 4));
    m_grid->horizontalHeader()->setSectionsMovable(true);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // The filter sits on the grid itself, whose key presses eventFilter turns into append and
    // delete.
    m_grid->installEventFilter(this);
    layout->addWidget(m_grid, 1);

    m_delete = new QAction(LxTr("Удалить"), this);
    m_delete->setObjectName(QStringLiteral("actHistoryDelete"));
    m_delete->setToolTip(LxTr("Удалить"));
    m_delete->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    connect(m_delete, &QAction::triggered, this, &TfmHistory::DeleteRow);
    m_save = new QAction(LxTr("Сохранить"), this);
    m_save->setObjectName(QStringLiteral("actHistorySave"));
    m_save->setToolTip(LxTr("Сохранить изменения"));
    m_save->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    // Ctrl with either Return or the keypad Enter saves; window context lets the shortcut fire
    // from any widget in this dialog.
    m_save->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    m_save->setShortcutContext(Qt::WindowShortcut);
    connect(m_save, &QAction::triggered, this, &TfmHistory::SaveChanges);
    m_cancel = new QAction(LxTr("Отменить"), this);
    m_cancel->setObjectName(QStringLiteral("actHistoryCancel"));
    m_cancel->setToolTip(LxTr("Отменить изменения"));
    m_cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    // Cancel writes nothing into the card's transaction; done still stores the column settings.
    connect(m_cancel, &QAction::triggered, this, &QDialog::reject);
    // Added to the dialog as well, so the save shortcuts belong to this window whether or not a
    // button shows the action.
    addAction(m_save);

    auto *band = new QWidget(frame);
    auto *buttons = new QHBoxLayout(band);
    buttons->setContentsMargins(4, 3, 4, 3);
    // Flat buttons bound to an action, so their text, icon and enabled state follow it.
    auto button = [band](QAction *action) {
        auto *b = new QToolButton(band);
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        return b;
    };
    buttons->addWidget(button(m_delete));
    buttons->addStretch(1);
    buttons->addWidget(button(m_save));
    buttons->addWidget(button(m_cancel));
    band->setFixedHeight(std::max(scaled(ClassicButtonBand, scale), band->sizeHint().height()));
    layout->addWidget(band);

    // Columns as wide as their caption, their values (a date may read "при поступлении")
    // and the repository's width in characters need, within reason; the window grows with
    // them up to two thirds of the screen, beyond that the grid scrolls.
    const QFontMetrics metrics = m_grid->fontMetrics();
    // Example: with charWidth 7, a caption 50 wide, width 10 characters and widest text 200, the
    // candidates are 66, 78, min(216, 280) = 216 and 42, so the column gets 216.
    const int charWidth = metrics.averageCharWidth();
    const auto &columns = history.Columns();
    int columnsWidth = 0;
    for (int c = 0; c < columns.size(); ++c) {
        const TDossierHistory::Column &column = columns.at(c);
        const int header
                = m_grid->horizontalHeader()->fontMetrics().horizontalAdvance(column.caption) + 16;
        const int byWidth = column.width > 0 ? column.width * charWidth + 8 : 0;
        int content = 0;
        for (int row = 0; row < history.RowCount(); ++row)
            content = std::max(content, metrics.horizontalAdvance(history.DisplayText(row, c)));
        content = std::min(content + 16, 40 * charWidth);
        int width = std::max({header, byWidth, content, 6 * charWidth});
        // Date columns also fit AdmissionText even when no row shows it yet.
        if (column.kind == TDossierHistory::ColumnKind::Date)
            width = std::max(width,
                             metrics.horizontalAdvance(TDossierHistory::AdmissionText()) + 16);
        m_grid->setColumnWidth(c, width);
        columnsWidth += width;
    }
    // Stored widths and order override the computed ones, but the window width below still uses
    // the computed total.
    loadSettings();

    const QScreen *screen = QApplication::primaryScreen();
    // With no screen, widest is 0, so the wanted width drops out and the classic or minimum width
    // wins.
    const int widest = screen ? screen->availableGeometry().width() * 2 / 3 : 0;
    const int wanted = columnsWidth + 2 * frame->frameWidth() + 4
                       + m_grid->verticalScrollBar()->sizeHint().width();
    // Example: wanted 900 on a 1920-wide screen gives min(900, 1280) = 900; wanted 1500 gives 1280
    // and the grid scrolls.
    const int width = std::max(
            {scaled(ClassicWidth, scale), std::min(wanted, widest), minimumSizeHint().width()});
    const int height = std::max(scaled(ClassicHeight, scale), minimumSizeHint().height());
    resize(width, height);

    connect(m_model,
            &THistoryModel::EditRefused,
            this,
            [this](const QModelIndex &index, const QString &text, const QString &message) {
                // The delegate keeps the refused text, so the reopened editor shows what the user
                // typed rather than the old value.
                m_delegate->KeepRejectedText(index, text);
                showError(message);
                // Reopened on a zero-delay timer, after the current edit has finished closing; the
                // persistent index turns invalid if the row goes away in the meantime.
                QTimer::singleShot(0, this, [this, index = QPersistentModelIndex(index)] {
                    if (index.isValid()) {
                        m_grid->setCurrentIndex(index);
                        m_grid->edit(index);
                    }
                });
            });
    // Delete follows CanDelete for the current row, so it is rechecked on every move, reset and
    // data change.
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::currentChanged,
            this,
            &TfmHistory::updateActions);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfmHistory::updateActions);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TfmHistory::updateActions);
    // The first cell is made current so the keys and Delete have a row at once; an empty history
    // leaves no current index and Delete disabled.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    updateActions();
}

TfmHistory::~TfmHistory() = default;

void TfmHistory::PlaceAt(QWidget *control)
{
    // With no control, the window is centred over its parent, or left where it is when it has
    // none.
    if (!control) {
        if (parentWidget())
            move(parentWidget()->geometry().center() - rect().center());
        return;
    }
    const QRect at(control->mapToGlobal(QPoint(0, 0)), control->size());
    // Falls back to the primary screen; with no screen at all the area is just the window's own
    // size at the origin.
    QScreen *screen = control->screen() ? control->screen() : QApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
    move(PopupPlacement(at, size(), area, TPopupAlignment::Right));
}

void TfmHistory::updateActions()
{
    // Row is -1 when no cell is current, which disables Delete.
    const int row = m_grid->currentIndex().row();
    m_delete->setEnabled(row >= 0 && m_history.CanDelete(row));
    m_save->setEnabled(true);
}

void TfmHistory::showError(const QString &message)
{
    if (m_history.Card().ShowError)
        m_history.Card().ShowError(message);
    else
        MsgError(message);
}

void TfmHistory::SaveChanges()
{
    // Text still open in a cell editor is committed first, or Save would miss it.
    m_delegate->CommitOpenEditor();
    try {
        m_history.Save();
    } catch (const std::exception &e) {
        const QString message = ErrorMessage(e);
        Log(QStringLiteral("History of %1 not saved: %2").arg(m_history.FieldName(), message),
            elInfo);
        showError(message);
        return;
    }
    accept();
}

void TfmHistory::AppendRow()
{
    // Nothing happens when the history allows no new row, so Insert and Down on the last row are
    // simply swallowed.
    if (!m_history.CanAppend())
        return;
    m_delegate->CommitOpenEditor();
    const int row = m_history.AppendRow();
    // Column 0 is edited on the assumption that it holds the date, as the method's contract says.
    const QModelIndex date = m_model->index(row, 0);
    m_grid->setCurrentIndex(date);
    m_grid->edit(date);
}

void TfmHistory::DeleteRow()
{
    // Ctrl+Delete with no current cell, or on a row that may not be deleted, does nothing.
    const int row = m_grid->currentIndex().row();
    if (row < 0 || !m_history.CanDelete(row))
        return;
    m_delegate->CommitOpenEditor();
    const int column = std::max(0, m_grid->currentIndex().column());
    m_history.DeleteRow(row);
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(std::min(row, m_model->rowCount() - 1), column));
    updateActions();
}

bool TfmHistory::eventFilter(QObject *watched, QEvent *event)
{
    // Keys of an open editor that it does not use come up to the grid as well: only the
    // grid's own keys count.
    const QWidget *focus = QApplication::focusWidget();
    const bool editing = focus && m_grid->viewport()->isAncestorOf(focus);
    // Keys are handled only when they reach the grid itself with no editor open; everything else
    // takes the normal path.
    if (watched == m_grid && event->type() == QEvent::KeyPress && !editing) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int row = m_grid->currentIndex().row();
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            AppendRow();
            return true;
        }
        // Exactly no modifiers, so Shift+Down still extends the selection instead of appending.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier
            && row == m_model->rowCount() - 1) {
            AppendRow();
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            DeleteRow();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmHistory::done(int result)
{
    // Save, Cancel and Escape all pass through done, so the column settings are stored however the
    // window closes.
    saveSettings();
    QDialog::done(result);
}

// The grid's columns are kept by field name: section "Hist_" + field name, one element per
// column with its place and width.
void TfmHistory::loadSettings()
{
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    TXMLIniFile ini(document);
    const QString section = m_history.SettingsSection();
    // Section and column names become XML element names, so any that is not a valid name is
    // skipped and that column keeps its computed width and place.
    if (!TXMLIniFile::IsXmlName(section) || !ini.SectionExists(section))
        return;
    QHeaderView *header = m_grid->horizontalHeader();
    const auto &columns = m_history.Columns();
    QList<std::pair<int, int>> places; // wanted place, logical column
    for (int c = 0; c < columns.size(); ++c) {
        const QString name = columns.at(c).name;
        if (!TXMLIniFile::IsXmlName(name))
            continue;
        const QString columnSection = section + u'/' + name;
        const int width = ini.ReadInteger(columnSection, QStringLiteral("Width"), 0);
        // A missing or zero width keeps the computed one.
        if (width > 0)
            m_grid->setColumnWidth(c, width);
        const int place = ini.ReadInteger(columnSection, QStringLiteral("Index"), -1);
        if (place >= 0)
            places.append({place, c});
    }
    // Moving in ascending order of wanted place keeps the earlier moves in place: stored places 2
    // for column 0 and 0 for column 2 move column 2 to 0 first, then column 0 to 2. Places beyond
    // the last column are clamped to it.
    std::sort(places.begin(), places.end());
    for (const auto &[place, column] : places) {
        const int to = std::min(place, int(columns.size()) - 1);
        header->moveSection(header->visualIndex(column), to);
    }
}

void TfmHistory::saveSettings()
{
    QDomDocument document = AppSettings();
    if (document.isNull())
        return;
    TXMLIniFile ini(document);
    const QString section = m_history.SettingsSection();
    if (!TXMLIniFile::IsXmlName(section))
        return;
    const QHeaderView *header = m_grid->horizontalHeader();
    const auto &columns = m_history.Columns();
    for (int c = 0; c < columns.size(); ++c) {
        const QString name = columns.at(c).name;
        if (!TXMLIniFile::IsXmlName(name))
            continue;
        const QString columnSection = section + u'/' + name;
        // Index is the visual place, which loadSettings feeds back to moveSection.
        ini.WriteInteger(columnSection, QStringLiteral("Index"), header->visualIndex(c));
        ini.WriteInteger(columnSection, QStringLiteral("Width"), m_grid->columnWidth(c));
    }
}
