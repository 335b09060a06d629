/*
 * Lists program users (RTYPE 'U') and runs the user commands that need no dialog. The Can* checks
 * build on one another. Editing needs RightsEdit; adding also needs the SYSDBA login; deleting
 * also excludes id 0 and the SYSDBA row; making a server account also excludes personal mode.
 * DeleteUser and MakeServerUser repeat their check, so a caller that skips the Can* test still
 * gets an LxError.
 */
#include "programusers.h"

#include "optionsutils.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/securityservice.h>
#include <velmfb/transaction.h>

using namespace Qt::StringLiterals;

namespace {

bool isSysdba(const QString &name)
{
    // Exact match after trimming: "sysdba" in lower case does not count.
    return name.trimmed() == QLatin1String("SYSDBA");
}

} // namespace

TUgList TProgramUsers::Users()
{
    TUgList list;
    fb::Transaction tran(*DM->DB());
    fb::Query query(tran,
                    u"select UGID, UGNAME, DESCRIPTION, FIO from SEC_USERSGROUPS "
                    "where RTYPE = 'U' order by UGNAME"_s);
    query.execute();
    while (query.next())
        list << TUgItem{query.value(0).toInt(),
                        query.value(1).toString().trimmed(),
                        u"U"_s,
                        query.value(2).toString(),
                        query.value(3).toString()};
    tran.commit();
    return list;
}

bool TProgramUsers::CanEdit()
{
    return DM->HasRight(u"RightsEdit"_s);
}

bool TProgramUsers::CanAdd()
{
    return isSysdba(DM->UserName()) && CanEdit();
}

bool TProgramUsers::CanDelete(const TUgItem &user)
{
    return CanAdd() && user.id != 0 && !isSysdba(user.name);
}

bool TProgramUsers::CanMakeServerUser(const TUgItem &user)
{
    return CanDelete(user) && !DM->Personal();
}

void TProgramUsers::DeleteUser(const TUgItem &user, bool deleteAccount)
{
    if (!CanDelete(user))
        throw LxError(LxTr("Удалять пользователей может только SYSDBA с правом \"%1\"")
                              .arg(u"RightsEdit"_s));
    // The service is fetched before the transaction opens; in personal mode ServerAccounts gives
    // null, so only the row is deleted.
    std::unique_ptr<fb::SecurityService> accounts = deleteAccount ? ServerAccounts() : nullptr;
    fb::Transaction tran(*DM->DB());
    tran.start();
    fb::Query::run(tran,
                   u"delete from SEC_USERSGROUPS where UGID = ?UGID and RTYPE = 'U'"_s,
                   {{u"UGID"_s, user.id}});
    JournalAdministration(tran, LxTr("Удаление пользователя %1").arg(user.name), u"-"_s);
    // The server call comes after the row delete and journal but before the commit, so the row
    // change is committed only when the call returned.
    if (accounts)
        accounts->deleteUser(user.name);
    tran.commit();
}

void TProgramUsers::MakeServerUser(const TUgItem &user,
                                   const QString &password,
                                   const QString &repeat)
{
    if (!CanMakeServerUser(user))
        throw LxError(LxTr("Создавать пользователей сервера БД может только SYSDBA с правом \"%1\"")
                              .arg(u"RightsEdit"_s));
    if (password.isEmpty())
        throw LxError(LxTr("Необходимо ввести пароль"));
    if (password != repeat)
        throw LxError(LxTr("Пароли не совпадают"));
    // CanMakeServerUser has already excluded personal mode, so ServerAccounts is not null here;
    // the account gets the checked upper-case name.
    ServerAccounts()->addUser(CheckedUserName(user.name), password);
}
