/*
 * Exposes a tree of TPropsNode rows as a two-column Qt item model whose indexes point straight at
 * the nodes. SetNodes takes ownership of the top rows and records every node's parent and row,
 * which index, parent and IndexOf rely on. data supplies captions, display texts and the section,
 * required and history styling. flags keeps only field rows' value cells selectable and editable.
 * ValuesChanged tells views that every value cell changed after the editors read the record again.
 */
#include "propsmodel.h"

#include "basefield.h"

#include <lxlib/lxnls.h>

#include <QColor>
#include <QFont>

namespace {

// Writes each node's parent pointer and its position among its siblings, depth first; the model
// has no other way to find a node's row or parent.
void number(std::vector<std::unique_ptr<TPropsNode>> &nodes, TPropsNode *parent)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i]->parent = parent;
        nodes[i]->row = int(i);
        number(nodes[i]->children, nodes[i].get());
    }
}

// Descends into sections only: a field row is taken as it is, and rows below a field row are never
// collected.
void collectFields(const std::vector<std::unique_ptr<TPropsNode>> &nodes,
                   std::vector<TPropsNode *> &fields)
{
    for (const auto &node : nodes) {
        if (node->section)
            collectFields(node->children, fields);
        else
            fields.push_back(node.get());
    }
}

} // namespace

TPropsNode::TPropsNode() = default;
TPropsNode::~TPropsNode() = default;

TPropsModel::TPropsModel(QObject *parent)
    : QAbstractItemModel(parent)
{}

TPropsModel::~TPropsModel() = default;

void TPropsModel::SetNodes(std::vector<std::unique_ptr<TPropsNode>> top)
{
    beginResetModel();
    m_top = std::move(top);
    // Numbering happens inside the reset, so views never see nodes with a stale parent or row.
    number(m_top, nullptr);
    endResetModel();
}

void TPropsModel::Clear()
{
    SetNodes({});
}

TPropsNode *TPropsModel::Node(const QModelIndex &index) const
{
    // The internal pointer is the node itself, as stored by index and IndexOf.
    return index.isValid() ? static_cast<TPropsNode *>(index.internalPointer()) : nullptr;
}

QModelIndex TPropsModel::IndexOf(const TPropsNode *node, int column) const
{
    // A null node maps to the invalid root index, which parent relies on for top rows.
    return node ? createIndex(node->row, column, const_cast<TPropsNode *>(node)) : QModelIndex();
}

std::vector<TPropsNode *> TPropsModel::Fields() const
{
    std::vector<TPropsNode *> fields;
    collectFields(m_top, fields);
    return fields;
}

void TPropsModel::ValuesChanged()
{
    for (TPropsNode *node : Fields()) {
        const QModelIndex cell = IndexOf(node, ValueColumn);
        emit dataChanged(cell, cell);
    }
}

const std::vector<std::unique_ptr<TPropsNode>> &
TPropsModel::childrenOf(const QModelIndex &parent) const
{
    // An invalid parent stands for the root, whose children are the top rows.
    return parent.isValid() ? Node(parent)->children : m_top;
}

QModelIndex TPropsModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only column 0 indexes have children, which matches rowCount.
    if (column < 0 || column > ValueColumn || (parent.isValid() && parent.column() != 0))
        return {};
    const auto &nodes = childrenOf(parent);
    if (row < 0 || size_t(row) >= nodes.size())
        return {};
    return createIndex(row, column, nodes[size_t(row)].get());
}

QModelIndex TPropsModel::parent(const QModelIndex &child) const
{
    const TPropsNode *node = Node(child);
    return node ? IndexOf(node->parent, 0) : QModelIndex();
}

int TPropsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(childrenOf(parent).size());
}

int TPropsModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant TPropsModel::data(const QModelIndex &index, int role) const
{
    const TPropsNode *node = Node(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (index.column() == CaptionColumn)
            return node->label;
        return node->editor ? node->editor->GetDisplayText() : QVariant();
    case Qt::FontRole:
        // Section and required captions come back bold; value cells get no font of their own.
        if (index.column() == CaptionColumn && (node->section || node->required)) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::ForegroundRole:
        if (node->section)
            return QColor(Qt::white);
        if (index.column() == CaptionColumn && node->history)
            return QColor(Qt::blue);
        return QColor(Qt::black);
    case Qt::BackgroundRole:
        return node->section ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white);
    default:
        return {};
    }
}

Qt::ItemFlags TPropsModel::flags(const QModelIndex &index) const
{
    const TPropsNode *node = Node(index);
    if (!node)
        return Qt::NoItemFlags;
    // Caption cells and sections can't be selected or edited; the tree also moves the current
    // index off them.
    if (node->section || index.column() == CaptionColumn)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant TPropsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == CaptionColumn ? LxTr("Поле") : LxTr("Значение");
}
