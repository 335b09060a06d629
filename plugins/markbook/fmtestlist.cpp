/*
 * Shows a traditional exam sheet (TTestListSheet) on top of TfmTestListBase. The base receives the
 * sheet, the title, three captions and colMark. This class supplies the heading, the grid rows,
 * bulk filling of marks and the delete and remove operations. Marks are changed through a
 * drop-down delegate that writes straight into the sheet with SetMark, never into the grid's
 * model.
 */
#include "fmtestlist.h"

#include "testlistsheet.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmlib/colorgridutils.h>
#include <velmlib/velmutils.h>
#include <velmlib/windowactions.h>

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace {

// Grid column indices, in the same order as the three captions given to the base.
enum Column { colNum = 0, colFio = 1, colMark = 2 };

// The mark column's drop-down: the marks the row's scale and the sheet's form offer.
class TTestListMarkDelegate : public QStyledItemDelegate
{
public:
    TTestListMarkDelegate(TTestListSheet &sheet,
                          std::function<void(const QString &)> showError,
                          QObject *parent)
        : QStyledItemDelegate(parent)
        , m_sheet(sheet)
        , m_showError(std::move(showError))
    {}

    QWidget *createEditor(QWidget *parent,
                          const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        // Returning no editor keeps the number and name columns, and every column of a sheet that
        // cannot be edited, from being edited even when edit triggers are on.
        if (index.column() != colMark || !m_sheet.CanEdit())
            return nullptr;
        auto *combo = new QComboBox(parent);
        // Each row gets its own list: the mark name is shown and the mark id is stored as item
        // data.
        for (const TTestListSheet::Mark &mark : m_sheet.OfferedMarks(index.row()))
            combo->addItem(mark.Name, mark.Id);
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        // A current mark that the row does not offer gives findData -1, so the combo opens with
        // nothing selected.
        combo->setCurrentIndex(combo->findData(m_sheet.RowAt(index.row()).MarkId));
    }
    void
    setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        // Nothing is written when no mark is picked or the picked id equals the row's current
        // MarkId. An error from SetMark is passed to the callback instead of escaping the
        // delegate.
        if (combo->currentIndex() < 0
            || combo->currentData().toInt() == m_sheet.RowAt(index.row()).MarkId)
            return;
        try {
            m_sheet.SetMark(index.row(), combo->currentData().toInt());
        } catch (const std::exception &error) {
            m_showError(ErrorMessage(error));
        }
    }

private:
    TTestListSheet &m_sheet;
    std::function<void(const QString &)> m_showError;
};

} // namespace

TfmTestList::TfmTestList(IVelmApplication *application, QWidget *parent)
    : TfmTestListBase(application,
                      std::make_unique<TTestListSheet>(),
                      QStringLiteral("TfmTestList"),
                      LxTr("Зачётно-экзаменационная ведомость №"),
                      {LxTr("№"), LxTr("Ф.И.О."), LxTr("Оценка")},
                      colMark,
                      parent)
{
    resize(720, 560);
    TTestListSheet &sheet = Sheet();
    // Removing a student is enabled under the same condition as bulk filling: the sheet is
    // editable and has at least one row.
    m_grid->addAction(m_actions->Add({"actTestListRemoveStudent",
                                      LxTrNoop("Исключить студента из ведомости"),
                                      QKeySequence(),
                                      [this] { removeStudent(); },
                                      [this] { return canFill(); }}));
    // The number column fits the text 000. plus 16 px. The mark column fits the measured sample
    // plus 40 px.
    m_grid->setColumnWidth(colNum,
                           m_grid->fontMetrics().horizontalAdvance(QStringLiteral("000.")) + 16);
    m_grid->setColumnWidth(colMark,
                           m_grid->fontMetrics().horizontalAdvance(
                                   // NOTR: a sample of the longest mark name, only measured
                                   QStringLiteral("неудовлетворительно"))
                                   + 40);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setItemDelegateForColumn(
            colMark,
            new TTestListMarkDelegate(
                    sheet, [this](const QString &m) { Inform(m); }, m_grid));
    // Runs after the grid is fully set up.
    loadSettings();
}

TfmTestList::~TfmTestList() = default;

TTestListSheet &TfmTestList::Sheet() const
{
    return static_cast<TTestListSheet &>(*m_sheet);
}

bool TfmTestList::Execute(IVelmApplication *application,
                          const QVariant &studentId,
                          const QVariant &testListId,
                          QWidget *parent)
{
    TfmTestList window(application, parent);
    window.run(testListId, studentId);
    // Returns true whatever run reports.
    return true;
}

