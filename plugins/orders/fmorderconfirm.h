#pragma once

#include "orderconfirmation.h"

#include <QDialog>

#include <functional>
#include <memory>

class IVelmApplication;
class QLineEdit;
class QPushButton;
class QTextEdit;

// "Утверждение приказа": the number and date of an unconfirmed order, the log of its
// confirmation and the buttons "Утвердить" (then "Применить") and "Отмена". While a run is in
// progress the buttons are disabled and the window does not close, since the log lets window
// events run between two statements of a script.
class TfmOrderConfirm : public QDialog
{
    Q_OBJECT

public:
    TfmOrderConfirm(IVelmApplication *application, int ncOrderId, QWidget *parent = nullptr);
    ~TfmOrderConfirm() override;

    // Shows the window modally; true when the user applied the confirmation.
    static bool Execute(IVelmApplication *application, int ncOrderId, QWidget *parent = nullptr);

    TOrderConfirmation &Confirmation() { return *m_confirmation; }
    // "Утвердить" or "Применить", whichever the state asks for.
    void Run();
    // Whether the window may close now; asks when a confirmation is pending.
    bool CanLeave();

    QLineEdit *edNumber = nullptr;
    QLineEdit *edDate = nullptr;
    QTextEdit *reLog = nullptr;
    QPushButton *btnConfirm = nullptr;
    QPushButton *btnCancel = nullptr;

    // The question before leaving a pending confirmation; tests replace it.
    std::function<bool(const QString &question)> Question;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void appendLog(const QString &text, int fontSize, int bgrColor);
    void updateButtons();
    void fillFromOrder();

    std::unique_ptr<TOrderConfirmation> m_confirmation;
    int m_ncOrderId;
};
