#pragma once

#include <QDialog>

class QLineEdit;

// Asks a new password typed twice.
class TfmPassword : public QDialog
{
    Q_OBJECT

public:
    TfmPassword(const QString &userName, QWidget *parent = nullptr);
    QString Password() const;
    QString Repeat() const;

    // Shows the dialog; false when cancelled.
    static bool Ask(QWidget *parent, const QString &userName, QString &password, QString &repeat);

private:
    QLineEdit *m_password;
    QLineEdit *m_repeat;
};
