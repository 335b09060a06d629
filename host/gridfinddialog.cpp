/*
 * Provides a find dialog over a table view: it lists the grid's visible columns in on-screen
 * order, takes the text, case, whole-value and direction options, and searches from the row after
 * or before the current one each time its find button is pressed. The static FindNext searches on
 * the model alone and can be called without the dialog. findNext gathers the options, runs
 * FindNext under a wait cursor, and then either moves the grid's current cell to the hit or
 * reports that the text was not found.
 */
#include "gridfinddialog.h"

#include <lxlib/lxnls.h>
#include <velmlib/velmutils.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// With whole value, the cell must equal the text under the chosen case rule; otherwise it only has
// to contain it. For example, "ab" matches "cab" only when whole value is off.
bool matches(const QString &value, const QString &text, const TGridFindDialog::Options &options)
{
    const auto sensitivity = options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return options.wholeValue ? value.compare(text, sensitivity) == 0
                              : value.contains(text, sensitivity);
}

} // namespace

TGridFindDialog::TGridFindDialog(QTableView *grid, int column, QWidget *parent)
    : QDialog(parent)
    , m_grid(grid)
    , m_text(new QLineEdit(this))
    , m_column(new QComboBox(this))
    , m_caseSensitive(new QCheckBox(LxTr("Учитывать регистр"), this))
    , m_wholeValue(new QCheckBox(LxTr("Значение целиком"), this))
    , m_backward(new QRadioButton(LxTr("Назад"), this))
{
    setObjectName(QStringLiteral("fmGridFind"));
    setWindowTitle(LxTr("Поиск"));
    const QHeaderView *header = grid->horizontalHeader();
    // Walks visual positions so the combo follows the header's on-screen order; each item stores
    // the logical column as its data, which is what findNext reads back.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        m_column->addItem(grid->model()->headerData(logical, Qt::Horizontal).toString(), logical);
        // Preselects the requested column; if that column is hidden or absent, the combo keeps its
        // first entry.
        if (logical == column)
            m_column->setCurrentIndex(m_column->count() - 1);
    }
    auto *forward = new QRadioButton(LxTr("Вперёд"), this);
    forward->setChecked(true);
    auto *direction = new QGroupBox(LxTr("Направление"), this);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(forward);
    directionLayout->addWidget(m_backward);

    auto *form = new QFormLayout;
    form->addRow(LxTr("Найти:"), m_text);
    form->addRow(LxTr("Столбец:"), m_column);
    auto *buttons = new QDialogButtonBox(this);
    // This is the default button, so Enter in the text field searches again instead of closing the
    // dialog.
    QPushButton *find = buttons->addButton(LxTr("Найти далее"), QDialogButtonBox::ActionRole);
    find->setDefault(true);
    buttons->addButton(LxTr("Закрыть"), QDialogButtonBox::RejectRole);
    connect(find, &QPushButton::clicked, this, &TGridFindDialog::findNext);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_caseSensitive);
    layout->addWidget(m_wholeValue);
    layout->addWidget(direction);
    layout->addWidget(buttons);
}

int TGridFindDialog::FindNext(QTableView *grid,
                              int column,
                              const QString &text,
                              const Options &options)
{
    QAbstractItemModel *model = grid->model();
    // Empty text or a missing model counts as a miss: -1.
    if (!model || text.isEmpty())
        return -1;
    const QModelIndex current = grid->currentIndex();
    const int step = options.forward ? 1 : -1;
    // Starts one step past the current row, with no wrap-around. With no current row, the start is
    // -step + step = 0 in both directions, so a backward search then looks only at row 0. From
    // current row 5 backward, it tries rows 4 down to 0.
    for (int row = (current.isValid() ? current.row() : -step) + step; row >= 0; row += step) {
        // Past the rows loaded so far, it asks the model to fetch more; the search ends when
        // nothing more can be fetched or the fetch added no rows.
        if (row >= model->rowCount()) {
            if (!model->canFetchMore({}))
                return -1;
            model->fetchMore({});
            if (row >= model->rowCount())
                return -1;
        }
        // Compares the display text of the cell in the chosen logical column.
        if (matches(model->index(row, column).data().toString(), text, options))
            return row;
    }
    return -1;
}

void TGridFindDialog::findNext()
{
    const int column = m_column->currentData().toInt();
    Options options;
    options.caseSensitive = m_caseSensitive->isChecked();
    options.wholeValue = m_wholeValue->isChecked();
    options.forward = !m_backward->isChecked();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int row = FindNext(m_grid, column, m_text->text(), options);
    QApplication::restoreOverrideCursor();
    if (row < 0) {
        MsgInformation(LxTr("Текст \"%1\" не найден.").arg(m_text->text()));
        return;
    }
    const QModelIndex found = m_grid->model()->index(row, column);
    // NoUpdate moves only the current index and leaves the grid's selection as it was.
    m_grid->selectionModel()->setCurrentIndex(found, QItemSelectionModel::NoUpdate);
    m_grid->scrollTo(found);
}
