/*
 * Backs the user dialog with one window transaction that every read and write here shares. Open or
 * New picks the user, the membership and access lists are read and changed directly in that
 * transaction, and LoadRights optionally fills the rights tree. Save validates the fields and
 * writes the SEC_USERSGROUPS row inside a savepoint. It then adds or changes the server account
 * and commits, deleting a just-added server account again if the commit fails. Nothing is
 * committed before Save, so joined groups and assigned access are kept or lost together with the
 * user row.
 */
#include "userprops.h"

#include "optionsutils.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/windowtransaction.h>
#include <velmdm/tdm.h>
#include <velmfb/charset.h>
#include <velmfb/savepoint.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/securityservice.h>
#include <velmfb/transaction.h>
#include <velmplugin/velmplugin.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmapplication.h>

using namespace Qt::StringLiterals;

namespace {

// Maps columns 0 to 3 to id, name, rtype and description; name and type are trimmed, and fio stays
// empty.
TUgList readList(fb::Transaction &tran, const QString &sql, int ugid)
{
    TUgList list;
    fb::Query query(tran, sql);
    query.setParam("UGID", ugid);
    query.execute();
    while (query.next())
        list << TUgItem{query.value(0).toInt(),
                        query.value(1).toString().trimmed(),
                        query.value(2).toString().trimmed(),
                        query.value(3).toString(),
                        {}};
    return list;
}

} // namespace

TUserProps::TUserProps()
    : m_tran(WindowTransaction())
{}

// The transaction rolls back what was not committed when it goes.
TUserProps::~TUserProps() = default;

void TUserProps::Open(int ugid)
{
    // Open and New start the transaction, since the list and membership calls below run their
    // queries without starting it.
    m_tran->ensureStarted();
    fb::Query query(*m_tran,
                    u"select UGID, UGNAME, DESCRIPTION, FIO, RIGHTS, OPTIONS from SEC_USERSGROUPS "
                    "where UGID = ?UGID and RTYPE = 'U'"_s);
    query.setParam("UGID", ugid);
    query.execute();
    // RTYPE = 'U' makes a group's UGID count as not found too.
    if (!query.next())
        throw LxError(LxTr("Пользователь с кодом %1 не найден").arg(ugid));
    m_new = false;
    m_ugid = ugid;
    Name = query.value(1).toString().trimmed();
    Description = query.value(2).toString();
    Fio = query.value(3).toString();
    m_storedRights = query.value(4).toString();
    Options = query.value(5).toByteArray();
    // The password fields start empty, so saving an unchanged dialog leaves the stored password
    // alone.
    Password.clear();
    Repeat.clear();
}

void TUserProps::New()
{
    m_tran->ensureStarted();
    m_new = true;
    // The UGID is drawn from the generator at once, so membership and access rows can refer to it
    // before the user row exists; a rollback does not give a generator value back.
    m_ugid = fb::Query::scalar(*m_tran,
                               u"select GEN_ID(GEN_SEC_USERSGROUPS_ID, 1) from RDB$DATABASE"_s)
                     .toInt();
    Name.clear();
    Description.clear();
    Fio.clear();
    m_storedRights.clear();
    Options.clear();
}

void TUserProps::LoadRights()
{
    m_rights.LoadDefinition();
    m_rights.Load(m_storedRights, true);
    // From now on, Save writes the tree's collected text instead of the stored RIGHTS.
    m_rightsLoaded = true;
}

void TUserProps::LoadRights(const QDomDocument &definition)
{
    m_rights.SetDefinition(definition);
    m_rights.Load(m_storedRights, true);
    m_rightsLoaded = true;
}

TUgList TUserProps::Groups(bool member) const
{
    // %1 becomes empty or "not", which selects the groups with or without a SEC_USERSTOGROUPS row
    // for this user.
    return readList(*m_tran,
                    u"select G.UGID, G.UGNAME, G.RTYPE, G.DESCRIPTION from SEC_USERSGROUPS G "
                    "where G.RTYPE = 'G' and %1 exists (select 1 from SEC_USERSTOGROUPS T "
                    "where T.USERID = ?UGID and T.GROUPID = G.UGID) order by G.UGNAME"_s.arg(
                            member ? QString() : u"not"_s),
                    m_ugid);
}

