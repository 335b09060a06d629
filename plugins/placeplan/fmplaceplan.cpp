/*
 * Builds the plan window around a TPlacePlan it owns: a toolbar of actions, the year box and a
 * grid over TPlacePlanModel, with a grouped header, a combo editor for appointments and a footer
 * of column sums. Choosing a year asks the plan to switch, and a refused switch puts the box back.
 * Moving the grid's current row asks the plan to follow, which posts the row being left. Commands
 * close an open cell editor first, so typed text reaches the plan before they act. The plan's
 * signals refresh the actions, footer, edit triggers and current row, and settings restore the
 * year, geometry and column layout.
 */
#include "fmplaceplan.h"

#include "appointmentdelegate.h"
#include "groupheader.h"
#include "placeplanmodel.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmdm/tdm.h>
#include <velmlib/gridfooter.h>
#include <velmlib/windowactions.h>

#include <QAbstractItemDelegate>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString SettingsSection = QStringLiteral("TfmPlacePlan");
const QString GridSection = QStringLiteral("TfmPlacePlan.grPlacePlan");

} // namespace

TfmPlacePlan::TfmPlacePlan(IVelmApplication *application, QWidget *parent)
    : QDialog(parent)
    , m_plan(std::make_unique<TPlacePlan>(application))
{
    setObjectName(QStringLiteral("fmPlacePlan"));
    setWindowTitle(TPlacePlan::ModuleName());
    buildActions();
    buildUserInterface();
    // Both signals lead to refresh, so any plan change updates the actions, the footer and whether
    // the grid may be edited.
    connect(m_plan.get(), &TPlacePlan::Changed, this, &TfmPlacePlan::refresh);
    connect(m_plan.get(), &TPlacePlan::RowChanged, this, &TfmPlacePlan::refresh);
    // Years must be listed before loadSettings, which finds the saved year by item data; selecting
    // it there fires yearChosen, which opens the plan.
    fillYears();
    loadSettings();
    // If no saved or current year is listed, the plan stays closed and this refresh sets the
    // window up for that.
    refresh();
}

TfmPlacePlan::~TfmPlacePlan() = default;

QAction *TfmPlacePlan::Action(const QString &name) const
{
    return m_actions->Action(name);
}

void TfmPlacePlan::buildActions()
{
    m_actions = new TWindowActions(this);
    // With no DM every right is refused, so every action stays disabled.
    m_actions->HasRight = [](const QString &name) { return DM && DM->HasRight(name); };
    TPlacePlan &plan = *m_plan;
    m_actions->Add({
            {"actPlacePlanPost",
             LxTrNoop("Сохранить изменения"),
             QKeySequence(Qt::CTRL | Qt::Key_S),
             [this] {
                 // The open editor is committed first so its text is part of what is saved.
                 endEdit();
                 m_plan->Save();
             },
             [&plan] { return plan.CanModify() && plan.ChangesPending(); }},
            {"actPlacePlanCancel",
             LxTrNoop("Отменить изменения"),
             QKeySequence(Qt::CTRL | Qt::Key_Z),
             [this] {
                 // The editor is closed without committing, so its text is dropped along with the
                 // plan's changes.
                 m_grid->closePersistentEditor(m_grid->currentIndex());
                 m_plan->Cancel();
             },
             [&plan] { return plan.ChangesPending(); }},
            {"actPlacePlanAppend",
             LxTrNoop("Добавить"),
             QKeySequence(Qt::Key_Insert),
             [this] { appendRow(); },
             [&plan] { return plan.CanModify(); }},
            {"actPlacePlanDelete",
             LxTrNoop("Удалить"),
             QKeySequence(Qt::CTRL | Qt::Key_Delete),
             [this] { deleteRow(); },
             [this, &plan] { return plan.CanModify() && currentRow() >= 0; }},
            {"actMoveUp",
             LxTrNoop("Переместить вверх"),
             QKeySequence(Qt::CTRL | Qt::Key_Up),
             [this] { move(false); },
             [this, &plan] { return plan.CanModify() && currentRow() > 0; }},
            {"actMoveDown",
             LxTrNoop("Переместить вниз"),
             QKeySequence(Qt::CTRL | Qt::Key_Down),
             [this] { move(true); },
             [this, &plan] {
                 // The last row cannot move down: with 5 rows, only rows 0 to 3 may.
                 return plan.CanModify() && currentRow() >= 0 && currentRow() < plan.RowCount() - 1;
             }},
            {"actPlacePlanExport",
             LxTrNoop("Экспорт"),
             {},
             [this] {
                 endEdit();
                 m_plan->Export();
             },
             [&plan] { return !plan.Year().isNull(); }},
    });
    // Handler errors are reported through the plan's ShowError, the same box the plan uses.
    m_actions->ShowError = [this](const QString &message) { m_plan->ShowError(message); };
    QStyle *s = style();
    Action("actPlacePlanPost")->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    Action("actPlacePlanCancel")->setIcon(s->standardIcon(QStyle::SP_DialogCancelButton));
    Action("actPlacePlanAppend")->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    Action("actPlacePlanDelete")->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    Action("actMoveUp")->setIcon(s->standardIcon(QStyle::SP_ArrowUp));
    Action("actMoveDown")->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    Action("actPlacePlanExport")->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
}

