/*
 * Program users page on the shared list page. It fills the list from TProgramUsers::Users with
 * full name and description columns, and offers four commands: properties, new user, delete and
 * making a user a server-database account. All dialogs and messages go through four replaceable
 * callbacks that the constructor sets to the real dialogs and message boxes. Properties, new and
 * delete refill the list after a change; makeServerUser only shows a message.
 */
#include "frprogramusers.h"

#include "fmpassword.h"
#include "fmuserprops.h"
#include "programusers.h"

#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmlib/velmutils.h>
#include <velmlib/windowactions.h>

TfrProgramUsers::TfrProgramUsers(QWidget *parent)
    : TfrUgList(parent)
{
    setColumns({LxTrC("account", "Имя"), LxTr("Полное имя"), LxTr("Описание")});
    EditUser = [this](int ugid) {
        TfmUserProps dialog(ugid, this);
        return dialog.exec() == QDialog::Accepted;
    };
    Confirm = [](const QString &question) { return MsgConfirmation(question); };
    AskPassword = [this](const QString &name, QString &password, QString &repeat) {
        return TfmPassword::Ask(this, name, password, repeat);
    };
    Inform = [](const QString &message) { MsgInformation(message); };
    m_defaultCommand = QStringLiteral("actProgramUsersProps");
    // True only when the current row maps to an item with a nonzero id. Only the properties
    // command uses it; delete and make-server-user pass the current item to TProgramUsers instead.
    const auto selected = [this] { return Current().id != 0; };
    Actions()->Add({
            {"actProgramUsersProps",
             LxTrNoop("Свойства"),
             {},
             [this] { properties(); },
             [selected] { return selected() && TProgramUsers::CanEdit(); },
             false,
             false},
            {"actProgramUsersNew",
             LxTrNoop("Новый пользователь"),
             QKeySequence(Qt::Key_Insert),
             [this] { newUser(); },
             [] { return TProgramUsers::CanAdd(); },
             false,
             false},
            {"actProgramUsersDelete",
             LxTrNoop("Удалить пользователя"),
             QKeySequence(Qt::Key_Delete),
             [this] { deleteUser(); },
             [this] { return TProgramUsers::CanDelete(Current()); },
             false,
             false},
            {"actProgramUsersMakeServerUser",
             LxTrNoop("Сделать пользователем сервера БД"),
             {},
             [this] { makeServerUser(); },
             [this] { return TProgramUsers::CanMakeServerUser(Current()); },
             false,
             false},
    });
    showCommands();
}

void TfrProgramUsers::ShowNode(const QDomElement &)
{
    Refresh();
}

void TfrProgramUsers::Refresh()
{
    fill(TProgramUsers::Users(), [](const TUgItem &row) {
        // fill puts the login name in the first column; this adds the full name and the
        // description after it.
        return QStringList{row.fio, row.description};
    });
}

void TfrProgramUsers::properties()
{
    const TUgItem user = Current();
    // With no selection, Current gives id 0, so neither the dialog nor Refresh runs.
    if (user.id && EditUser(user.id))
        Refresh();
}

void TfrProgramUsers::newUser()
{
    if (EditUser(0))
        Refresh();
}

void TfrProgramUsers::deleteUser()
{
    const TUgItem user = Current();
    if (!Confirm(LxTr("Вы действительно хотите удалить пользователя \"%1\"?").arg(user.name)))
        return;
    // In personal mode the second question is never asked and account is false. Declining the
    // second question still deletes the program user, just not the server account.
    const bool account = !DM->Personal() && Confirm(LxTr("Удалить пользователя сервера БД?"));
    TProgramUsers::DeleteUser(user, account);
    Refresh();
}

void TfrProgramUsers::makeServerUser()
{
    const TUgItem user = Current();
    QString password, repeat;
    // Cancelling stops before any change. The password and its repeat are passed on exactly as
    // typed, so MakeServerUser is the step that compares them.
    if (!AskPassword(user.name, password, repeat))
        return;
    TProgramUsers::MakeServerUser(user, password, repeat);
    // Reached only when MakeServerUser returns without throwing.
    Inform(LxTr("Пользователь \"%1\" был сделан пользователем сервера БД").arg(user.name));
}
