/*
 * Builds the curricula window's right-hand content on top of TfmPlanList: a grid of the current
 * curriculum's lines backed by TLinesModel, a footer of per-column sums, and a practice panel that
 * is visible only while the current line is a practice. The constructor registers the line
 * commands with Actions() and hands them with the content to build(). It then wires TStudyPlans'
 * LinesChanged and LineChanged to re-place the grid row, refill the panel and refresh. Row moves
 * in the grid reach TStudyPlans through lineChosen. m_placing marks moves and fills the window
 * makes itself, so their signals are not sent back as user edits.
 */
#include "fmstudyplans.h"

#include "guidedelegate.h"
#include "linesmodel.h"

#include <lxlib/lxerror.h>
#include <lxlib/lximagelist.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/xmlinifile.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmlib/fieldutils.h>
#include <velmlib/gridfooter.h>
#include <velmlib/gridutils.h>
#include <velmlib/windowactions.h>

#include <QAbstractItemDelegate>
#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Passed to the base as the window's settings section, and also the section that holds the lines
// grid's header state.
const QString SettingsSection = QStringLiteral("TfmStudyPlans");
// Prefix handed to ApplyGridRepository for the lines grid's columns.
const QString RepositoryPrefix = QStringLiteral("StudyPlan_");

} // namespace

// m_plans is taken from Plans(), which casts List() to TStudyPlans; the cast holds because the
// base is given a TStudyPlans here.
TfmStudyPlans::TfmStudyPlans(IVelmApplication *application, QWidget *parent)
    : TfmPlanList(std::make_unique<TStudyPlans>(application),
                  SettingsSection,
                  LxTr("Учебные планы"),
                  parent)
    , m_plans(&Plans())
{
    setObjectName(QStringLiteral("fmStudyPlans"));
    TStudyPlans &plans = *m_plans;
    // Shared enabled check for Post and Cancel: both commands are enabled only while TStudyPlans
    // has pending changes.
    const auto changes = [&plans] { return plans.ChangesPending(); };
    // Each entry gives a name, a text, a shortcut, a handler and an enabled check. Import is
    // enabled only when TStudyPlans::ImportEntry is set.
    Actions().Add({
            {"actStudyPlansImport",
             LxTrNoop("Импорт учебных планов"),
             {},
             [this] {
                 endEdit();
                 m_plans->Import();
             },
             [] { return bool(TStudyPlans::ImportEntry); }},
            {"actStudyPlansPost",
             LxTrNoop("Сохранить изменения"),
             QKeySequence(Qt::CTRL | Qt::Key_S),
             [this] {
                 endEdit();
                 m_plans->Save();
             },
             changes},
            {"actStudyPlansCancel",
             LxTrNoop("Отменить изменения"),
             QKeySequence(Qt::CTRL | Qt::Key_Z),
             [this] {
                 // The persistent editor on the current cell is closed and any open edit is ended
                 // before cancelling. The changes are dropped only if the user confirms.
                 m_lineGrid->closePersistentEditor(m_lineGrid->currentIndex());
                 endEdit();
                 if (m_plans->Confirm(LxTr("Вы действительно хотите отменить все изменения?")))
                     m_plans->CancelChanges();
             },
             changes},
            {"actStudyPlansAppendDiscipline",
             LxTrNoop("Добавить дисциплину"),
             QKeySequence(Qt::Key_Insert),
             [this] { appendLine(); },
             [&plans] { return plans.CanEditLines(); },
             false,
             false},
            {"actStudyPlansDeleteDiscipline",
             LxTrNoop("Удалить дисциплину"),
             QKeySequence(Qt::CTRL | Qt::Key_Delete),
             [this] {
                 endEdit();
                 // The row is remembered before the delete so the cursor stays at the same
                 // position, clamped to the new last line. Example: deleting selected rows 4 and 5
                 // of 6 from row 4 leaves 4 lines, so qMin(4, 3) gives row 3. If no lines remain,
                 // -1 is ignored by setCurrentLine.
                 const int row = currentLine();
                 if (m_plans->DeleteLines(GetSelectedRows(m_lineGrid)))
                     setCurrentLine(qMin(row, m_plans->LineCount() - 1));
             },
             {},
             false,
             false},
            {"actStudyPlansMoveUp",
             LxTrNoop("Переместить вверх"),
             QKeySequence(Qt::CTRL | Qt::Key_Up),
             [this] {
                 endEdit();
                 // After the move, the grid follows whatever current line TStudyPlans reports.
                 m_plans->MoveLine(currentLine(), false);
                 setCurrentLine(m_plans->CurrentLine());
             },
             [this, &plans] { return plans.CanEditLines() && currentLine() > 0; },
             false,
             false},
            {"actStudyPlansMoveDown",
             LxTrNoop("Переместить вниз"),
             QKeySequence(Qt::CTRL | Qt::Key_Down),
             [this] {
                 endEdit();
                 m_plans->MoveLine(currentLine(), true);
                 setCurrentLine(m_plans->CurrentLine());
             },
             [this, &plans] {
                 // Moving down is enabled only for a current row that is not the last line.
                 return plans.CanEditLines() && currentLine() >= 0
                        && currentLine() < plans.LineCount() - 1;
             },
             false,
             false},
    });
    QStyle *s = style();
    Action("actStudyPlansImport")->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    // Uses image 19 of DM's image list when DM and that list exist; otherwise the action has no
    // icon.
    Action("actStudyPlansPost")->setIcon(DM && DM->ilImages() ? DM->ilImages()->icon(19) : QIcon());
    Action("actStudyPlansCancel")->setIcon(s->standardIcon(QStyle::SP_DialogCancelButton));
    Action("actStudyPlansAppendDiscipline")->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    Action("actStudyPlansDeleteDiscipline")->setIcon(s->standardIcon(QStyle::SP_TrashIcon));
    Action("actStudyPlansMoveUp")->setIcon(s->standardIcon(QStyle::SP_ArrowUp));
    Action("actStudyPlansMoveDown")->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
    // Tool bar: Import, separator, Post and Cancel, separator, then the four line commands. The
    // list's pop-up menu also gets Import.
    build(buildContent(),
          {"actStudyPlansImport",
           {},
           "actStudyPlansPost",
           "actStudyPlansCancel",
           {},
           "actStudyPlansAppendDiscipline",
           "actStudyPlansDeleteDiscipline",
           "actStudyPlansMoveUp",
           "actStudyPlansMoveDown"},
          {"actStudyPlansImport"});
    // The lines grid's column layout comes from the fields repository only when that repository is
    // loaded.
    if (FieldsRepLoaded())
        ApplyGridRepository(m_lineGrid, FieldsRep(), RepositoryPrefix);
    // After the lines reload, the grid is re-placed when it has no current cell or sits on another
    // row. A negative current line becomes 0, which setCurrentLine ignores when the grid is empty.
    connect(m_plans, &TStudyPlans::LinesChanged, this, [this] {
        if (!m_lineGrid->currentIndex().isValid() || currentLine() != m_plans->CurrentLine())
            setCurrentLine(qMax(0, m_plans->CurrentLine()));
        showPractice();
        refresh();
    });
    connect(m_plans, &TStudyPlans::LineChanged, this, [this] {
        showPractice();
        refresh();
    });
}

