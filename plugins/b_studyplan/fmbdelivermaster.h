#pragma once

#include "bdelivermaster.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeView;
class TfrDeliveryStudents;

// "Мастер разнесения планов" of the credit system over TBDeliverMaster: the parameters, the
// confirmed curricula, the variants with their modules (top-level check boxes, "Добавить
// дисциплину") and the students. "Готово" delivers and closes; an error is shown and the wizard
// stays on the students page with nothing written. "Отмена" writes nothing.
class TfmBDeliverMaster : public QDialog
{
    Q_OBJECT

public:
    TfmBDeliverMaster(IVelmApplication *application,
                      TVariantEntries *entries,
                      QWidget *parent = nullptr);
    ~TfmBDeliverMaster() override;

    // Prepares the wizard (studyPlanId 0: without a curriculum).
    void Prepare(qint64 studyPlanId);
    TBDeliverMaster &Master() { return m_master; }
    QPushButton *NextButton() const { return m_next; }
    QPushButton *BackButton() const { return m_back; }
    QPushButton *FinishButton() const { return m_finish; }
    QComboBox *YearBox() const { return m_year; }
    QComboBox *SemesterBox() const { return m_semester; }
    QRadioButton *ByPlanButton() const { return m_byPlan; }
    QListWidget *PlansList() const { return m_plans; }
    QTreeView *Tree() const { return m_tree; }
    TfrDeliveryStudents *StudentsPage() const { return m_students; }

    void next();
    void back();
    void finish();
    void reject() override;

    std::function<void(const QString &message)> ShowError;
    std::function<void(const QString &message)> ShowInformation;

private:
    void showPage();
    void updateButtons();
    void takeParams();
    void run(const std::function<void()> &work);
    void saveYear();

    TBDeliverMaster m_master;
    QLabel *m_about = nullptr;
    QStackedWidget *m_pages = nullptr;
    QRadioButton *m_byPlan = nullptr;
    QRadioButton *m_byUser = nullptr;
    QComboBox *m_year = nullptr;
    QComboBox *m_semester = nullptr;
    QListWidget *m_plans = nullptr;
    QTreeView *m_tree = nullptr;
    TfrDeliveryStudents *m_students = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_finish = nullptr;
    bool m_paramsEnabled = true;
};
