/*
 * Shows a module control sheet with credits (TTestListSheet_B) on top of TfmTestListBase, with
 * three score columns: current, individual and final. Grid edits reach the sheet through the
 * itemChanged handler, which calls SetText. Rejected input is reported and the grid is refilled
 * from the sheet. m_filling keeps the handler quiet while the grid is being filled. Execute
 * reports true only when run succeeds and the sheet says it changed something.
 */
#include "fmtestlistb.h"

#include "testlistsheetb.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmlib/fieldutils.h>
#include <velmlib/gridutils.h>
#include <velmlib/lxfields.h>
#include <velmlib/windowactions.h>

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include <algorithm>

namespace {

enum Column { colNum = 0, colFio = 1, colCur = 2, colInd = 3, colTest = 4 };

// Maps grid columns to the sheet's score columns by subtracting colCur. Grid column 2 becomes 0
// and grid column 4 (final) becomes 2.
TTestListSheet_B::Column scoreColumn(int column)
{
    return TTestListSheet_B::Column(column - colCur);
}

// The final control's editor: a number typed in, or a named result picked from the list.
class TResultDelegate : public QStyledItemDelegate
{
public:
    TResultDelegate(const TTestListSheet_B &sheet, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_sheet(sheet)
    {}

    QWidget *
    createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *combo = new QComboBox(parent);
        // Free text is allowed, but NoInsert keeps typed text out of the list while leaving it as
        // the current text.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        for (const TTestListSheet_B::Result &result : m_sheet.Results())
            combo->addItem(result.Name);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        // The editor starts from the text the cell shows, not from a value in the sheet.
        combo->setCurrentText(index.data().toString());
        // A key typed over the cell replaces what it shows.
        combo->lineEdit()->selectAll();
    }
    void setModelData(QWidget *editor,
                      QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        const QString text = static_cast<QComboBox *>(editor)->currentText();
        // Only changed text is written to the model. That write fires itemChanged, which passes
        // the text to the sheet.
        if (text != index.data().toString())
            model->setData(index, text);
    }

private:
    const TTestListSheet_B &m_sheet;
};

} // namespace

TfmTestList_B::TfmTestList_B(IVelmApplication *application, QWidget *parent)
    : TfmTestListBase(application,
                      std::make_unique<TTestListSheet_B>(),
                      QStringLiteral("TfmTestList_B"),
                      LxTr("Ведомость итогового модульного контроля №"),
                      {LxTr("№"), LxTr("Ф.И.О."), LxTr("Текущ."), LxTr("Индив."), LxTr("Итог")},
                      colCur,
                      parent)
{
    resize(760, 560);
    // The close question has three outcomes: Yes, No, and anything else, which keeps the window
    // open.
    Ask = [](const QString &text) { return MsgConfirmation(text, true); };
    // Taking a student off is refused with its reason rather than disabled.
    m_grid->addAction(m_actions->Add({"actTestListRemoveStudent",
                                      LxTrNoop("Исключить студента из ведомости"),
                                      QKeySequence(),
                                      [this] { removeStudent(); },
                                      {},
                                      false,
                                      false}));
    // Each header item carries its field name under Qt::UserRole, in the same order as the column
    // enum.
    const char *fields[] = {"NUM", "FIO", "CREDITS_CUR", "CREDITS_IND", "CREDITS_TEST"};
    for (int column = colNum; column <= colTest; ++column)
        m_grid->horizontalHeaderItem(column)->setData(Qt::UserRole, QLatin1String(fields[column]));
    // Single cells are selected, so the current column decides which score is filled or typed.
    m_grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_grid->setItemDelegateForColumn(colTest, new TResultDelegate(Sheet(), m_grid));
    if (FieldsRepLoaded())
        ApplyGridRepository(m_grid, FieldsRep(), QStringLiteral("B_MarkBook_TestList_"));

    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // Changes made while filling, and changes in the number or name column, are ignored. After
        // an error, fill() restores what the sheet holds.
        if (m_filling || item->column() < colCur)
            return;
        try {
            Sheet().SetText(item->row(), scoreColumn(item->column()), item->text());
        } catch (const std::exception &error) {
            Inform(ErrorMessage(error));
            fill();
        }
    });
    // canFill depends on the current column, so the actions are re-evaluated on every cell move.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] { m_actions->Update(); });
    loadSettings();
}

TfmTestList_B::~TfmTestList_B() = default;

TTestListSheet_B &TfmTestList_B::Sheet() const
{
    return static_cast<TTestListSheet_B &>(*m_sheet);
}

bool TfmTestList_B::Execute(IVelmApplication *application,
                            const QVariant &studentId,
                            const QVariant &testListId,
                            QWidget *parent)
{
    TfmTestList_B window(application, parent);
    // Both the window's result and the sheet's ReportsChange must be true.
    return window.run(testListId, studentId) && window.Sheet().ReportsChange();
}