TfmStudyPlans::~TfmStudyPlans() = default;

QWidget *TfmStudyPlans::buildContent()
{
    // Right side from top to bottom: the lines grid (stretching), the footer, then the practice
    // panel.
    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    // Column widths are given in average character widths of the window's font.
    const int chars = fontMetrics().averageCharWidth();
    m_lineGrid = new QTableView(right);
    m_lineGrid->setObjectName(QStringLiteral("grDisciplines"));
    m_lineModel = new TLinesModel(*m_plans, m_lineGrid);
    // The check runs at call time, so a ShowError replaced after building (for example by tests)
    // is still the one used.
    m_lineModel->ShowError = [this](const QString &message) {
        if (ShowError)
            ShowError(message);
    };
    m_lineGrid->setModel(m_lineModel);
    m_lineGrid->verticalHeader()->hide();
    m_lineGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lineGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lineGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                | QAbstractItemView::AnyKeyPressed);
    TStudyPlans &plans = *m_plans;
    // The discipline, type and form columns are edited through TGuideDelegate. Each delegate
    // fetches its list from TStudyPlans whenever it is called.
    m_lineGrid->setItemDelegateForColumn(
            TLinesModel::colDiscipline,
            new TGuideDelegate([&plans] { return plans.Disciplines(); }, false, m_lineGrid));
    m_lineGrid->setItemDelegateForColumn(
            TLinesModel::colType,
            new TGuideDelegate([&plans] { return plans.DisciplineTypes(); }, true, m_lineGrid));
    m_lineGrid->setItemDelegateForColumn(
            TLinesModel::colForm,
            new TGuideDelegate([&plans] { return plans.FormReports(); }, true, m_lineGrid));
    m_lineGrid->setColumnWidth(TLinesModel::colNumber, 4 * chars);
    m_lineGrid->setColumnWidth(TLinesModel::colDiscipline, 36 * chars);
    m_lineGrid->setColumnWidth(TLinesModel::colType, 5 * chars);
    m_lineGrid->setColumnWidth(TLinesModel::colForm, 8 * chars);
    // Every column from colFirstHours to the model's last column gets the same width.
    for (int column = TLinesModel::colFirstHours; column < m_lineModel->columnCount(); ++column)
        m_lineGrid->setColumnWidth(column, 11 * chars);
    // With ActionsContextMenu, the grid's right-click menu shows exactly the actions added below.
    m_lineGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char *name : {"actStudyPlansAppendDiscipline",
                             "actStudyPlansDeleteDiscipline",
                             "actStudyPlansMoveUp",
                             "actStudyPlansMoveDown",
                             "actStudyPlansPost",
                             "actStudyPlansCancel"})
        m_lineGrid->addAction(Action(QString::fromLatin1(name)));
    rightLayout->addWidget(m_lineGrid, 1);
    m_footer = new TGridFooter(m_lineGrid, right);
    // The footer asks FooterText for each column's text.
    m_footer->Text = [this](int column) { return FooterText(column); };
    rightLayout->addWidget(m_footer);

    m_practice = new QGroupBox(LxTr("Дополнительная информация о практике"), right);
    m_practice->setObjectName(QStringLiteral("gbPractice"));
    auto *practice = new QHBoxLayout(m_practice);
    m_practiceHours = new QSpinBox(m_practice);
    m_practiceWeeks = new QSpinBox(m_practice);
    // With the special text, -1 shows as a blank field. spinValue maps -1 to a null QVariant, and
    // showPractice maps null back to -1.
    for (QSpinBox *spin : {m_practiceHours, m_practiceWeeks}) {
        // The lowest value stands for "not given".
        spin->setRange(-1, 32767);
        spin->setSpecialValueText(QStringLiteral(" "));
    }
    m_practicePost = new QLineEdit(m_practice);
    m_practicePost->setMaxLength(100);
    practice->addWidget(new QLabel(LxTr("Часов"), m_practice));
    practice->addWidget(m_practiceHours);
    practice->addWidget(new QLabel(LxTr("Недель"), m_practice));
    practice->addWidget(m_practiceWeeks);
    practice->addWidget(new QLabel(LxTr("Должность"), m_practice));
    practice->addWidget(m_practicePost, 1);
    m_practice->hide();
    rightLayout->addWidget(m_practice);
    const auto spinValue = [](QSpinBox *spin) {
        return spin->value() < 0 ? QVariant() : QVariant(spin->value());
    };
    // valueChanged also fires when showPractice calls setValue; practiceEdited drops those calls
    // because m_placing is set.
    connect(m_practiceHours, &QSpinBox::valueChanged, this, [this, spinValue] {
        practiceEdited(QStringLiteral("PHOURS"), spinValue(m_practiceHours));
    });
    connect(m_practiceWeeks, &QSpinBox::valueChanged, this, [this, spinValue] {
        practiceEdited(QStringLiteral("PWEEKS"), spinValue(m_practiceWeeks));
    });
    // textEdited fires only on user typing, not on setText from showPractice.
    connect(m_practicePost, &QLineEdit::textEdited, this, [this] {
        practiceEdited(QStringLiteral("PPOST"), m_practicePost->text());
    });

    // A change of the grid's current row is the only path by which a line choice reaches
    // TStudyPlans.
    connect(m_lineGrid->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            &TfmStudyPlans::lineChosen);
    return right;
}