void TUserProps::Join(int groupId)
{
    // The row is written in the dialog's transaction and becomes permanent only with Save's
    // commit.
    fb::Query::run(*m_tran,
                   u"insert into SEC_USERSTOGROUPS (USERID, GROUPID) values (?USERID, ?GROUPID)"_s,
                   {{u"USERID"_s, m_ugid}, {u"GROUPID"_s, groupId}});
}

void TUserProps::Leave(int groupId)
{
    fb::Query::run(*m_tran,
                   u"delete from SEC_USERSTOGROUPS where USERID = ?USERID and GROUPID = ?GROUPID"_s,
                   {{u"USERID"_s, m_ugid}, {u"GROUPID"_s, groupId}});
}

TUgList TUserProps::Access(bool assigned) const
{
    // A.UGID <> ?UGID leaves the user himself out of both lists.
    return readList(*m_tran,
                    u"select A.UGID, A.UGNAME, A.RTYPE, A.DESCRIPTION from SEC_USERSGROUPS A "
                    "where A.UGID <> ?UGID and %1 exists (select 1 from SEC_USERSACCESS S "
                    "where S.USERID = ?UGID and S.UGID = A.UGID) order by A.RTYPE, A.UGNAME"_s.arg(
                            assigned ? QString() : u"not"_s),
                    m_ugid);
}

void TUserProps::Assign(int ugid)
{
    fb::Query::run(*m_tran,
                   u"insert into SEC_USERSACCESS (USERID, UGID) values (?USERID, ?UGID)"_s,
                   {{u"USERID"_s, m_ugid}, {u"UGID"_s, ugid}});
}

void TUserProps::Unassign(int ugid)
{
    fb::Query::run(*m_tran,
                   u"delete from SEC_USERSACCESS where USERID = ?USERID and UGID = ?UGID"_s,
                   {{u"USERID"_s, m_ugid}, {u"UGID"_s, ugid}});
}

