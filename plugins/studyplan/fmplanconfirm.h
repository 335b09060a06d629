#pragma once

#include "planconfirm.h"

#include <QDialog>

#include <functional>

class QDateEdit;
class QLineEdit;

// "Утверждение учебного плана": the number and date of the order that confirms the current
// curriculum (TPlanConfirm). OK writes them when something was typed and closes; a refused
// value is shown and the dialog stays. Cancel rolls back.
class TfmPlanConfirm : public QDialog
{
    Q_OBJECT

public:
    explicit TfmPlanConfirm(QWidget *parent = nullptr,
                            const TPlanTables &tables = TPlanTables::Traditional());
    ~TfmPlanConfirm() override;

    void Open(qint64 epTitleId);
    TPlanConfirm &Confirm() { return m_confirm; }
    QLineEdit *OrderNumEdit() const { return m_orderNum; }
    QDateEdit *OrderDateEdit() const { return m_orderDate; }

    void accept() override;
    void reject() override;

    std::function<void(const QString &message)> ShowError;

private:
    TPlanConfirm m_confirm;
    QLineEdit *m_orderNum = nullptr;
    QDateEdit *m_orderDate = nullptr;
    bool m_dateTyped = false;
};