// Returns -1 when the grid has no current cell.
int TfmStudyPlans::currentLine() const
{
    const QModelIndex index = m_lineGrid->currentIndex();
    return index.isValid() ? index.row() : -1;
}

// Out-of-range rows are ignored. The current column is kept but never left of colDiscipline, so a
// cursor in colNumber moves to the discipline cell. m_placing keeps lineChosen from passing this
// move on to TStudyPlans.
void TfmStudyPlans::setCurrentLine(int row)
{
    if (row < 0 || row >= m_lineModel->rowCount())
        return;
    const int column = qMax(int(TLinesModel::colDiscipline), m_lineGrid->currentIndex().column());
    m_placing = true;
    m_lineGrid->setCurrentIndex(m_lineModel->index(row, column));
    m_placing = false;
}

// Only user moves to a row other than TStudyPlans' current line are passed on. If the grid's row
// changes during SetCurrentLine, the grid is put back on TStudyPlans' line. On an error, the
// message is logged and shown, and the grid returns to the current line on the next event-loop
// turn rather than inside this selection handler. The practice panel and refresh run in every
// case.
void TfmStudyPlans::lineChosen()
{
    if (!m_placing && currentLine() >= 0 && currentLine() != m_plans->CurrentLine()) {
        const int wanted = currentLine();
        try {
            // Leaving a line writes it; a refused line stays current, in edit.
            m_plans->SetCurrentLine(wanted);
            if (currentLine() != wanted)
                setCurrentLine(m_plans->CurrentLine());
        } catch (const std::exception &error) {
            const QString message = ErrorMessage(error);
            Log(message, elInfo);
            if (ShowError)
                ShowError(message);
            QTimer::singleShot(0, this, [this] { setCurrentLine(m_plans->CurrentLine()); });
        }
    }
    showPractice();
    refresh();
}

