/*
 * Fills a sheet view from a TTestList and writes the user's edits back into it. Show binds a sheet
 * and rebuilds both the heading text and the student grid. Store later copies the number, the date
 * and the check marks into that same bound sheet, so it must follow Show for the sheet it is meant
 * to change. The heading widget owns the number and date edits. The grid holds one row per
 * student, with the check box in its first column.
 */
#include "frtestlist.h"

#include "autonum.h"
#include "frtestlistheading.h"
#include "testlist.h"

#include <lxlib/lxnls.h>

#include <QDate>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

TfrTestList::TfrTestList(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TfrTestList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_heading = new TfrTestListHeading(
            LxTr("Зачётно-экзаменационная ведомость №"), LxTr("Дата сдачи"), this);
    layout->addWidget(m_heading);
    // There are two columns: the row number, which carries the check box, and the full name. Cell
    // editing is off because the only input the grid takes is the check box.
    m_grid = new QTableWidget(0, 2, this);
    m_grid->setHorizontalHeaderLabels({LxTr("№"), LxTr("Ф.И.О.")});
    m_grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(m_grid, 1);
}

void TfrTestList::Show(TTestList *sheet, const QString &group)
{
    // The pointer is kept even when it is null, so a later Store does nothing for an empty view.
    m_sheet = sheet;
    m_grid->setRowCount(0);
    // Without a sheet the heading shows the text set by SetEmptyText, or the default text when
    // none was set. The number and date edits are disabled, since Store would have no sheet to
    // write them into.
    if (!sheet) {
        m_heading->Number()->clear();
        m_heading->Date()->clear();
        m_heading->Text()->setText(
                m_emptyText.isEmpty() ? LxTr("Нет ведомостей: ни у одного студента нет этой строки "
                                             "плана.")
                                      : m_emptyText);
        m_heading->Number()->setEnabled(false);
        m_heading->Date()->setEnabled(false);
        return;
    }
    m_heading->Number()->setEnabled(true);
    m_heading->Date()->setEnabled(true);
    m_heading->Number()->setText(sheet->TestListNum);
    m_heading->ShowDate(sheet->TestDate);
    const QString type = sheet->DisciplineTypeName;
    // A sheet with a valid VariantId is a module sheet. It gets the module title and a tooltip
    // with the module theme.
    const bool module = sheet->VariantId.isValid();
    m_heading->Title()->setText(module ? LxTr("Ведомость итогового модульного контроля №")
                                       : LxTr("Зачётно-экзаменационная ведомость №"));
    m_heading->Text()->setToolTip(module ? sheet->ModuleTheme : QString());
    // The module text ends with the module theme. A plain sheet ends with the form of control
    // instead, and its discipline type is added in parentheses only when one is present:
    // discipline X with type T shows "X (T)", and with no type just "X".
    if (module)
        m_heading->Text()->setText(FormatText(
                LxTr("Факультет: %s\nУчебный год: %s    Группа: %s\nпо: %s\nза %s семестр\nза: %s"),
                {sheet->Department,
                 sheet->EduYearStr,
                 group,
                 sheet->Discipline,
                 QString::number(sheet->Semester),
                 sheet->ModuleTheme}));
    else
        m_heading->Text()->setText(FormatText(
                LxTr("Факультет: %s\nУчебный год: %s    Группа: %s\nпо: %s%s\nза %s семестр    "
                     "Форма контроля: %s"),
                {sheet->Department,
                 sheet->EduYearStr,
                 group,
                 sheet->Discipline,
                 type.isEmpty() ? QString() : QStringLiteral(" (") + type + QLatin1Char(')'),
                 QString::number(sheet->Semester),
                 sheet->FormReportName}));
    m_grid->setRowCount(int(sheet->Students.size()));
    for (int row = 0; row < sheet->Students.size(); ++row) {
        const TStudent &student = sheet->Students[row];
        auto *number = new QTableWidgetItem(QString::number(row + 1) + QLatin1Char('.'));
        auto *fio = new QTableWidgetItem(student.Fio);
        // A student who may not be checked gets only ItemIsSelectable. Without ItemIsEnabled the
        // cells are disabled, so the check box shows but cannot be toggled, and both cells are
        // greyed.
        if (!student.CanCheck) {
            number->setFlags(Qt::ItemIsSelectable);
            fio->setFlags(Qt::ItemIsSelectable);
            fio->setForeground(Qt::gray);
            number->setForeground(Qt::gray);
        } else {
            number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            fio->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        // The stored mark is shown for every student, the greyed ones included.
        number->setCheckState(student.Checked ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(row, 0, number);
        m_grid->setItem(row, 1, fio);
    }
    m_grid->resizeColumnToContents(0);
}

void TfrTestList::Store()
{
    if (!m_sheet)
        return;
    // Text longer than TAutoNum::MaxLength is cut to that length, which is the same limit the
    // heading sets on the edit.
    m_sheet->TestListNum = m_heading->Number()->text().left(TAutoNum::MaxLength);
    const QDate date = m_heading->TypedDate();
    // A date that does not parse, including an untouched field, is stored as a null value.
    m_sheet->TestDate = date.isValid() ? QVariant(date) : QVariant();
    // The loop stops at the shorter of the student list and the grid's rows. A student with
    // CanCheck false gets 0 whatever the box shows.
    for (int row = 0; row < m_sheet->Students.size() && row < m_grid->rowCount(); ++row) {
        TStudent &student = m_sheet->Students[row];
        student.Checked
                = student.CanCheck && m_grid->item(row, 0)->checkState() == Qt::Checked ? 1 : 0;
    }
}

QLineEdit *TfrTestList::NumberEdit() const
{
    return m_heading->Number();
}
