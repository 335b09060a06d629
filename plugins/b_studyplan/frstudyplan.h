#pragma once

#include <QWidget>

class QLabel;
class QStackedWidget;
class QToolBar;
class QTreeView;
class TBStudyPlans;

namespace fb {
class DataSetTreeModel;
} // namespace fb

// The content of a credit curriculum under "Дисциплины": its variants with their modules and
// the total row, under "Дисциплина/модуль", "Кредиты", "Часы" and "Ауд."; "Н е т    д а н н ы х"
// when it has none. The total row is bold on yellow and never current; module rows are cream.
// Focusing any row selects its whole variant.
class TfrStudyPlan : public QWidget
{
    Q_OBJECT

public:
    TfrStudyPlan(TBStudyPlans &plans, QWidget *parent = nullptr);

    QTreeView *Tree() const { return m_tree; }
    QToolBar *ToolBar() const { return m_bar; }
    fb::DataSetTreeModel *Model() const { return m_model; }
    // The content row of the current node; -1 when none.
    int CurrentRow() const;
    // Makes the variant's row current.
    void GoToVariant(qint64 variantId);

signals:
    void CurrentChanged();
    void Activated();

private:
    void rebuilt();
    void selectVariant();

    TBStudyPlans &m_plans;
    fb::DataSetTreeModel *m_model = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTreeView *m_tree = nullptr;
    QToolBar *m_bar = nullptr;
    bool m_placing = false;
};
