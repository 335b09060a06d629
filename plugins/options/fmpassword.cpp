/*
 * Asks for the initial password of a database server user, entered twice in masked fields. Ask
 * runs the dialog modally and hands back both texts.
 */
#include "fmpassword.h"

#include <lxlib/lxnls.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfmPassword::TfmPassword(const QString &userName, QWidget *parent)
    : QDialog(parent)
    , m_password(new QLineEdit(this))
    , m_repeat(new QLineEdit(this))
{
    setWindowTitle(LxTr("Пароль пользователя сервера БД"));
    auto *layout = new QFormLayout(this);
    layout->addRow(new QLabel(LxTr("Начальный пароль пользователя \"%1\":").arg(userName), this));
    m_password->setEchoMode(QLineEdit::Password);
    m_repeat->setEchoMode(QLineEdit::Password);
    layout->addRow(LxTr("Пароль:"), m_password);
    layout->addRow(LxTr("Подтверждение:"), m_repeat);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(LxTr("Отмена"));
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString TfmPassword::Password() const
{
    return m_password->text();
}

QString TfmPassword::Repeat() const
{
    return m_repeat->text();
}

bool TfmPassword::Ask(QWidget *parent, const QString &userName, QString &password, QString &repeat)
{
    TfmPassword dialog(userName, parent);
    // On cancel, password and repeat are left untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Both texts are returned exactly as typed. Nothing here compares them, so the caller must
    // check that they match.
    password = dialog.Password();
    repeat = dialog.Repeat();
    return true;
}
