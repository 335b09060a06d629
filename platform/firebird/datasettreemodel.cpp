/*
 * Builds a tree over a DataSet's visible rows and serves it to Qt views. build fetches every row
 * and makes one node per row in m_nodes, where slot 0 is the root. It indexes the nodes by key
 * text and by data set row, then links each node to its parent. A model index carries its node's
 * slot as the internal id, and a node's parent field stores the parent's slot minus one. Data set
 * signals trigger rebuild inside a model reset. Checks are a set of key texts that clear() leaves
 * alone, so they survive rebuilds.
 */
#include "datasettreemodel.h"

#include "dataset.h"

#include <QSet>

namespace fb {

DataSetTreeModel::DataSetTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
    // Slot 0 is the root, and every invalid index resolves to it; clear() also keeps exactly this
    // one node, so m_nodes is never empty.
    m_nodes.push_back(Node{});
}

void DataSetTreeModel::setDataSet(DataSet *dataSet,
                                  const QString &keyField,
                                  const QString &parentField,
                                  const QString &childCountField)
{
    // Removes only the connections from the old data set to this model.
    if (m_dataSet)
        m_dataSet->disconnect(this);
    m_dataSet = dataSet;
    m_keyField = keyField;
    m_parentField = parentField;
    m_childCountField = childCountField;
    if (dataSet) {
        connect(dataSet, &DataSet::afterOpen, this, &DataSetTreeModel::rebuild);
        connect(dataSet, &DataSet::afterClose, this, &DataSetTreeModel::rebuild);
        connect(dataSet, &DataSet::viewReset, this, &DataSetTreeModel::rebuild);
        // Appended rows rebuild the tree only when the row map's size no longer matches the data
        // set's row count.
        connect(dataSet, &DataSet::rowsAppended, this, [this] {
            if (m_byRow.size() != size_t(m_dataSet->rowCount()))
                rebuild();
        });
        // Refreshes that row's cells from column 0 to the last; a row without a node gives an
        // invalid index and nothing is emitted.
        connect(dataSet, &DataSet::rowChanged, this, [this](int row) {
            const QModelIndex first = indexOfDataSetRow(row);
            if (first.isValid())
                emit dataChanged(first, first.siblingAtColumn(columnCount() - 1));
        });
    }
    rebuild();
}

void DataSetTreeModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    m_columns = columns;
    // Explicit columns stop build from replacing them with one column per field.
    m_defaultColumns = false;
    m_fieldOfColumn.clear();
    // With the data set closed, the field map stays empty and build fills it on the next open.
    if (m_dataSet && m_dataSet->isOpen())
        for (const Column &c : m_columns)
            m_fieldOfColumn.push_back(c.field.isEmpty() ? -1 : m_dataSet->fieldIndex(c.field));
    endResetModel();
}

void DataSetTreeModel::setCheckable(bool on)
{
    beginResetModel();
    m_checkable = on;
    endResetModel();
}

QString DataSetTreeModel::keyText(const QVariant &key)
{
    // Keys are compared as text, so 5 and "5" are one key; a null key maps to an empty string, as
    // an empty text key does.
    return key.isNull() ? QString() : key.toString();
}

bool DataSetTreeModel::isChecked(const QVariant &key) const
{
    return m_checked.contains(keyText(key));
}

void DataSetTreeModel::setChecked(const QVariant &key, bool checked)
{
    const QString text = keyText(key);
    // Emits nothing when the key is already in the wanted state.
    if (checked == m_checked.contains(text))
        return;
    checked ? (void)m_checked.insert(text) : (void)m_checked.remove(text);
    // A key without a node still changes the set; only the view notification is skipped.
    const QModelIndex index = indexOfKey(key);
    if (index.isValid())
        emit dataChanged(index, index, {Qt::CheckStateRole});
    emit checksChanged();
}

QVariantList DataSetTreeModel::checkedKeys() const
{
    QVariantList keys;
    // Walks only the top-level children in sibling order, so a checked key that is now nested or
    // absent stays in the set but is not returned.
    for (int child : m_nodes[0].children)
        if (m_checked.contains(keyText(m_nodes[child].key)))
            keys.append(m_nodes[child].key);
    return keys;
}

