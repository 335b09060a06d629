#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QStackedWidget;
class QTreeView;
class TMarkBook_B;
class TWindowActions;

namespace fb {
class DataSetTreeModel;
} // namespace fb

// The credit page of the record card: the tool bar with the page's commands, the semester
// box and the results tree (disciplines, their modules, earlier attempts), over TMarkBook_B.
class TfrMarkBook_B : public QWidget
{
    Q_OBJECT

public:
    explicit TfrMarkBook_B(TMarkBook_B &frame, QWidget *parent = nullptr);

    QComboBox *SemesterBox() const { return m_semester; }
    QTreeView *Tree() const { return m_tree; }
    TWindowActions &Actions() const { return *m_actions; }

    // The semesters, the results and the commands are shown anew.
    void Refresh();

    // "Свернуть оптимально": disciplines open, modules closed.
    void CollapseSingle();

private:
    void createActions();
    void fillSemesters();
    void showResults();

    TMarkBook_B &m_frame;
    TWindowActions *m_actions = nullptr;
    fb::DataSetTreeModel *m_model = nullptr;
    QComboBox *m_semester = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTreeView *m_tree = nullptr;
    QLabel *m_empty = nullptr;
    bool m_filling = false;
};
