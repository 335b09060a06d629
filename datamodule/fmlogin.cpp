/*
 * Implements a modal login dialog with a user name field and a password field. Execute builds a
 * dialog, fills it in, runs it, and copies the entered values back only when OK is pressed. The
 * name is always shown in upper case. Each accepted name is stored in the current user's registry
 * under StorageKey, and the constructor reads it back for the next start.
 */
#include "fmlogin.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>
#include <lxlib/registry.h>

#include <QDialogButtonBox>
#include <QFont>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Value name, under StorageKey, of the last accepted user name.
const QString UserValueName = QStringLiteral("edUser.Text");

} // namespace

TfmLogin::TfmLogin(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("fmLogin"));
    setWindowTitle(LxTr("Вход в программу"));
    setModal(true);

    lbTitle = new QLabel(LxTr("Велмор"), this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setAlignment(Qt::AlignCenter);
    QFont titleFont = lbTitle->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setBold(true);
    lbTitle->setFont(titleFont);

    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edUser->setMaxLength(31);
    connect(edUser, &QLineEdit::textEdited, this, &TfmLogin::edUserTextEdited);

    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    auto *fields = new QFormLayout;
    auto *lbUser = new QLabel(LxTr("Пользователь"), this);
    lbUser->setBuddy(edUser);
    auto *lbPassword = new QLabel(LxTr("Пароль"), this);
    lbPassword->setBuddy(edPassword);
    fields->addRow(lbUser, edUser);
    fields->addRow(lbPassword, edPassword);

    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(LxTr("Отмена"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &TfmLogin::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfmLogin::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbTitle);
    layout->addLayout(fields);
    layout->addWidget(buttons);
    setMinimumWidth(300);

    TranslateComponent(this);
    // The stored name is filled in here so Execute can fall back on it when the caller gives no
    // user.
    edUser->setText(LastUserName());
}

// The name is upper-cased. Focus goes to the password when a name is present, otherwise to the
// name field.
void TfmLogin::SetCredentials(const QString &user, const QString &password)
{
    edUser->setText(user.toUpper());
    edPassword->setText(password);
    if (edUser->text().isEmpty())
        edUser->setFocus();
    else
        edPassword->setFocus();
}

QString TfmLogin::User() const
{
    return edUser->text();
}

QString TfmLogin::Password() const
{
    return edPassword->text();
}

bool TfmLogin::Execute(QString &user, QString &password)
{
    TfmLogin dialog;
    // With no user given, the stored name is passed back through SetCredentials so it gets the
    // same upper-casing and focus rule. For example, a stored "admin" shows as "ADMIN" with the
    // cursor in the password field.
    if (!user.isEmpty())
        dialog.SetCredentials(user, password);
    else
        dialog.SetCredentials(dialog.User(), password);
    // On cancel, the caller's user and password are left as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    user = dialog.User();
    password = dialog.Password();
    return true;
}

QString TfmLogin::StorageKey()
{
    // The same key is both read from and written to the CurrentUser root.
    return rgVelmKey() + QStringLiteral("\\TfmLogin");
}

QString TfmLogin::LastUserName()
{
    return GetRegValue(StorageKey(), UserValueName, RegRoot::CurrentUser);
}

void TfmLogin::accept()
{
    // The name is stored before the dialog closes, so only an accepted login updates it.
    StoreUserName();
    QDialog::accept();
}

// textEdited fires on typing only, not on setText, so the setText below does not call this again.
// The cursor is restored because setText moves it to the end. For example, typing "a" after "AD"
// gives "ADA" with the cursor kept at 3.
void TfmLogin::edUserTextEdited(const QString &text)
{
    const QString upper = text.toUpper();
    if (upper == text)
        return;
    const int cursor = edUser->cursorPosition();
    edUser->setText(upper);
    edUser->setCursorPosition(cursor);
}

void TfmLogin::StoreUserName()
{
    // The name is a convenience for the next start; a registry that cannot be written must
    // not stop the login.
    try {
        Registry registry(RegRoot::CurrentUser);
        // The key is created before the value is set, so the first store also works on a machine
        // without it.
        registry.CreateKey(StorageKey());
        registry.SetValue(StorageKey(), UserValueName, User());
    } catch (const LxError &e) {
        Log(QStringLiteral("TfmLogin: the user name is not stored: %1").arg(e.message()),
            elWarning);
    }
}