void TUserProps::Save()
{
    // These checks raise before the transaction is touched.
    RequireRight(u"RightsEdit"_s);
    // Only a new user's name is checked; the update for an existing user never writes UGNAME.
    const QString name = m_new ? CheckedUserName(Name) : Name;
    if (m_new && Password.isEmpty())
        throw LxError(LxTr("Необходимо ввести пароль"));
    if (Password != Repeat)
        throw LxError(LxTr("Пароли не совпадают"));
    // The size counts UTF-16 units, so 71 in either field fails.
    if (Fio.size() > 70 || Description.size() > 70)
        throw LxError(LxTr("Полное имя и описание не длиннее 70 символов"));

    std::unique_ptr<fb::SecurityService> accounts = ServerAccounts();
    // Rights that were never loaded are written back exactly as read.
    const QString rights = m_rightsLoaded ? m_rights.Collect() : m_storedRights;
    // Empty rights or options are written as NULL.
    QVariantHash params{{u"UGID"_s, m_ugid},
                        {u"UGNAME"_s, name},
                        {u"FIO"_s, Fio},
                        {u"DESCRIPTION"_s, Description},
                        {u"RIGHTS"_s, rights.isEmpty() ? QVariant() : QVariant(rights)},
                        {u"OPTIONS"_s, Options.isEmpty() ? QVariant() : QVariant(Options)}};
    // A server checks the password itself: the row keeps none there.
    const bool storePassword = !Password.isEmpty() && !accounts;
    // With server accounts the password goes only to the server; otherwise it is stored in PASSWD
    // as its bytes in the database charset, Base64-encoded.
    if (storePassword)
        params.insert(u"PASSWD"_s,
                      QString::fromLatin1(DM->DB()->charset().encode(Password).toBase64()));

    m_tran->ensureStarted();
    if (m_new)
        RequireNewName(*m_tran, name);
    bool accountAdded = false;
    {
        // Inside this savepoint sit the row, grants, journal and server account steps of this
        // Save, apart from the joins and assignments made earlier in the transaction.
        fb::Savepoint savePoint(*m_tran, QStringLiteral("USER_OK"));
        if (m_new) {
            fb::Query::run(
                    *m_tran,
                    u"insert into SEC_USERSGROUPS (UGID, UGNAME, RTYPE, DESCRIPTION, FIO, "
                    "PASSWD, RIGHTS, OPTIONS) values (?UGID, ?UGNAME, 'U', ?DESCRIPTION, "
                    "?FIO, %1, ?RIGHTS, ?OPTIONS)"_s.arg(storePassword ? u"?PASSWD"_s : u"null"_s),
                    params);
            // Each new user is granted both roles, under the name as QuotedName quotes it.
            for (const char *role : {"VELMOR_OPERATOR", "VELMOR_REPLICATOR"})
                fb::Query::run(*m_tran,
                               u"grant %1 to %2"_s.arg(QLatin1String(role), QuotedName(name)));
            JournalAdministration(*m_tran, LxTr("Новый пользователь %1").arg(name), u"+"_s);
        } else {
            QString sql = u"update SEC_USERSGROUPS set DESCRIPTION = ?DESCRIPTION, FIO = ?FIO, "
                          "RIGHTS = ?RIGHTS"_s;
            if (storePassword)
                sql += u", PASSWD = ?PASSWD"_s;
            // OPTIONS is written only when the settings page replaced it; otherwise the parameter
            // is dropped so the statement and its parameters match.
            if (OptionsEdited)
                sql += u", OPTIONS = ?OPTIONS"_s;
            sql += u" where UGID = ?UGID"_s;
            if (!OptionsEdited)
                params.remove(u"OPTIONS"_s);
            // The update has no UGNAME parameter, so it is removed from the set.
            params.remove(u"UGNAME"_s);
            fb::Query::run(*m_tran, sql, params);
            JournalAdministration(*m_tran, LxTr("Изменение пользователя %1").arg(name), u"*"_s);
        }
        // A failing addUser does not stop the save: it is logged and passed to Warn, and the
        // program user is still created.
        if (accounts && m_new) {
            try {
                accounts->addUser(name, Password);
                accountAdded = true;
            } catch (const std::exception &e) {
                const QString message = LxTr("Пользователь сервера БД \"%1\" не создан: %2")
                                                .arg(name, ErrorMessage(e));
                Log(message, elAppException);
                if (Warn)
                    Warn(message);
            }
        } else if (accounts && !Password.isEmpty()) {
            // An existing user's server password changes only when one was entered; a failure here
            // raises before the savepoint is released.
            accounts->modifyUser(name, Password);
        }
        // Reached only when every step above succeeded.
        savePoint.release();
    }
    // The server account already exists when the commit runs, so a failed commit deletes it again;
    // a failed delete is only logged, and the commit's exception is rethrown.
    try {
        m_tran->commit();
    } catch (...) {
        if (m_tran->isActive())
            m_tran->rollback();
        if (accountAdded) {
            try {
                accounts->deleteUser(name);
            } catch (const std::exception &e) {
                Log(u"The account %1 of a user not saved stays: %2"_s.arg(name, ErrorMessage(e)),
                    elError);
            }
        }
        throw;
    }
    // The fields change only after a successful commit, so a failed Save can be retried as it was;
    // a saved user is no longer new.
    Name = name;
    m_new = false;
    m_storedRights = rights;
    // Later server requests of this run go with the new password of one's own account.
    if (!Password.isEmpty() && name.compare(DM->UserName(), Qt::CaseInsensitive) == 0)
        DM->DB()->params().password = Password;
    Password.clear();
    Repeat.clear();
    // The running program takes its own user's new options at once.
    if (OptionsEdited && name == DM->UserName())
        if (IVelmApplication *application = TVelmPlugin::GlobalApplication())
            if (ILxParams *options = application->UserOptions())
                options->LoadFromBytes(Options);
    OptionsEdited = false;
    // Runs after every successful save, once the new rights are committed.
    DM->UpdateRights();
}
