/*
 * A two-page wizard dialog over TDeliverMaster. The first page lists the curriculum's disciplines,
 * each with a check box; the second shows the selected students through TfrDeliveryStudents. Open
 * loads the curriculum and fills the first page. Next loads the students and switches pages,
 * Finish delivers and accepts, and Cancel (reject) rolls the master's transaction back. The dialog
 * forwards check changes to the master; errors from loading or delivery are logged and passed to
 * ShowError, and the wizard stays on its page.
 */
#include "fmdelivermaster.h"

#include "frdeliverystudents.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmlib/velmutils.h>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// NOTR: the elective line type as GUIDE_DISCIPLINETYPE keys it
const QString ElectiveType = QStringLiteral("Е");
// NOTR: the practice line type as GUIDE_DISCIPLINETYPE keys it
const QString PracticeType = QStringLiteral("П");

// Builds a read-only grid with the column count taken from the captions. Whole rows are selected,
// row numbers are hidden and the last column stretches.
QTableWidget *table(const QStringList &captions, QWidget *parent)
{
    auto *grid = new QTableWidget(0, int(captions.size()), parent);
    grid->setHorizontalHeaderLabels(captions);
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Cells are enabled and selectable but not editable. The default invalid colour keeps the normal
// foreground.
QTableWidgetItem *item(const QString &text, const QColor &colour = {})
{
    auto *cell = new QTableWidgetItem(text);
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (colour.isValid())
        cell->setForeground(colour);
    return cell;
}

} // namespace