void TfmPlacePlan::buildUserInterface()
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbPlacePlan"));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const char *name : {"actPlacePlanPost", "actPlacePlanCancel"})
        bar->addAction(Action(name));
    bar->addSeparator();
    for (const char *name :
         {"actPlacePlanAppend", "actPlacePlanDelete", "actMoveUp", "actMoveDown"})
        bar->addAction(Action(name));
    bar->addSeparator();
    bar->addAction(Action("actPlacePlanExport"));
    top->addWidget(bar);
    top->addStretch(1);
    auto *caption = new QLabel(LxTr("Год выпуска"), this);
    m_year = new QComboBox(this);
    m_year->setObjectName(QStringLiteral("cbOutYear"));
    m_year->setMinimumContentsLength(6);
    caption->setBuddy(m_year);
    top->addWidget(caption);
    top->addWidget(m_year);
    layout->addLayout(top);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("grPlacePlan"));
    m_model = new TPlacePlanModel(*m_plan, this);
    auto *header = new TGroupHeader(m_grid);
    m_grid->setHorizontalHeader(header);
    m_grid->setModel(m_model);
    // The group runs from the first count column to the last column, so the shared caption spans
    // every count column.
    header->SetGroup(
            TPlacePlanModel::colFirstCount, m_model->columnCount() - 1, LxTr("По специальности"));
    header->setSectionsMovable(true);
    header->setStretchLastSection(false);
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // These triggers are replaced by refresh, which turns editing off while the plan cannot be
    // modified.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    // Only the appointment column gets the combo editor; the other columns use the default
    // delegate.
    m_grid->setItemDelegateForColumn(TPlacePlanModel::colAppointment,
                                     new TAppointmentDelegate(*m_plan, m_grid));
    // Widths are counted in average characters so they follow the font: with 7-pixel characters
    // the number column is 42 pixels and the appointment column 315.
    const int chars = fontMetrics().averageCharWidth();
    m_grid->setColumnWidth(TPlacePlanModel::colNumber, 6 * chars);
    m_grid->setColumnWidth(TPlacePlanModel::colAppointment, 45 * chars);
    // The counts' captions are long: each column is as wide as its caption.
    for (int column = TPlacePlanModel::colFirstCount; column < m_model->columnCount(); ++column)
        m_grid->setColumnWidth(column,
                               qMax(10 * chars,
                                    header->fontMetrics().horizontalAdvance(
                                            m_model->headerData(column, Qt::Horizontal).toString())
                                            + 3 * chars));
    // The same actions serve as the grid's context menu.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_grid->addActions(m_actions->Actions());
    layout->addWidget(m_grid, 1);

    // The footer asks FooterText for each column's text whenever it repaints.
    m_footer = new TGridFooter(m_grid, this);
    m_footer->Text = [this](int column) { return FooterText(column); };
    layout->addWidget(m_footer);

    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        // Leaving a row writes it, as the grid does.
        if (!m_placing && currentRow() >= 0 && currentRow() != m_plan->CurrentRow()) {
            // m_placing skips the moves the window makes itself. Here the grid has already moved,
            // so the plan is asked to follow, posting the row being left.
            const int wanted = currentRow();
            try {
                m_plan->SetCurrentRow(wanted);
                // A blank appended row left behind is dropped, which reads the rows again.
                if (currentRow() != wanted)
                    setCurrentRow(m_plan->CurrentRow());
            } catch (const std::exception &error) {
                const QString message = ErrorMessage(error);
                Log(message, elInfo);
                m_plan->ShowError(message);
                // A failed post leaves the plan on its edited row, so the grid goes back there
                // after the error is shown.
                setCurrentRow(m_plan->CurrentRow());
            }
        }
        // Actions depend on the current row, so they are updated even when the plan is not asked
        // to move.
        m_actions->Update();
    });
    // Only changes the user makes reach yearChosen, because fillYears and showYear block the box's
    // signals.
    connect(m_year, &QComboBox::currentIndexChanged, this, &TfmPlacePlan::yearChosen);
    resize(1100, 600);
}