void DataSetTreeModel::clearChecks()
{
    if (m_checked.isEmpty())
        return;
    m_checked.clear();
    // Check boxes exist only in column 0 of top-level rows, so only that range is reported.
    if (!m_nodes[0].children.empty())
        emit dataChanged(
                index(0, 0), index(int(m_nodes[0].children.size()) - 1, 0), {Qt::CheckStateRole});
    emit checksChanged();
}

void DataSetTreeModel::rebuild()
{
    beginResetModel();
    build();
    endResetModel();
}

void DataSetTreeModel::clear()
{
    m_nodes.assign(1, Node{});
    m_byKey.clear();
    m_byRow.clear();
    m_fieldOfColumn.clear();
}

void DataSetTreeModel::build()
{
    clear();
    if (!m_dataSet || !m_dataSet->isOpen())
        return;
    // Every row is fetched so that a parent coming later in the result can still be found.
    m_dataSet->fetchAll();
    // Default columns are rebuilt from the current fields on every build, each titled with its
    // field name.
    if (m_defaultColumns) {
        m_columns.clear();
        for (int i = 0; i < m_dataSet->fieldCount(); ++i)
            m_columns.append({m_dataSet->fieldName(i), m_dataSet->fieldName(i)});
    }
    for (const Column &c : m_columns)
        m_fieldOfColumn.push_back(c.field.isEmpty() ? -1 : m_dataSet->fieldIndex(c.field));

    const int keyColumn = m_dataSet->fieldIndex(m_keyField);
    const int parentColumn = m_dataSet->fieldIndex(m_parentField);
    const int rows = m_dataSet->rowCount();
    // Nodes are pushed in row order, so data set row r lands in slot r + 1.
    m_byRow.assign(size_t(rows), -1);
    m_nodes.reserve(size_t(rows) + 1);
    for (int row = 0; row < rows; ++row) {
        Node node;
        node.row = row;
        node.key = m_dataSet->value(row, keyColumn);
        m_byRow[size_t(row)] = int(m_nodes.size());
        // A duplicate key replaces the earlier entry, so children attach to the last row that has
        // that key.
        m_byKey.insert(keyText(node.key), int(m_nodes.size()));
        m_nodes.push_back(node);
    }
    // Holds slots, not rows; 0 (the root) is the default for null, "0" or unknown parents.
    std::vector<int> parentOf(m_nodes.size(), 0);
    for (size_t n = 1; n < m_nodes.size(); ++n) {
        const QVariant parentKey = m_dataSet->value(m_nodes[n].row, parentColumn);
        if (!parentKey.isNull() && parentKey.toString() != QLatin1String("0"))
            parentOf[n] = m_byKey.value(keyText(parentKey), 0); // a missing parent: on top
    }
    // Parents that lead back to a row would hide the loop: the row where it is found first goes
    // on top, the rest of the loop hangs below it.
    for (size_t n = 1; n < m_nodes.size(); ++n) {
        // Walks up at most as many steps as there are nodes, and reaching n means n sits on a
        // loop. Example A→B, B→A: from A the walk reaches B, then A, so A goes on top; B then
        // reaches A, then the root, and stays under A. A row leading into a loop it is not part of
        // also ends non-zero and goes on top.
        int up = parentOf[n];
        for (size_t steps = 0; up != 0 && steps < m_nodes.size(); ++steps) {
            if (up == int(n))
                break;
            up = parentOf[size_t(up)];
        }
        if (up != 0)
            parentOf[n] = 0;
    }
    for (size_t n = 1; n < m_nodes.size(); ++n) {
        Node &parent = m_nodes[size_t(parentOf[n])];
        // Stores the parent slot minus one, so the root becomes -1 for top-level rows; readers add
        // one back.
        m_nodes[n].parent = parentOf[n] - 1;
        // The position among siblings is the row number the model reports for this node.
        m_nodes[n].position = int(parent.children.size());
        parent.children.push_back(int(n));
    }
}

int DataSetTreeModel::nodeOf(const QModelIndex &index) const
{
    // An invalid index means the root, slot 0.
    return index.isValid() ? int(index.internalId()) : 0;
}

int DataSetTreeModel::fieldColumn(int column) const
{
    // A column outside the map or without a field gives -1.
    return column >= 0 && size_t(column) < m_fieldOfColumn.size() ? m_fieldOfColumn[column] : -1;
}

