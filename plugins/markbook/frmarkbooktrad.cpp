/*
 * Shows the traditional mark book page: a tool bar built from a shared TWindowActions, a plan
 * combo box, a TMarksGrid over TMarksModel for the plan's lines, and practice and diploma panels
 * with extra fields. User changes go to TMarkBookTrad through SetCurrentPlan, SetCurrentLine and
 * SetPracticeValue or SetDiplomaValue, inside a guard that shows exceptions on the card. The
 * frame's PlansChanged and MarksChanged signals run Refresh, and LineChanged repaints one row, its
 * panels and the commands. m_filling is set while widgets are filled from the frame, so those
 * fills are not sent back as user changes.
 */
#include "frmarkbooktrad.h"

#include "markbook.h"
#include "markbooktrad.h"
#include "marksdelegate.h"
#include "marksmodel.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmfb/dataset.h>
#include <velmlib/fieldutils.h>
#include <velmlib/gridutils.h>
#include <velmlib/lxfields.h>
#include <velmlib/windowactions.h>

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The grid appends a line when the user goes down from the last one.
class TMarksGrid : public QTableView
{
public:
    TMarksGrid(TMarkBookTrad &frame, QWidget *parent)
        : QTableView(parent)
        , m_frame(frame)
    {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Down from the last line, or Insert, appends a line (the first one of an empty plan
        // too).
        const bool atEnd
                = model()->rowCount() == 0 || currentIndex().row() == model()->rowCount() - 1;
        // Only without modifiers: Down on the last row or in an empty grid, or Insert. A line
        // being edited is posted first; if AppendLine fails, the key falls through to the usual
        // handling.
        if (event->modifiers() == Qt::NoModifier
            && ((event->key() == Qt::Key_Down && atEnd) || event->key() == Qt::Key_Insert)) {
            if (m_frame.Editing())
                m_frame.PostLine();
            if (m_frame.AppendLine()) {
                // The new last row becomes current at column 1.
                setCurrentIndex(model()->index(model()->rowCount() - 1, 1));
                return;
            }
        }
        // Escape cancels the frame's line only when no cell editor is open; otherwise the table
        // handles it.
        if (event->key() == Qt::Key_Escape && m_frame.Editing() && state() != EditingState) {
            m_frame.CancelLine();
            return;
        }
        QTableView::keyPressEvent(event);
    }

private:
    TMarkBookTrad &m_frame;
};

} // namespace