QString TfmTestList_B::headingText() const
{
    const TTestListSheet_B &sheet = Sheet();
    return FormatText(
            LxTr("Факультет: %s\nУчебный год: %s    Группа: %s\nпо: %s\nза %s семестр%s\nза: %s"),
            {sheet.Header("DEPARTMENT").toString(),
             sheet.Header("EDUYEARSTR").toString(),
             sheet.Header("GROUPNUM").toString(),
             sheet.Header("DISCIPLINE").toString(),
             sheet.Header("SEMESTER").toString(),
             sheet.IsRetake() ? LxTr("    (пересдача)") : QString(),
             sheet.Header("MODULETHEME").toString()});
}

QString TfmTestList_B::headingToolTip() const
{
    return Sheet().Header("MODULETHEME").toString();
}

void TfmTestList_B::fillGrid(bool editable)
{
    const TTestListSheet_B &sheet = Sheet();
    const int current = m_grid->currentRow();
    // The current column is clamped to a score column. Column 0 or 1 becomes colCur.
    const int currentColumn = std::max(m_grid->currentColumn(), int(colCur));
    m_grid->setEditTriggers(editable ? QAbstractItemView::DoubleClicked
                                               | QAbstractItemView::SelectedClicked
                                               | QAbstractItemView::EditKeyPressed
                                               | QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
    m_grid->setRowCount(sheet.RowCount());
    for (int row = 0; row < sheet.RowCount(); ++row) {
        // A row with a refusal text is read-only even on an editable sheet.
        const bool rowEditable = editable && sheet.RowRefusal(row).isEmpty();
        const QString texts[] = {QString::number(row + 1) + QLatin1Char('.'),
                                 sheet.RowAt(row).Fio,
                                 sheet.Text(row, TTestListSheet_B::colCur),
                                 sheet.Text(row, TTestListSheet_B::colInd),
                                 sheet.Text(row, TTestListSheet_B::colTest)};
        for (int column = colNum; column <= colTest; ++column) {
            QTableWidgetItem *item = newItem(texts[column], column >= colCur && rowEditable);
            bool number = false;
            // The text decides alignment: 85 parses as a number and goes right, a named result
            // goes left, and an empty cell goes right.
            texts[column].toInt(&number);
            // A named result reads left-aligned, numbers right-aligned.
            if (column >= colCur)
                item->setTextAlignment(
                        Qt::AlignVCenter
                        | (number || texts[column].isEmpty() ? Qt::AlignRight : Qt::AlignLeft));
            // Greyed only when the sheet is editable and this row is refused.
            if (!rowEditable && column >= colCur && editable)
                item->setForeground(Qt::gray);
            m_grid->setItem(row, column, item);
        }
    }
    // The previous current row is kept if it still exists; otherwise the first row's current-score
    // cell becomes current.
    if (current >= 0 && current < sheet.RowCount())
        m_grid->setCurrentCell(current, currentColumn);
    else if (sheet.RowCount() > 0)
        m_grid->setCurrentCell(0, colCur);
}

bool TfmTestList_B::canFill() const
{
    return Sheet().CanEdit() && Sheet().RowCount() > 0 && m_grid->currentColumn() >= colCur;
}

void TfmTestList_B::fillResults(bool selected)
{
    const int row = m_grid->currentRow();
    const int column = m_grid->currentColumn();
    if (row < 0 || column < colCur)
        return;
    // The current cell's value is copied into the same column of the target rows. Fill returns how
    // many rows could not be changed.
    const int skipped = Sheet().Fill(row, scoreColumn(column), rowsToFill(selected));
    m_grid->setCurrentCell(row, column);
    if (skipped > 0)
        Inform(FormatText(LxTr("Результат не проставлен %s студентам: их результаты "
                               "изменить нельзя."),
                          {QString::number(skipped)}));
}

void TfmTestList_B::removeStudent()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    TTestListSheet_B &sheet = Sheet();
    // The refusal is read before the check and shown as the reason when the sheet cannot be
    // edited.
    const QString refusal = sheet.RowRefusal(row);
    if (!sheet.CanEdit()) {
        Inform(refusal);
        return;
    }
    if (!Confirm(LxTr("Вы действительно хотите исключить текущего студента из ведомости?")))
        return;
    sheet.RemoveStudent(row);
}

void TfmTestList_B::deleteSheet()
{
    TTestListSheet_B &sheet = Sheet();
    // When a protocol was created on or after the test date, the confirmation is skipped and
    // DeleteSheet is called at once.
    const QDate last = sheet.Header("LASTPROTOCOLCREATEDATE").toDate();
    const QDate date = sheet.Header("TESTDATE").toDate();
    // A sheet a protocol holds is refused without a question.
    if (!(last.isValid() && date.isValid() && last >= date)
        && !Confirm(LxTr("Вы действительно хотите удалить текущую ведомость?")))
        return;
    sheet.DeleteSheet();
    closeDeleted();
}

bool TfmTestList_B::closeWithChanges()
{
    // Yes saves, and a failed save is reported and keeps the window open. No drops the changes.
    // Any other answer keeps the window open.
    switch (Ask(LxTr("Хотите сохранить изменения в учебной карточке?"))) {
    case MsgButton::Yes:
        try {
            Sheet().Save();
        } catch (const std::exception &error) {
            Inform(ErrorMessage(error));
            return false;
        }
        return true;
    case MsgButton::No:
        Sheet().Cancel();
        return true;
    default:
        return false;
    }
}