QString TfmTestList::headingText() const
{
    const TTestListSheet &sheet = Sheet();
    const QString type = sheet.Header("DISCIPLINETYPENAME").toString();
    // The discipline type is appended in parentheses only when it is non-empty, and the retake
    // note only for a retake sheet.
    return FormatText(LxTr("Факультет: %s\nУчебный год: %s    Курс: %s    Группа: %s\nпо: %s%s\n"
                           "за %s семестр    Форма контроля: %s%s"),
                      {sheet.Header("DEPARTMENT").toString(),
                       sheet.Header("EDUYEARSTR").toString(),
                       sheet.Header("COURSE").toString(),
                       sheet.Header("GROUPNUM").toString(),
                       sheet.Header("DISCIPLINE").toString(),
                       type.isEmpty() ? QString() : QStringLiteral(" (") + type + QLatin1Char(')'),
                       sheet.Header("SEMESTER").toString(),
                       sheet.Header("FORMREPORTNAME").toString(),
                       sheet.IsRetake() ? LxTr("    (пересдача)") : QString()});
}

void TfmTestList::fillGrid(bool editable)
{
    const TTestListSheet &sheet = Sheet();
    const int current = m_grid->currentRow();
    // When editable is false no trigger opens an editor. When it is true, the delegate still
    // decides per cell.
    m_grid->setEditTriggers(editable ? QAbstractItemView::DoubleClicked
                                               | QAbstractItemView::SelectedClicked
                                               | QAbstractItemView::EditKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
    m_grid->setRowCount(sheet.RowCount());
    for (int row = 0; row < sheet.RowCount(); ++row) {
        const TTestListSheet::Row &line = sheet.RowAt(row);
        const QString texts[] = {
                QString::number(row + 1) + QLatin1Char('.'), line.Fio, sheet.MarkName(line.MarkId)};
        for (int column = 0; column < 3; ++column) {
            QTableWidgetItem *item = newItem(texts[column], column == colMark && editable);
            const QVariant markColor
                    = column == colMark ? sheet.MarkColor(line.MarkId) : QVariant();
            if (!markColor.isNull())
                item->setForeground(TColorToColor(markColor.toLongLong()));
            m_grid->setItem(row, column, item);
        }
    }
    // The previous current row is kept, moved to the mark column, only while it still exists. If
    // there were 5 rows and 3 remain, current row 4 is dropped.
    if (current >= 0 && current < sheet.RowCount())
        m_grid->setCurrentCell(current, colMark);
}

bool TfmTestList::canFill() const
{
    return Sheet().CanEdit() && Sheet().RowCount() > 0;
}

void TfmTestList::fillResults(bool selected)
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    TTestListSheet &sheet = Sheet();
    // The current row's mark is the mark that is copied. FillMarks returns how many target rows
    // could not take it.
    const int markId = sheet.RowAt(row).MarkId;
    const int skipped = sheet.FillMarks(markId, rowsToFill(selected));
    m_grid->setCurrentCell(row, colMark);
    // The message names the mark and the number of rows skipped, for example 2 students. It
    // appears only when at least one row was skipped.
    if (skipped > 0)
        Inform(FormatText(LxTr("Оценка \"%s\" не подходит для %s студентов: им она не "
                               "проставлена."),
                          {sheet.MarkName(markId), QString::number(skipped)}));
}

void TfmTestList::removeStudent()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    if (!Confirm(LxTr("Вы действительно хотите исключить текущего студента из ведомости?")))
        return;
    TTestListSheet &sheet = Sheet();
    // The retake question is asked only for a retake sheet. Answering no still removes the student
    // but keeps the retake.
    const bool retake = sheet.IsRetake()
                        && Confirm(LxTr("Удалить соответствующую пересдачу у текущего студента?"));
    sheet.RemoveStudent(row, retake);
}

void TfmTestList::deleteSheet()
{
    if (!Confirm(LxTr("Вы действительно хотите удалить текущую ведомость?")))
        return;
    TTestListSheet &sheet = Sheet();
    const bool retakes
            = sheet.IsRetake() && Confirm(LxTr("Удалить соответствующие пересдачи у студентов?"));
    // Retakes are deleted too only on a retake sheet whose user agreed. closeDeleted then closes
    // the window.
    sheet.DeleteSheet(retakes);
    closeDeleted();
}

bool TfmTestList::closeWithChanges()
{
    if (!Confirm(LxTr("Вы действительно хотите выйти без сохранения изменений?")))
        return false;
    // After confirmation the sheet's unsaved changes are dropped and the window may close.
    // Declining keeps it open.
    Sheet().Cancel();
    return true;
}
