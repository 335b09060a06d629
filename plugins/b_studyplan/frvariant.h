#pragma once

#include <QWidget>

class QMenu;
class QTreeView;

namespace fb {
class DataSet;
class DataSetTreeModel;
} // namespace fb

// The variant tree: the rows of SP_GET_VARIANTS (variants with their modules) under
// "Вариант/модуль", "Т/С", "Кредиты", "Всего" and the kinds of hours. Variant rows are grey and
// titles wrap. The tree is rebuilt and fully expanded whenever the data set opens, and the
// view's current row is the data set's; focusing any row selects its whole variant.
class TfrVariant : public QWidget
{
    Q_OBJECT

public:
    explicit TfrVariant(QWidget *parent = nullptr);
    ~TfrVariant() override;

    // Shows the data set (kept by the caller) with the pop-up menu's actions.
    void Attach(fb::DataSet *variants);
    QTreeView *Tree() const { return m_tree; }
    fb::DataSetTreeModel *Model() const { return m_model; }

signals:
    void CurrentChanged();
    void Activated();

private:
    void rebuilt();
    void selectVariant();

    fb::DataSet *m_variants = nullptr;
    fb::DataSetTreeModel *m_model = nullptr;
    QTreeView *m_tree = nullptr;
    bool m_placing = false;
};
