#pragma once

#include "planinfo.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QSpinBox;

// "Параметры учебного плана": the header of a new or an existing curriculum (TPlanInfo).
// OK writes it and closes; a refused value is shown and the dialog stays. Cancel and Escape
// roll the dialog's transaction back.
class TfmPlanInfo : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPlanInfo(QWidget *parent = nullptr,
                         const TPlanTables &tables = TPlanTables::Traditional());
    ~TfmPlanInfo() override;

    void OpenNew(const TStudyPlans::Filter &filter);
    void OpenEdit(qint64 epTitleId);
    TPlanInfo &Info() { return m_info; }
    // The key written by OK.
    QVariant PlanId() const { return m_info.PlanId(); }

    QComboBox *YearBox() const { return m_year; }
    QComboBox *SemesterBox() const { return m_semester; }
    QComboBox *SpecialityBox() const { return m_speciality; }
    QSpinBox *StreamEdit() const { return m_stream; }
    QLineEdit *AboutEdit() const { return m_about; }
    // Null for a kind of curricula without a mark scale.
    QComboBox *MarkSystemBox() const { return m_markSystem; }

    void accept() override;
    void reject() override;

    std::function<void(const QString &message)> ShowError;

private:
    void showValues();

    TPlanInfo m_info;
    QComboBox *m_year = nullptr;
    QComboBox *m_semester = nullptr;
    QComboBox *m_speciality = nullptr;
    QSpinBox *m_stream = nullptr;
    QLineEdit *m_about = nullptr;
    QComboBox *m_markSystem = nullptr;
};
