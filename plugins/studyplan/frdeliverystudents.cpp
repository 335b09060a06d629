/*
 * Shows a TDeliveryStudents list as a three-column table (number, check box, name) with a one-line
 * summary below. Show fills the rows and keeps the list pointer and the check callback. The list
 * must stay valid as long as the widget may use it. Ticks the user makes in the check column are
 * passed to the callback and the summary is recounted from the list. Students with hasPlan are
 * greyed out, carry the locked hint, and their box cannot be ticked.
 */
#include "frdeliverystudents.h"

#include <lxlib/lxnls.h>

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Cells are read-only. An invalid (default) colour leaves the palette's text colour.
QTableWidgetItem *item(const QString &text, const QColor &colour = {})
{
    auto *cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (colour.isValid())
        cell->setForeground(colour);
    return cell;
}

} // namespace

TfrDeliveryStudents::TfrDeliveryStudents(const QString &lockedHint,
                                         const QString &lockedSummary,
                                         QWidget *parent)
    : QWidget(parent)
    , m_lockedHint(lockedHint)
    , m_lockedSummary(lockedSummary)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_grid = new QTableWidget(0, 3, this);
    m_grid->setHorizontalHeaderLabels({LxTr("№"), QString(), LxTr("ФИО")});
    m_grid->verticalHeader()->hide();
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid, 1);
    m_summary = new QLabel(this);
    layout->addWidget(m_summary);
    // itemChanged fires for every item change, including those made by Show. Only check-column
    // changes made outside a fill, with a callback set, are passed on. The callback's result is
    // unused; the summary is always recounted from the list.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *cell) {
        if (m_filling || cell->column() != 1 || !m_setChecked)
            return;
        m_setChecked(cell->row(), cell->checkState() == Qt::Checked);
        showSummary();
    });
}

void TfrDeliveryStudents::Show(const TDeliveryStudents &students,
                               const std::function<bool(int, bool)> &setChecked)
{
    m_students = &students;
    m_setChecked = setChecked;
    m_filling = true;
    const QList<TDeliveryStudents::Student> &list = students.Students();
    m_grid->setUpdatesEnabled(false);
    m_grid->setRowCount(int(list.size()));
    // Students who already have a plan are drawn in the palette's disabled text colour.
    const QColor locked = palette().color(QPalette::Disabled, QPalette::Text);
    for (int row = 0; row < list.size(); ++row) {
        const TDeliveryStudents::Student &student = list[row];
        const QColor colour = student.hasPlan ? locked : QColor();
        m_grid->setItem(row, 0, item(QString::number(row + 1), colour));
        auto *check = item(QString());
        // A locked student's box is only selectable, neither enabled nor checkable, so it shows
        // its state but cannot be ticked.
        check->setFlags(student.hasPlan ? Qt::ItemIsSelectable
                                        : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        check->setCheckState(student.checked ? Qt::Checked : Qt::Unchecked);
        m_grid->setItem(row, 1, check);
        auto *name = item(student.fio, colour);
        if (student.hasPlan)
            name->setToolTip(m_lockedHint);
        m_grid->setItem(row, 2, name);
    }
    m_grid->resizeColumnToContents(0);
    m_grid->resizeColumnToContents(1);
    m_grid->setUpdatesEnabled(true);
    m_filling = false;
    showSummary();
}

void TfrDeliveryStudents::showSummary()
{
    // Nothing is shown until Show has supplied a list.
    if (!m_students)
        return;
    int locked = 0;
    for (const TDeliveryStudents::Student &student : m_students->Students())
        locked += student.hasPlan ? 1 : 0;
    // Example: 3 of 10 students ticked and 2 locked gives the base text for 3 and 10, then "; "
    // and m_lockedSummary with its %1 set to 2.
    QString text = LxTr("Отмечено студентов: %1 из %2")
                           .arg(m_students->CheckedCount())
                           .arg(m_students->Students().size());
    if (locked > 0)
        text += QStringLiteral("; ") + m_lockedSummary.arg(locked);
    m_summary->setText(text);
}
