#pragma once

#include <QDialog>

class QLineEdit;

// The password dialog of the connection: "Login" (upper case) and "Пароль" (masked). The focus is
// on the password when a user name is filled in.
class TfmPassword : public QDialog
{
    Q_OBJECT

public:
    TfmPassword(const QString &user, const QString &password, QWidget *parent = nullptr);

    QString User() const;
    QString Password() const;
    QLineEdit *UserEdit() const { return m_user; }
    QLineEdit *PasswordEdit() const { return m_password; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLineEdit *m_user;
    QLineEdit *m_password;
};
