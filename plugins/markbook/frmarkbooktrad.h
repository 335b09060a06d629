#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolBar;
class TMarkBookTrad;
class TMarksModel;
class TWindowActions;

// The traditional page of the record card: the tool bar with the page's commands, the plan
// combo, the marks grid, the practice and diploma panels and the status bar, over
// TMarkBookTrad.
class TfrMarkBook_Trad : public QWidget
{
    Q_OBJECT

public:
    TfrMarkBook_Trad(TMarkBookTrad &frame, TWindowActions &actions, QWidget *parent = nullptr);

    QComboBox *PlanCombo() const { return m_plan; }
    QTableView *Grid() const { return m_grid; }
    QGroupBox *PracticePanel() const { return m_practice; }
    QGroupBox *DiplomaPanel() const { return m_diploma; }
    QLabel *Status() const { return m_status; }
    TMarksModel *Model() const { return m_model; }

    // The plan list, the lines, the panels and the status bar are shown anew.
    void Refresh();

private:
    void fillPlans();
    void showPanels();
    void applyGridSettings();

    TMarkBookTrad &m_frame;
    TWindowActions &m_actions;
    TMarksModel *m_model = nullptr;
    QComboBox *m_plan = nullptr;
    QTableView *m_grid = nullptr;
    QGroupBox *m_practice = nullptr;
    QGroupBox *m_diploma = nullptr;
    QLineEdit *m_hours = nullptr;
    QLineEdit *m_weeks = nullptr;
    QLineEdit *m_post = nullptr;
    QLineEdit *m_theme = nullptr;
    QLabel *m_status = nullptr;
    bool m_filling = false;
    bool m_gridSet = false;
};