void TfmStudyPlans::showPractice()
{
    // The panel is shown or hidden only when its state differs, and the grid's viewport is
    // repainted then.
    const int row = m_plans->CurrentLine();
    const bool practice = row >= 0 && m_plans->IsPractice(row);
    if (practice != m_practice->isVisible()) {
        m_practice->setVisible(practice);
        m_lineGrid->viewport()->update();
    }
    if (!practice)
        return;
    // m_placing covers the whole fill so the setValue and setText calls do not write back into the
    // line.
    m_placing = true;
    const auto number = [&](const char *column) {
        const QVariant value = m_plans->LineValue(row, QString::fromLatin1(column));
        return value.isNull() ? -1 : value.toInt();
    };
    m_practiceHours->setValue(number("PHOURS"));
    m_practiceWeeks->setValue(number("PWEEKS"));
    const QString post = m_plans->LineValue(row, QStringLiteral("PPOST")).toString();
    // setText is called only when the text differs, since setText moves the cursor of the line
    // edit.
    if (m_practicePost->text() != post)
        m_practicePost->setText(post);
    // The panel's fields become read-only when TStudyPlans does not allow editing the lines.
    const bool editable = m_plans->CanEditLines();
    m_practiceHours->setReadOnly(!editable);
    m_practiceWeeks->setReadOnly(!editable);
    m_practicePost->setReadOnly(!editable);
    m_placing = false;
}

// Ignored during the window's own fills and when there is no current line. Otherwise the value is
// written through the base's run.
void TfmStudyPlans::practiceEdited(const QString &column, const QVariant &value)
{
    if (m_placing)
        return;
    const int row = m_plans->CurrentLine();
    if (row < 0)
        return;
    run([&] { m_plans->SetLineValue(row, column, value); });
}

// Every column is empty without a current curriculum. Otherwise the number column shows the line
// count, the form column shows the label, and each hours column except TERMPAPER shows
// TStudyPlans' sum for its field.
QString TfmStudyPlans::FooterText(int column) const
{
    if (m_plans->CurrentPlan() < 0)
        return {};
    if (column == TLinesModel::colNumber)
        return QString::number(m_plans->LineCount());
    if (column == TLinesModel::colForm)
        return LxTr("Всего:");
    if (column >= TLinesModel::colFirstHours
        && TLinesModel::FieldName(column) != QLatin1String("TERMPAPER"))
        return QString::number(m_plans->Sum(TLinesModel::FieldName(column)));
    return {};
}

// The footer is repainted after the base refresh so the sums follow the lines. It may still be
// null if refresh runs before buildContent.
void TfmStudyPlans::refresh()
{
    TfmPlanList::refresh();
    if (m_footer)
        m_footer->update();
}

// Commits an open cell editor into the lines (a refused value is shown and the editor closes).
void TfmStudyPlans::endEdit()
{
    // The grid's commitData and closeEditor slots are protected, so they are invoked through the
    // meta-object, synchronously. The commit comes first so the value reaches the model before the
    // editor closes. NoHint keeps the cursor from moving to another cell.
    QWidget *editor = m_lineGrid->indexWidget(m_lineGrid->currentIndex());
    if (!editor)
        return;
    QMetaObject::invokeMethod(
            m_lineGrid, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
    QMetaObject::invokeMethod(
            m_lineGrid,
            "closeEditor",
            Qt::DirectConnection,
            Q_ARG(QWidget *, editor),
            Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

// A successful AppendLine makes the new line TStudyPlans' current one. The grid is placed on the
// discipline cell of that line, which setCurrentLine alone may not do if the cursor was in a later
// column, and the editor opens there.
void TfmStudyPlans::appendLine()
{
    endEdit();
    if (!m_plans->AppendLine())
        return;
    const int row = m_plans->CurrentLine();
    setCurrentLine(row);
    const QModelIndex cell = m_lineModel->index(row, TLinesModel::colDiscipline);
    m_lineGrid->setCurrentIndex(cell);
    m_lineGrid->edit(cell);
}

void TfmStudyPlans::loadMoreSettings(TXMLIniFile &settings)
{
    // The header state is read as Base64 under "LinesGrid". An empty or missing value leaves the
    // default columns.
    const QByteArray lines = QByteArray::fromBase64(
            settings.ReadString(SettingsSection, QStringLiteral("LinesGrid"), {}).toLatin1());
    if (!lines.isEmpty())
        m_lineGrid->horizontalHeader()->restoreState(lines);
}

void TfmStudyPlans::saveMoreSettings(TXMLIniFile &settings)
{
    settings.WriteString(
            SettingsSection,
            QStringLiteral("LinesGrid"),
            QString::fromLatin1(m_lineGrid->horizontalHeader()->saveState().toBase64()));
}
