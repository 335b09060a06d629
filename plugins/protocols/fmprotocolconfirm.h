#pragma once

#include "protocolconfirm.h"

#include <QDialog>

#include <memory>

class QDateEdit;
class QLineEdit;

// "Утверждение протокола": the number "№ протокола" and the date "Дата утв. протокола" of one
// protocol (TProtocolConfirm). "ОК" writes and closes, a refusal keeps the dialog open with
// what was typed; "Отмена" closes. The position is kept in the settings.
class TfmProtocolConfirm : public QDialog
{
    Q_OBJECT
public:
    explicit TfmProtocolConfirm(const QVariant &protocolId, QWidget *parent = nullptr);
    ~TfmProtocolConfirm() override;

    TProtocolConfirm &Confirm() { return *m_confirm; }
    QLineEdit *NumberEdit() const { return m_number; }
    QDateEdit *DateEdit() const { return m_date; }
    // Shows a refusal (a test replaces it).
    std::function<void(const QString &message)> ShowError;

    void accept() override;
    void reject() override;

private:
    void saveGeometrySetting();

    std::unique_ptr<TProtocolConfirm> m_confirm;
    QLineEdit *m_number = nullptr;
    QDateEdit *m_date = nullptr;
};
