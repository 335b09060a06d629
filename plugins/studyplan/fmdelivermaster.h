#pragma once

#include "delivermaster.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class TfrDeliveryStudents;

// "Мастер разнесения планов": page 1 the curriculum's lines to deliver (electives "Е" in red,
// practice "П" in green), page 2 the students selected in the register (those who already have
// the semester's plan grey and locked). "Готово" delivers (TDeliverMaster) and closes; an error
// is shown and the wizard stays on page 2 with nothing written. "Отмена" writes nothing.
class TfmDeliverMaster : public QDialog
{
    Q_OBJECT

public:
    explicit TfmDeliverMaster(IVelmApplication *application, QWidget *parent = nullptr);
    ~TfmDeliverMaster() override;

    // Prepares the wizard for the curriculum (LxError when it cannot be delivered).
    void Open(qint64 epTitleId);
    TDeliverMaster &Master() { return m_master; }
    QTableWidget *LinesGrid() const { return m_lines; }
    QTableWidget *StudentsGrid() const;
    QPushButton *NextButton() const { return m_next; }
    QPushButton *BackButton() const { return m_back; }
    QPushButton *FinishButton() const { return m_finish; }
    // Under the students: how many are checked, and how many already have the plan.
    QLabel *SummaryLabel() const;
    int Page() const;

    void next();
    void back();
    void finish();
    void reject() override;

    std::function<void(const QString &message)> ShowError;
    std::function<void(const QString &message)> ShowInformation;

private:
    void showLines();
    void updateButtons();

    TDeliverMaster m_master;
    QStackedWidget *m_pages = nullptr;
    QTableWidget *m_lines = nullptr;
    TfrDeliveryStudents *m_students = nullptr;
    QLabel *m_about = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_finish = nullptr;
    bool m_filling = false;
};
