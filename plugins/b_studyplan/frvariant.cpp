/*
 * Shows a variant data set as a tree of variants and their modules through a DataSetTreeModel
 * keyed by VARIANTID and PARENTVARIANTID. Attach hands the data set to the model, and each model
 * reset runs rebuilt, which expands the tree, sizes the columns, copies the data set's current row
 * into the view and then selects the whole variant. When the user moves the current row, the new
 * row is written back to the data set and its whole variant is selected. m_placing is raised
 * around every change the code makes itself, so the currentRowChanged handler ignores those
 * changes and does not write them back.
 */
#include "frvariant.h"

#include "variantselector.h"

#include <lxlib/lxnls.h>
#include <velmfb/dataset.h>
#include <velmfb/datasettreemodel.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// Any ITEMTYPE other than "M" counts as a variant, so a row with an empty or null type is also
// shown as a variant.
bool isVariant(const fb::DataSet &variants, int row)
{
    return variants.value(row, "ITEMTYPE").toString() != QLatin1String("M");
}

} // namespace

TfrVariant::TfrVariant(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frVariant"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("tlVariants"));
    m_tree->setWordWrap(true);
    m_tree->setUniformRowHeights(false);
    m_tree->setAlternatingRowColors(false);
    m_tree->setSelectionMode(QAbstractItemView::MultiSelection);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    layout->addWidget(m_tree);
    m_model = new fb::DataSetTreeModel(this);
    m_model->setDisplayFunction(
            [](const fb::DataSet &ds, int row, int column, int role) -> QVariant {
                // Only variant rows get the grey background; module rows return an invalid variant
                // and keep the view's default.
                if (role == Qt::BackgroundRole)
                    return isVariant(ds, row) ? QVariant(QColor(192, 192, 192)) : QVariant();
                // The tooltip is given only for column 1, on every row.
                if (role == Qt::ToolTipRole && column == 1)
                    return LxTr("Тип дисциплины/Относительное смещение семестра");
                if (role != Qt::DisplayRole)
                    return {};
                if (column == 0)
                    return TVariantSelector::Title(ds, row);
                if (column == 1)
                    return TVariantSelector::TypeOrDelta(ds, row);
                // Credits always show two decimals, for example 2.5 becomes "2.50"; a null value
                // converts to 0 and shows "0.00".
                if (column == 2)
                    return QString::number(ds.value(row, "CREDITS").toDouble(), 'f', 2);
                return {};
            });
    // The first three columns name no field, and their text comes from the display function above;
    // the others name data set fields.
    m_model->setColumns({{QString(), LxTr("Вариант/модуль")},
                         {QString(), LxTr("Т/С")},
                         {QString(), LxTr("Кредиты")},
                         {QStringLiteral("HOURS_ALL"), LxTr("Всего")},
                         {QStringLiteral("HOURS_AUD_LECT"), LxTr("Лекц.")},
                         {QStringLiteral("HOURS_AUD_PRACT"), LxTr("Ауд.Практ.")},
                         {QStringLiteral("HOURS_AUD_LAB"), LxTr("Лаб.")},
                         {QStringLiteral("HOURS_SELF"), LxTr("Сам.")},
                         {QStringLiteral("HOURS_AUD_SEMINAR"), LxTr("Семин.")},
                         {QStringLiteral("HOURS_PRACT"), LxTr("Практ.")}});
    m_tree->setModel(m_model);
    // Widths scale with the font: 48 average characters for the title and 8 for each other column,
    // until rebuilt resizes columns 1 and up to their contents.
    const int chars = fontMetrics().averageCharWidth();
    m_tree->setColumnWidth(0, 48 * chars);
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->setColumnWidth(column, 8 * chars);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrVariant::rebuilt);
    connect(m_tree->selectionModel(),
            &QItemSelectionModel::currentRowChanged,
            this,
            [this](const QModelIndex &current) {
                // Skips the changes made by rebuilt and selectVariant, and any change that comes
                // before Attach has set a data set.
                if (m_placing || !m_variants)
                    return;
                m_variants->setCurrentRow(m_model->dataSetRow(current));
                selectVariant();
                emit CurrentChanged();
            });
    connect(m_tree, &QTreeView::doubleClicked, this, &TfrVariant::Activated);
}

TfrVariant::~TfrVariant() = default;

// The caller keeps ownership of the data set; the pointer is kept for the current-row handler and
// for rebuilt.
void TfrVariant::Attach(fb::DataSet *variants)
{
    m_variants = variants;
    m_model->setDataSet(variants, "VARIANTID", "PARENTVARIANTID", "CHILDCOUNT");
}

void TfrVariant::rebuilt()
{
    // Without this flag, setCurrentIndex would fire the handler and write back to the data set the
    // row that was just read from it.
    m_placing = true;
    m_tree->expandAll();
    for (int column = 1; column < m_model->columnCount(); ++column)
        m_tree->resizeColumnToContents(column);
    // The current row is restored only when the data set is open and has a current row; otherwise
    // the view keeps whatever current index the reset left.
    if (m_variants && m_variants->isOpen() && m_variants->currentRow() >= 0)
        m_tree->setCurrentIndex(m_model->indexOfDataSetRow(m_variants->currentRow()));
    m_placing = false;
    // Runs with the flag lowered, so CurrentChanged is emitted once after each rebuild, even when
    // there is no current row.
    selectVariant();
    emit CurrentChanged();
}

void TfrVariant::selectVariant()
{
    const QModelIndex current = m_tree->currentIndex();
    QItemSelectionModel *selection = m_tree->selectionModel();
    m_placing = true;
    selection->clearSelection();
    // When the current index maps to no valid top-level row, the selection stays cleared.
    const QModelIndex top = m_model->indexOfKey(m_model->topLevelKey(current));
    if (top.isValid()) {
        const auto flags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
        selection->select(top, flags);
        // Only the direct children are added. For example, focusing module 102 selects variant 100
        // together with modules 101 and 102.
        for (int r = 0; r < m_model->rowCount(top); ++r)
            selection->select(m_model->index(r, 0, top), flags);
    }
    m_placing = false;
}
