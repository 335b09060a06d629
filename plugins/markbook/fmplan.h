#pragma once

#include <QDialog>

class QComboBox;
class QSpinBox;
class TPlan;

// "Параметры плана": the semester, the academic year and the mark scale of a plan being added
// or edited. OK writes the plan (TPlan::Accept); a refusal is shown and the dialog stays open
// with what was typed.
class TfmPlan : public QDialog
{
    Q_OBJECT

public:
    TfmPlan(TPlan &plan, QWidget *parent = nullptr);

    // Shows the dialog modally; true when the plan was written.
    static bool Execute(TPlan &plan, QWidget *parent);

    QSpinBox *Semester() const { return m_semester; }
    QComboBox *EduYear() const { return m_year; }
    QComboBox *MarkSystem() const { return m_system; }

    void accept() override;
    void reject() override;

    // Shows a refusal; tests replace it.
    std::function<void(const QString &message)> ShowError;

private:
    TPlan &m_plan;
    QSpinBox *m_semester = nullptr;
    QComboBox *m_year = nullptr;
    QComboBox *m_system = nullptr;
};