QString TfmPlacePlan::FooterText(int column) const
{
    // Columns before the counts, and a plan with no year, get empty text. The sum comes from the
    // plan, whose values include a row being edited.
    if (column < TPlacePlanModel::colFirstCount || m_plan->Year().isNull())
        return {};
    return QString::number(m_plan->Sum(TPlacePlanModel::FieldName(column)));
}

void TfmPlacePlan::fillYears()
{
    // Signals are blocked so that refilling the box does not make the plan switch years.
    const QSignalBlocker blocker(m_year);
    m_year->clear();
    // The empty first item stands for no year: its data is null, so choosing it closes the plan.
    m_year->addItem(QString());
    for (int year : m_plan->Years())
        m_year->addItem(QString::number(year), year);
}

void TfmPlacePlan::yearChosen()
{
    // An open editor is committed under the current year before any switch.
    endEdit();
    const QVariant year = m_year->currentData();
    try {
        // SetYear returns false when the user cancels the save question. In that case, and on an
        // error, the box is set back to the plan's year.
        if (m_plan->SetYear(year))
            return;
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elError);
        m_plan->ShowError(message);
    }
    showYear();
}

// The box shows the plan's year again after a refused change.
void TfmPlacePlan::showYear()
{
    const QSignalBlocker blocker(m_year);
    // findData gives -1 for a year that is no longer listed, and qMax then shows the empty item.
    const int index = m_plan->Year().isNull() ? 0 : m_year->findData(m_plan->Year());
    m_year->setCurrentIndex(qMax(0, index));
}

void TfmPlacePlan::refresh()
{
    m_actions->Update();
    m_footer->update();
    // Edit triggers follow CanModify, so a plan without the right or the year cannot open editors.
    m_grid->setEditTriggers(m_plan->CanModify() ? QAbstractItemView::DoubleClicked
                                                          | QAbstractItemView::EditKeyPressed
                                                          | QAbstractItemView::AnyKeyPressed
                                                : QAbstractItemView::NoEditTriggers);
    // The rows were read again or changed as a whole: the grid's row is the plan's.
    if (!m_grid->currentIndex().isValid() && !m_plan->Editing())
        setCurrentRow(qMax(0, m_plan->CurrentRow()));
}

int TfmPlacePlan::currentRow() const
{
    const QModelIndex index = m_grid->currentIndex();
    // -1 means the grid has no current cell.
    return index.isValid() ? index.row() : -1;
}

void TfmPlacePlan::setCurrentRow(int row)
{
    // Rows out of range are ignored, so a -1 from an empty or closed plan does nothing.
    if (row < 0 || row >= m_model->rowCount())
        return;
    // The column is kept so the cursor stays in its column across rows; with no current cell it
    // starts at column 0.
    const int column = qMax(0, m_grid->currentIndex().column());
    // While this is set, the currentRowChanged handler leaves the plan alone, because the plan
    // already stands on this row.
    m_placing = true;
    m_grid->setCurrentIndex(m_model->index(row, column));
    m_grid->selectRow(row);
    m_placing = false;
}

