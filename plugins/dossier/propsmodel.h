#pragma once

#include <QAbstractItemModel>
#include <QString>

#include <memory>
#include <vector>

class TBaseField;

// One row of the card's property tree: a section with its rows, or a field row with the
// editor that it owns.
struct TPropsNode
{
    TPropsNode();
    ~TPropsNode();

    bool section = false;
    QString label;
    QString id;   // sections: the key of the expanded state
    QString name; // fields: the field definition's name
    bool required = false;
    bool history = false; // the field has a dated history: its caption is blue
    int height = 16;      // as the layout gives it, before fitting to the font
    std::unique_ptr<TBaseField> editor;
    TPropsNode *parent = nullptr;
    int row = 0;
    std::vector<std::unique_ptr<TPropsNode>> children;
};

// The rows of the property tree in two columns, the caption and the value. Only a field row's
// value cell can be current; the delegate paints the cells from the rows' nodes.
class TPropsModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column { CaptionColumn = 0, ValueColumn = 1 };

    explicit TPropsModel(QObject *parent = nullptr);
    ~TPropsModel() override;

    // Replaces every row.
    void SetNodes(std::vector<std::unique_ptr<TPropsNode>> top);
    void Clear();
    const std::vector<std::unique_ptr<TPropsNode>> &Top() const { return m_top; }
    TPropsNode *Node(const QModelIndex &index) const;
    QModelIndex IndexOf(const TPropsNode *node, int column) const;
    // The field rows in tree order.
    std::vector<TPropsNode *> Fields() const;
    // The value cells changed (the editors read the record again).
    void ValuesChanged();

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant
    headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const std::vector<std::unique_ptr<TPropsNode>> &childrenOf(const QModelIndex &parent) const;

    std::vector<std::unique_ptr<TPropsNode>> m_top;
};
