#include "frtestlist.h"

#include "autonum.h"
#include "testlist.h"

#include <lxlib/lxnls.h>

#include <QDate>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

TfrTestList::TfrTestList(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TfrTestList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QGridLayout;
    m_title = new QLabel(LxTr("Зачётно-экзаменационная ведомость №"), this);
    heading->addWidget(m_title, 0, 0);
    m_number = new QLineEdit(this);
    m_number->setMaxLength(TAutoNum::MaxLength);
    heading->addWidget(m_number, 0, 1);
    heading->addWidget(new QLabel(LxTr("Дата сдачи"), this), 0, 2);
    m_date = new QLineEdit(this);
    m_date->setInputMask(QStringLiteral("99.99.9999;_"));
    heading->addWidget(m_date, 0, 3);
    m_heading = new QLabel(this);
    m_heading->setWordWrap(true);
    heading->addWidget(m_heading, 1, 0, 1, 4);
    heading->setColumnStretch(1, 1);
    layout->addLayout(heading);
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
    m_sheet = sheet;
    m_grid->setRowCount(0);
    if (!sheet) {
        m_number->clear();
        m_date->clear();
        m_heading->setText(m_emptyText.isEmpty()
                                   ? LxTr("Нет ведомостей: ни у одного студента нет этой строки "
                                          "плана.")
                                   : m_emptyText);
        m_number->setEnabled(false);
        m_date->setEnabled(false);
        return;
    }
    m_number->setEnabled(true);
    m_date->setEnabled(true);
    m_number->setText(sheet->TestListNum);
    const QDate date = sheet->TestDate.toDate();
    m_date->setText(date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString());
    const QString type = sheet->DisciplineTypeName;
    const bool module = sheet->VariantId.isValid();
    m_title->setText(module ? LxTr("Ведомость итогового модульного контроля №")
                            : LxTr("Зачётно-экзаменационная ведомость №"));
    m_heading->setToolTip(module ? sheet->ModuleTheme : QString());
    if (module)
        m_heading->setText(FormatText(
                LxTr("Факультет: %s\nУчебный год: %s    Группа: %s\nпо: %s\nза %s семестр\nза: %s"),
                {sheet->Department,
                 sheet->EduYearStr,
                 group,
                 sheet->Discipline,
                 QString::number(sheet->Semester),
                 sheet->ModuleTheme}));
    else
        m_heading->setText(FormatText(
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
        if (!student.CanCheck) {
            number->setFlags(Qt::ItemIsSelectable);
            fio->setFlags(Qt::ItemIsSelectable);
            fio->setForeground(Qt::gray);
            number->setForeground(Qt::gray);
        } else {
            number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            fio->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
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
    m_sheet->TestListNum = m_number->text().left(TAutoNum::MaxLength);
    const QDate date = QDate::fromString(m_date->text(), QStringLiteral("dd.MM.yyyy"));
    m_sheet->TestDate = date.isValid() ? QVariant(date) : QVariant();
    for (int row = 0; row < m_sheet->Students.size() && row < m_grid->rowCount(); ++row) {
        TStudent &student = m_sheet->Students[row];
        student.Checked
                = student.CanCheck && m_grid->item(row, 0)->checkState() == Qt::Checked ? 1 : 0;
    }
}