// Commits an open cell editor into the plan (a refused value is shown and the editor closes).
void TfmPlacePlan::endEdit()
{
    // The view keeps its delegates' editors where it keeps index widgets.
    QWidget *editor = m_grid->indexWidget(m_grid->currentIndex());
    if (!editor)
        return;
    // commitData and closeEditor are protected slots of the view, so they are called by name
    // through the meta-object. Committing before closing writes the editor's text into the model,
    // where the plan may refuse it.
    QMetaObject::invokeMethod(m_grid, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
    // NoHint closes the editor without moving to another cell or opening a new editor.
    QMetaObject::invokeMethod(
            m_grid,
            "closeEditor",
            Qt::DirectConnection,
            Q_ARG(QWidget *, editor),
            Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

void TfmPlacePlan::appendRow()
{
    endEdit();
    // Append posts any edited row and starts a new one after the stored rows, which CurrentRow
    // reports as one past them.
    m_plan->Append();
    const int row = m_plan->CurrentRow();
    setCurrentRow(row);
    // Editing opens in the appointment column, because a new row starts with no place.
    const QModelIndex cell = m_model->index(row, TPlacePlanModel::colAppointment);
    m_grid->setCurrentIndex(cell);
    m_grid->edit(cell);
}

void TfmPlacePlan::deleteRow()
{
    endEdit();
    const int row = currentRow();
    // The user is asked before anything is deleted; with no current row nothing happens.
    if (row < 0 || !m_plan->Confirm(LxTr("Удалить запись?")))
        return;
    m_plan->Delete(row);
    // Example: deleting row 4 of 5 leaves 4 rows and selects row 3. Deleting the only row gives
    // -1, which setCurrentRow ignores.
    setCurrentRow(qMin(row, m_plan->RowCount() - 1));
}

void TfmPlacePlan::move(bool down)
{
    endEdit();
    // After the move the plan's current row is the moved row's new place, so the cursor follows
    // it.
    m_plan->Move(currentRow(), down);
    setCurrentRow(m_plan->CurrentRow());
}

void TfmPlacePlan::closeEvent(QCloseEvent *event)
{
    endEdit();
    // A cancelled question or a failed save keeps the window open.
    if (!m_plan->SaveQuestion()) {
        event->ignore();
        return;
    }
    // Settings are stored only once closing goes ahead.
    saveSettings();
    QDialog::closeEvent(event);
}

void TfmPlacePlan::done(int result)
{
    // Escape and the window's own closing come here; both ask about unsaved changes.
    endEdit();
    // Returning without calling QDialog::done keeps the dialog open.
    if (!m_plan->SaveQuestion())
        return;
    saveSettings();
    QDialog::done(result);
}

void TfmPlacePlan::loadSettings()
{
    // The current year is the default when no year was saved.
    int year = QDate::currentDate().year();
    QDomDocument document = AppSettings();
    if (!document.isNull()) {
        try {
            TXMLIniFile settings(document);
            year = settings.ReadInteger(SettingsSection, QStringLiteral("OutYear"), year);
            const QByteArray layout = QByteArray::fromBase64(
                    settings.ReadString(GridSection, QStringLiteral("Columns"), {}).toLatin1());
            // Empty data means no saved layout, so the widths set in buildUserInterface stay.
            if (!layout.isEmpty())
                m_grid->horizontalHeader()->restoreState(layout);
            const QByteArray geometry = QByteArray::fromBase64(
                    settings.ReadString(SettingsSection, QStringLiteral("Geometry"), {})
                            .toLatin1());
            if (!geometry.isEmpty())
                restoreGeometry(geometry);
        } catch (const LxError &error) {
            // A settings error is logged and whatever has not yet been read keeps its default.
            Log(error.message(), elError);
        }
    }
    const int index = m_year->findData(year);
    // index > 0 skips both -1 (a year not listed) and the empty item, so in either case the plan
    // stays closed.
    if (index > 0)
        m_year->setCurrentIndex(index); // opens the plan
}

void TfmPlacePlan::saveSettings()
{
    QDomDocument document = AppSettings();
    // Without an application settings document nothing is stored.
    if (document.isNull())
        return;
    try {
        TXMLIniFile settings(document);
        // With no year chosen, the year stored before is left as it was.
        if (!m_plan->Year().isNull())
            settings.WriteInteger(
                    SettingsSection, QStringLiteral("OutYear"), m_plan->Year().toInt());
        settings.WriteString(SettingsSection,
                             QStringLiteral("Geometry"),
                             QString::fromLatin1(saveGeometry().toBase64()));
        settings.WriteString(
                GridSection,
                QStringLiteral("Columns"),
                QString::fromLatin1(m_grid->horizontalHeader()->saveState().toBase64()));
    } catch (const LxError &error) {
        // A failed write is only logged, so closing still goes ahead.
        Log(error.message(), elError);
    }
}