TfmDeliverMaster::TfmDeliverMaster(IVelmApplication *application, QWidget *parent)
    : QDialog(parent)
    , m_master(application)
{
    setObjectName(QStringLiteral("fmDeliverMaster"));
    setWindowTitle(LxTr("Мастер разнесения планов"));
    // These are public hooks that default to message boxes. next and finish test them before
    // calling, so a caller may replace or clear them.
    ShowError = [](const QString &message) { MsgErrorAnywhere(message); };
    ShowInformation = [](const QString &message) { MsgInformationAnywhere(message); };
    auto *layout = new QVBoxLayout(this);
    // What is delivered stays in sight on both pages, also where the title is cut short.
    m_about = new QLabel(this);
    m_about->setWordWrap(true);
    layout->addWidget(m_about);
    m_pages = new QStackedWidget(this);

    auto *first = new QWidget(m_pages);
    auto *firstLayout = new QVBoxLayout(first);
    firstLayout->addWidget(new QLabel(LxTr("Параметры разнесения"), first));
    auto *byAssignment = new QRadioButton(LxTr("По назначению"), first);
    // The by-assignment option is shown but disabled, so delivery to the selected students is the
    // only mode.
    byAssignment->setEnabled(false);
    auto *forSelected = new QRadioButton(LxTr("Для выделенных"), first);
    forSelected->setChecked(true);
    firstLayout->addWidget(byAssignment);
    firstLayout->addWidget(forSelected);
    auto *disciplines = new QGroupBox(LxTr("Дисциплины"), first);
    auto *disciplinesLayout = new QVBoxLayout(disciplines);
    // Column 1 is the check column and has an empty caption; the itemChanged handler below depends
    // on that index.
    m_lines = table({LxTr("№"), QString(), LxTr("Тип"), LxTr("Контроль"), LxTr("Дисциплина")},
                    disciplines);
    disciplinesLayout->addWidget(m_lines);
    firstLayout->addWidget(disciplines, 1);
    m_pages->addWidget(first);

    auto *second = new QWidget(m_pages);
    auto *secondLayout = new QVBoxLayout(second);
    secondLayout->addWidget(new QLabel(LxTr("Студенты"), second));
    m_students = new TfrDeliveryStudents(LxTr("У студента уже есть план на этот семестр"),
                                         LxTr("уже имеют план на этот семестр: %1"),
                                         second);
    secondLayout->addWidget(m_students, 1);
    m_pages->addWidget(second);
    layout->addWidget(m_pages, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_back = new QPushButton(LxTr("<< Назад"), this);
    m_next = new QPushButton(LxTr("Далее >>"), this);
    m_finish = new QPushButton(LxTr("Готово"), this);
    auto *cancel = new QPushButton(LxTr("Отмена"), this);
    for (QPushButton *button : {m_back, m_next, m_finish, cancel}) {
        // With autoDefault off no button becomes the dialog's default, so Return does not press
        // one. Ctrl+Return reaches Next through the shortcut below.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(m_back, &QPushButton::clicked, this, &TfmDeliverMaster::back);
    connect(m_next, &QPushButton::clicked, this, &TfmDeliverMaster::next);
    connect(m_finish, &QPushButton::clicked, this, &TfmDeliverMaster::finish);
    connect(cancel, &QPushButton::clicked, this, &TfmDeliverMaster::reject);
    auto *nextKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut has no effect on page 2, because Next is disabled there.
    connect(nextKey, &QShortcut::activated, this, [this] {
        if (m_next->isEnabled())
            next();
    });
    // Only user changes in column 1 reach the master. The grid row equals the master's line index
    // because showLines fills the rows in the same order.
    connect(m_lines, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *cell) {
        if (!m_filling && cell->column() == 1)
            m_master.SetLineChecked(cell->row(), cell->checkState() == Qt::Checked);
    });
    resize(640, 520);
    updateButtons();
}

TfmDeliverMaster::~TfmDeliverMaster() = default;

// Turns the 0-based stack index into a 1-based page number: index 0 gives page 1.
int TfmDeliverMaster::Page() const
{
    return m_pages->currentIndex() + 1;
}

void TfmDeliverMaster::Open(qint64 epTitleId)
{
    m_master.Open(epTitleId);
    setWindowTitle(FormatText(LxTr("Мастер разнесения планов - %s"), {m_master.Description()}));
    m_about->setText(m_master.Description());
    showLines();
    m_pages->setCurrentIndex(0);
    updateButtons();
}

void TfmDeliverMaster::showLines()
{
    // While this is set, the setItem and setCheckState calls below do not write back into the
    // master.
    m_filling = true;
    const QList<TDeliverMaster::Line> &lines = m_master.Lines();
    m_lines->setRowCount(int(lines.size()));
    for (int row = 0; row < lines.size(); ++row) {
        const TDeliverMaster::Line &line = lines[row];
        // Electives are shown in red and practices in dark green; any other type gets the invalid
        // colour and so the default. The check cell is never coloured.
        const QColor colour = line.type == ElectiveType   ? QColor(Qt::red)
                              : line.type == PracticeType ? QColor(0, 128, 0)
                                                          : QColor();
        // For example, a sortOrder of 3 shows as "3.".
        m_lines->setItem(row, 0, item(QString::number(line.sortOrder) + QLatin1Char('.'), colour));
        auto *check = item(QString());
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        check->setCheckState(line.checked ? Qt::Checked : Qt::Unchecked);
        m_lines->setItem(row, 1, check);
        m_lines->setItem(row, 2, item(line.type, colour));
        m_lines->setItem(row, 3, item(line.form, colour));
        m_lines->setItem(row, 4, item(line.discipline, colour));
    }
    m_lines->resizeColumnsToContents();
    m_filling = false;
}

QTableWidget *TfmDeliverMaster::StudentsGrid() const
{
    return m_students->Grid();
}

QLabel *TfmDeliverMaster::SummaryLabel() const
{
    return m_students->Summary();
}

void TfmDeliverMaster::updateButtons()
{
    // Page 1 enables only Next; page 2 enables Back and Finish. Cancel is always enabled.
    m_back->setEnabled(Page() == 2);
    m_next->setEnabled(Page() == 1);
    m_finish->setEnabled(Page() == 2);
}

void TfmDeliverMaster::next()
{
    try {
        // The students are read again on every Next, so going Back and forward re-reads the
        // selection and resets their checks.
        m_master.LoadStudents();
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elAppException);
        if (ShowError)
            ShowError(message);
        return;
    }
    // The frame gets the students page and a callback that forwards a row's check to the master
    // and returns the master's answer.
    m_students->Show(m_master.StudentsPage(), [this](int row, bool checked) {
        return m_master.SetStudentChecked(row, checked);
    });
    m_pages->setCurrentIndex(1);
    updateButtons();
}

void TfmDeliverMaster::back()
{
    m_pages->setCurrentIndex(0);
    updateButtons();
}

void TfmDeliverMaster::finish()
{
    try {
        // On failure the dialog stays open on page 2 with the same checks, so the user can change
        // them and try again.
        m_master.Deliver();
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elAppException);
        if (ShowError)
            ShowError(message);
        return;
    }
    if (ShowInformation)
        ShowInformation(LxTr("Учебный план разнесён успешно"));
    accept();
}

void TfmDeliverMaster::reject()
{
    // Rolls the transaction back before the dialog closes.
    m_master.Cancel();
    QDialog::reject();
}
