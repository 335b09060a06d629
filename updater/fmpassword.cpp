/*
 * Builds a login dialog with a user field kept in upper case and a masked password field. The user
 * name is upper-cased when the dialog is built, after each edit and again in User(). showEvent
 * puts the focus on the password when a user name is already there, and on the user field
 * otherwise.
 */
#include "fmpassword.h"

#include "updatertr.h"

#include <lxlib/lxnls.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfmPassword::TfmPassword(const QString &user, const QString &password, QWidget *parent)
    : QDialog(parent)
    , m_user(new QLineEdit(user.toUpper(), this))
    , m_password(new QLineEdit(password, this))
{
    setObjectName(QStringLiteral("TfmPassword"));
    setWindowTitle(UpdTr("Ввод пароля"));
    m_password->setEchoMode(QLineEdit::Password);
    // textEdited fires only on user input, so setText here does not fire it again; the cursor
    // position is saved and restored because setText moves the cursor to the end.
    connect(m_user, &QLineEdit::textEdited, this, [this](const QString &text) {
        const int position = m_user->cursorPosition();
        m_user->setText(text.toUpper());
        m_user->setCursorPosition(position);
    });
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Login"), m_user);
    form->addRow(UpdTr("Пароль"), m_password);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(UpdTr("ОК"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(UpdTr("Отмена"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

QString TfmPassword::User() const
{
    return m_user->text().toUpper();
}

QString TfmPassword::Password() const
{
    return m_password->text();
}

void TfmPassword::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_user->text().isEmpty())
        m_user->setFocus();
    else
        m_password->setFocus();
}