TfrMarkBook_Trad::TfrMarkBook_Trad(TMarkBookTrad &frame, TWindowActions &actions, QWidget *parent)
    : QWidget(parent)
    , m_frame(frame)
    , m_actions(actions)
{
    setObjectName(QStringLiteral("TfrMarkBook_Trad"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    for (const char *name : {"actMarkBookAddPlan", "actMarkBookEditPlan", "actMarkBookDeletePlan"})
        bar->addAction(actions.Action(name));
    bar->addSeparator();
    for (const char *name : {"actMarkBookAddRetake",
                             "actMarkBookAddTestList",
                             "actMarkBookDeleteDiscipline",
                             "actMarkBookMoveUp",
                             "actMarkBookMoveDown"})
        bar->addAction(actions.Action(name));
    bar->addSeparator();
    auto *print = new QToolButton(bar);
    print->setText(LxTr("Печать"));
    print->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(print);
    menu->addAction(actions.Action("actMarkBookPrint"));
    menu->addAction(actions.Action("actMarkBookPrintList"));
    print->setMenu(menu);
    bar->addWidget(print);
    // Added to the page, not the tool bar, so this action has no button here.
    addAction(actions.Action("actMarkBookRenum"));
    // Every bar action gets its text as a tooltip, since the buttons then show icons only.
    for (QAction *action : bar->actions())
        action->setToolTip(action->text());
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    layout->addWidget(bar);

    auto *planRow = new QHBoxLayout;
    planRow->addWidget(new QLabel(LxTr("Учебный план:"), this));
    m_plan = new QComboBox(this);
    m_plan->setMaxVisibleItems(12);
    m_plan->setMinimumWidth(280);
    planRow->addWidget(m_plan);
    planRow->addStretch(1);
    layout->addLayout(planRow);

    m_model = new TMarksModel(frame, this);
    m_grid = new TMarksGrid(frame, this);
    m_grid->setModel(m_model);
    m_grid->setItemDelegate(new TMarksDelegate(frame, m_grid));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    // Row height is the font height plus 8 pixels.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 8);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid, 1);
    // Lets the frame ask for the selected rows in ascending order: selecting row 5 and then row 2
    // gives 2, 5.
    frame.SelectedLines = [this] {
        QList<int> rows;
        for (const QModelIndex &index : m_grid->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    };

    m_practice = new QGroupBox(LxTr("Дополнительная информация о практике"), this);
    auto *practice = new QFormLayout(m_practice);
    m_hours = new QLineEdit(m_practice);
    m_weeks = new QLineEdit(m_practice);
    m_post = new QLineEdit(m_practice);
    m_post->setMaxLength(100);
    practice->addRow(LxTr("Часов"), m_hours);
    practice->addRow(LxTr("Недель"), m_weeks);
    practice->addRow(LxTr("Должность"), m_post);
    layout->addWidget(m_practice);
    m_diploma = new QGroupBox(LxTr("Дополнительная информация о дипломной работе"), this);
    auto *diploma = new QFormLayout(m_diploma);
    m_theme = new QLineEdit(m_diploma);
    m_theme->setMaxLength(150);
    diploma->addRow(LxTr("Тема работы"), m_theme);
    layout->addWidget(m_diploma);

    m_status = new QLabel(this);
    layout->addWidget(m_status);

    // Runs a frame call and shows any std::exception on the card instead of letting it leave the
    // slot.
    const auto guarded = [this](const std::function<void()> &work) {
        try {
            work();
        } catch (const std::exception &error) {
            m_frame.Card().ShowError(ErrorMessage(error));
        }
    };
    connect(m_plan, &QComboBox::currentIndexChanged, this, [this, guarded](int index) {
        // -1 comes from clear() or an empty box and is skipped; the plan id is the item's data.
        if (m_filling || index < 0)
            return;
        guarded([this, index] { m_frame.SetCurrentPlan(m_plan->itemData(index).toInt()); });
    });
    connect(m_grid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            [this, guarded](const QModelIndex &current) {
                // Skipped when the row is already the frame's current line, so Refresh setting the
                // same line does not call the frame again.
                if (m_filling || !current.isValid() || current.row() == m_frame.CurrentLine())
                    return;
                guarded([this, &current] { m_frame.SetCurrentLine(current.row()); });
            });
    // Connects an edit's editingFinished to the frame. Only modified text is sent, and the flag is
    // reset before sending, so a second editingFinished for the same text sends nothing.
    const auto detail = [this, guarded](QLineEdit *edit, bool practice, const char *field) {
        connect(edit, &QLineEdit::editingFinished, this, [=, this] {
            if (m_filling || !edit->isModified())
                return;
            edit->setModified(false);
            guarded([=, this] {
                if (practice)
                    m_frame.SetPracticeValue(QLatin1String(field), edit->text());
                else
                    m_frame.SetDiplomaValue(QLatin1String(field), edit->text());
            });
        });
    };
    detail(m_hours, true, "PRACTHOURS");
    detail(m_weeks, true, "PRACTWEEKS");
    detail(m_post, true, "PRACTPOST");
    detail(m_theme, false, "DIPLOMATHEME");

    connect(&frame, &TMarkBookTrad::PlansChanged, this, &TfrMarkBook_Trad::Refresh);
    connect(&frame, &TMarkBookTrad::MarksChanged, this, &TfrMarkBook_Trad::Refresh);
    // Only that row's cells are reported changed; the panels and commands are then shown anew.
    connect(&frame, &TMarkBookTrad::LineChanged, this, [this](int row) {
        m_model->dataChanged(m_model->index(row, 0),
                             m_model->index(row, m_model->columnCount() - 1));
        showPanels();
        m_actions.Update();
    });
    connect(&frame, &TMarkBookTrad::CommandsChanged, this, [this] { m_actions.Update(); });
}

void TfrMarkBook_Trad::applyGridSettings()
{
    // Applied once, and only when the repository is loaded; until then each Refresh tries again.
    if (m_gridSet || !FieldsRepLoaded())
        return;
    m_gridSet = true;
    ApplyGridRepository(m_grid, FieldsRep());
    // The discipline takes what the other columns leave.
    m_grid->horizontalHeader()->setSectionResizeMode(
            TMarksModel::ColumnOf(QStringLiteral("DISCIPLINEID")), QHeaderView::Stretch);
}

void TfrMarkBook_Trad::fillPlans()
{
    m_filling = true;
    m_plan->clear();
    const QStringList titles = m_frame.PlanTitles();
    for (int row = 0; row < titles.size(); ++row)
        m_plan->addItem(titles.at(row), m_frame.Plans().value(row, QStringLiteral("PLANID")));
    m_plan->setCurrentIndex(m_plan->findData(m_frame.CurrentPlanId()));
    m_filling = false;
}

void TfrMarkBook_Trad::Refresh()
{
    applyGridSettings();
    fillPlans();
    m_filling = true;
    m_model->Reset();
    // The current line is restored in the current column, or column 0 when there is none, and the
    // selection is cleared so only the current cell is marked.
    const int line = m_frame.CurrentLine();
    if (line >= 0)
        m_grid->setCurrentIndex(m_model->index(line, qMax(0, m_grid->currentIndex().column())));
    m_grid->clearSelection();
    m_filling = false;
    // Editing is allowed only while the frame says the marks can be changed.
    m_grid->setEditTriggers(m_frame.CanModifyMarks() ? QAbstractItemView::DoubleClicked
                                                               | QAbstractItemView::EditKeyPressed
                                                               | QAbstractItemView::AnyKeyPressed
                                                     : QAbstractItemView::NoEditTriggers);
    m_status->setText(m_frame.MarkSystemText());
    showPanels();
    m_actions.Update();
}

void TfrMarkBook_Trad::showPanels()
{
    m_filling = true;
    // Editable only when the card can edit and its SelectionMode() is 1.
    const bool editable = m_frame.Card().CanEdit() && m_frame.Card().SelectionMode() == 1;
    m_hours->setText(m_frame.PracticeValue(QStringLiteral("PRACTHOURS")).toString());
    m_weeks->setText(m_frame.PracticeValue(QStringLiteral("PRACTWEEKS")).toString());
    m_post->setText(m_frame.PracticeValue(QStringLiteral("PRACTPOST")).toString());
    m_theme->setText(m_frame.DiplomaValue(QStringLiteral("DIPLOMATHEME")).toString());
    for (QLineEdit *edit : {m_hours, m_weeks, m_post, m_theme})
        edit->setReadOnly(!editable);
    // Compared before the panels are shown or hidden, so the nudge below runs only when the
    // visibility changes.
    const bool changed = m_practice->isVisible() != m_frame.PracticeShown()
                         || m_diploma->isVisible() != m_frame.DiplomaShown();
    m_practice->setVisible(m_frame.PracticeShown());
    m_diploma->setVisible(m_frame.DiplomaShown());
    m_filling = false;
    // A shown panel takes its room only after the next layout pass: nudge it once.
    if (changed && (m_frame.PracticeShown() || m_frame.DiplomaShown()))
        QTimer::singleShot(10, this, [this] { m_grid->updateGeometry(); });
}
