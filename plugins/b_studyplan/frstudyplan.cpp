/*
 * Shows the plan's items (TBStudyPlans::Items) as an expanded tree with the title, credits, total
 * hours and classroom hours. A "no data" label replaces the tree when the tree is empty. The
 * tree's current row and the data set's current row are kept equal: the user's moves set the data
 * set's row, and after each model reset the row is taken back from the data set. The total row can
 * never be current. The m_placing flag marks moves made by this code, so that the change handler
 * skips them. The selection is always set by this code to the whole top-level item that holds the
 * current row.
 */
#include "frstudyplan.h"

#include "bstudyplans.h"

#include <lxlib/lxnls.h>
#include <velmfb/dataset.h>
#include <velmfb/datasettreemodel.h>
#include <velmlib/fieldutils.h>
#include <velmlib/lxfield.h>
#include <velmlib/lxfields.h>

#include <QFont>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLocale>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

TfrStudyPlan::TfrStudyPlan(TBStudyPlans &plans, QWidget *parent)
    : QWidget(parent)
    , m_plans(plans)
{
    setObjectName(QStringLiteral("frStudyPlan"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *box = new QGroupBox(LxTr("Дисциплины"), this);
    auto *boxLayout = new QVBoxLayout(box);
    m_bar = new QToolBar(box);
    boxLayout->addWidget(m_bar);
    m_stack = new QStackedWidget(box);
    m_tree = new QTreeView(m_stack);
    m_tree->setObjectName(QStringLiteral("tlStudyPlan"));
    m_tree->setSelectionMode(QAbstractItemView::MultiSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Page 0 of the stack is the tree and page 1 is the empty-data label; rebuilt switches between
    // them.
    m_stack->addWidget(m_tree);
    auto *empty = new QLabel(LxTr("Н е т    д а н н ы х"), m_stack);
    empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(empty);
    boxLayout->addWidget(m_stack, 1);
    layout->addWidget(box, 1);

    m_model = new fb::DataSetTreeModel(this);
    // Captions and widths come from the fields of the repository key "StudyPlan" when it is
    // loaded.
    const QStringList fields = {"DMTITLE", "CREDITS", "HOURS_ALL", "HOURS_AUD"};
    QStringList captions = {LxTr("Дисциплина/модуль"), LxTr("Кредиты"), LxTr("Часы"), LxTr("Ауд.")};
    // Widths are counted in average character widths: 60 gives the title column about sixty
    // characters.
    QList<int> widths = {60, 10, 8, 8};
    if (FieldsRepLoaded())
        for (int i = 0; i < fields.size(); ++i)
            if (const TLxField *field = FieldsRep().FN(QStringLiteral("StudyPlan_") + fields[i])) {
                captions[i] = LxTr(field->GetGridCaption());
                // A repository width of zero or less keeps the default, while the repository
                // caption is always used.
                if (field->GetWidth() > 0)
                    widths[i] = field->GetWidth();
            }
    // The first two columns name no field, so their text comes from the display function; credits
    // are formatted in the user's locale with two decimals, for example 4.5 is shown as "4.50" or
    // "4,50".
    m_model->setColumns({{QString(), captions[0]},
                         {QString(), captions[1]},
                         {QStringLiteral("HOURS_ALL"), captions[2]},
                         {QStringLiteral("HOURS_AUD"), captions[3]}});
    m_model->setDisplayFunction(
            [](const fb::DataSet &ds, int row, int column, int role) -> QVariant {
                const QString type = ds.value(row, "ITEMTYPE").toString();
                switch (role) {
                case Qt::DisplayRole:
                    if (column == 0)
                        return TBStudyPlans::ItemTitle(ds, row);
                    if (column == 1)
                        return QLocale().toString(ds.value(row, "CREDITS").toDouble(), 'f', 2);
                    return {};
                case Qt::BackgroundRole:
                    if (type == QLatin1String("F"))
                        return QColor(247, 243, 186);
                    if (type == QLatin1String("M"))
                        return QColor(255, 251, 240);
                    return {};
                case Qt::FontRole:
                    if (type == QLatin1String("F")) {
                        QFont bold;
                        bold.setBold(true);
                        return bold;
                    }
                    return {};
                default:
                    return {};
                }
            });
    // The tree is built from the VARIANTID and PARENTVARIANTID links of the items, with CHILDCOUNT
    // given as the child-count column.
    m_model->setDataSet(&m_plans.Items(), "VARIANTID", "PARENTVARIANTID", "CHILDCOUNT");
    m_tree->setModel(m_model);
    for (int i = 0; i < widths.size(); ++i)
        m_tree->setColumnWidth(i, fontMetrics().averageCharWidth() * widths[i]);
    m_model->setHeaderData(2, Qt::Horizontal, LxTr("Часы (всего)"), Qt::ToolTipRole);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrStudyPlan::rebuilt);
    connect(m_tree->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // Skips moves made by rebuilt, selectVariant or the rollback of the total row
                // below.
                if (m_placing)
                    return;
                const int row = m_model->dataSetRow(current);
                // The total row is never current.
                if (m_plans.IsTotal(row)) {
                    m_placing = true;
                    // Moving back to the previous index is done with m_placing set, so the handler
                    // does not run again for it.
                    m_tree->setCurrentIndex(previous);
                    m_placing = false;
                    return;
                }
                // A negative row, such as for an empty index, leaves the data set's row unchanged,
                // but the selection is still updated and CurrentChanged is still sent.
                if (row >= 0)
                    m_plans.Items().setCurrentRow(row);
                selectVariant();
                emit CurrentChanged();
            });
    connect(m_tree, &QTreeView::doubleClicked, this, &TfrStudyPlan::Activated);
    rebuilt();
}

int TfrStudyPlan::CurrentRow() const
{
    return m_model->dataSetRow(m_tree->currentIndex());
}

void TfrStudyPlan::GoToVariant(qint64 variantId)
{
    const QModelIndex index = m_model->indexOfKey(variantId);
    // An unknown id leaves the current row where it is.
    if (index.isValid())
        m_tree->setCurrentIndex(index);
}

void TfrStudyPlan::rebuilt()
{
    // The model reset dropped the current index; it is set again from the data set's row under
    // m_placing, so the handler does not write back to the data set before the tree is ready.
    m_placing = true;
    m_tree->expandAll();
    m_stack->setCurrentIndex(m_model->rowCount() == 0 ? 1 : 0);
    const fb::DataSet &items = m_plans.Items();
    if (items.isOpen() && items.currentRow() >= 0 && !m_plans.IsTotal(items.currentRow()))
        m_tree->setCurrentIndex(m_model->indexOfDataSetRow(items.currentRow()));
    else
        m_tree->setCurrentIndex({});
    m_placing = false;
    selectVariant();
    // Listeners hear one CurrentChanged per rebuild, after the selection is set, and none from the
    // moves inside it.
    emit CurrentChanged();
}

void TfrStudyPlan::selectVariant()
{
    QItemSelectionModel *selection = m_tree->selectionModel();
    m_placing = true;
    selection->clearSelection();
    // The selection is the current row's top-level item and its direct children; deeper levels are
    // not selected, and nothing is selected when the top item is invalid or is the total row.
    const QModelIndex top = m_model->indexOfKey(m_model->topLevelKey(m_tree->currentIndex()));
    if (top.isValid() && !m_plans.IsTotal(m_model->dataSetRow(top))) {
        const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        selection->select(top, flags);
        for (int r = 0; r < m_model->rowCount(top); ++r)
            selection->select(m_model->index(r, 0, top), flags);
    }
    m_placing = false;
}