QVariant DataSetTreeModel::key(const QModelIndex &index) const
{
    return index.isValid() ? m_nodes[size_t(nodeOf(index))].key : QVariant();
}

int DataSetTreeModel::dataSetRow(const QModelIndex &index) const
{
    return index.isValid() ? m_nodes[size_t(nodeOf(index))].row : -1;
}

QVariant DataSetTreeModel::value(const QModelIndex &index, const QString &field) const
{
    const int row = dataSetRow(index);
    if (row < 0 || !m_dataSet)
        return {};
    return m_dataSet->value(row, field);
}

QModelIndex DataSetTreeModel::indexOfKey(const QVariant &key, int column) const
{
    const auto it = m_byKey.constFind(keyText(key));
    if (it == m_byKey.cend())
        return {};
    // The index's row is the node's position among its siblings.
    return createIndex(m_nodes[size_t(*it)].position, column, quintptr(*it));
}

QModelIndex DataSetTreeModel::indexOfDataSetRow(int row, int column) const
{
    if (row < 0 || size_t(row) >= m_byRow.size())
        return {};
    const int node = m_byRow[size_t(row)];
    return createIndex(m_nodes[size_t(node)].position, column, quintptr(node));
}

QVariant DataSetTreeModel::topLevelKey(const QModelIndex &index) const
{
    int node = nodeOf(index);
    if (node == 0)
        return {};
    // Adding one turns the stored parent back into a slot; the climb ends because build broke
    // every loop.
    while (m_nodes[size_t(node)].parent >= 0)
        node = m_nodes[size_t(node)].parent + 1;
    return m_nodes[size_t(node)].key;
}

QModelIndex DataSetTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node &p = m_nodes[size_t(nodeOf(parent))];
    if (row < 0 || size_t(row) >= p.children.size() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column, quintptr(p.children[size_t(row)]));
}

QModelIndex DataSetTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    // A result of 0 means the node is top level, whose parent is the invalid index.
    const int parent = m_nodes[size_t(nodeOf(child))].parent + 1;
    if (parent == 0)
        return {};
    // Parents are always reported in column 0.
    return createIndex(m_nodes[size_t(parent)].position, 0, quintptr(parent));
}

int DataSetTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children.
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(m_nodes[size_t(nodeOf(parent))].children.size());
}

int DataSetTreeModel::columnCount(const QModelIndex &) const
{
    return int(m_columns.size());
}

bool DataSetTreeModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

int DataSetTreeModel::childCount(const QModelIndex &index) const
{
    // The data set's own count wins when the field is set and not null; otherwise the loaded
    // children are counted.
    if (!m_childCountField.isEmpty() && index.isValid()) {
        const QVariant count = value(index, m_childCountField);
        if (!count.isNull())
            return count.toInt();
    }
    return int(m_nodes[size_t(nodeOf(index))].children.size());
}

QVariant DataSetTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_dataSet || !m_dataSet->isOpen())
        return {};
    const Node &node = m_nodes[size_t(nodeOf(index))];
    if (role == Qt::CheckStateRole) {
        // Check state exists only in column 0 of top-level rows while checkable.
        if (!m_checkable || node.parent >= 0 || index.column() != 0)
            return {};
        return m_checked.contains(keyText(node.key)) ? Qt::Checked : Qt::Unchecked;
    }
    // The display function is asked before the field value, for every role except CheckStateRole.
    if (m_display) {
        const QVariant shown = m_display(*m_dataSet, node.row, index.column(), role);
        if (shown.isValid())
            return shown;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const int field = fieldColumn(index.column());
    return field >= 0 ? m_dataSet->value(node.row, field) : QVariant();
}

bool DataSetTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Accepts only check-state changes on checkable cells; any value other than Qt::Checked,
    // including partially checked, unchecks.
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable))
        return false;
    setChecked(key(index), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags DataSetTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_checkable && index.column() == 0 && m_nodes[size_t(nodeOf(index))].parent < 0)
        result |= Qt::ItemIsUserCheckable;
    return result;
}

QVariant DataSetTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < m_columns.size())
        return m_columns[section].title;
    return QAbstractItemModel::headerData(section, orientation, role);
}

} // namespace fb
