/*
 * Loads, creates and saves one group row of SEC_USERSGROUPS with RTYPE 'G', in the transaction
 * that WindowTransaction supplies. Open or New sets the starting state, LoadRights builds the
 * rights model from the stored rights string, and Members reads the group's users. Save checks the
 * input, writes under a savepoint, commits, and only then updates the cached fields and has DM
 * update its rights. When LoadRights was never called, Save writes the stored rights string back
 * unchanged.
 */
#include "groupprops.h"

#include "optionsutils.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/windowtransaction.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/savepoint.h>
#include <velmfb/transaction.h>

using namespace Qt::StringLiterals;

TGroupProps::TGroupProps()
    : m_tran(WindowTransaction())
{}

// The transaction rolls back what was not committed when it goes.
TGroupProps::~TGroupProps() = default;

void TGroupProps::Open(int ugid)
{
    // Save commits the transaction, so each read first makes sure it has been started.
    m_tran->ensureStarted();
    fb::Query query(*m_tran,
                    u"select UGNAME, DESCRIPTION, RIGHTS from SEC_USERSGROUPS "
                    "where UGID = ?UGID and RTYPE = 'G'"_s);
    query.setParam("UGID", ugid);
    query.execute();
    if (!query.next())
        throw LxError(LxTr("Группа с кодом %1 не найдена").arg(ugid));
    m_new = false;
    m_ugid = ugid;
    // Only the name is trimmed; the description and the rights are kept as read.
    Name = query.value(0).toString().trimmed();
    Description = query.value(1).toString();
    m_storedRights = query.value(2).toString();
}

void TGroupProps::New()
{
    m_new = true;
    m_ugid = 0;
    Name.clear();
    Description.clear();
    m_storedRights.clear();
}

void TGroupProps::LoadRights()
{
    m_rights.LoadDefinition();
    m_rights.Load(m_storedRights, false);
    m_rightsLoaded = true;
}

void TGroupProps::LoadRights(const QDomDocument &definition)
{
    m_rights.SetDefinition(definition);
    m_rights.Load(m_storedRights, false);
    m_rightsLoaded = true;
}

// A new group has no id yet, so an empty list is returned without querying the database.
TUgList TGroupProps::Members() const
{
    TUgList list;
    if (m_new)
        return list;
    m_tran->ensureStarted();
    fb::Query query(*m_tran,
                    u"select U.UGID, U.UGNAME, U.FIO from SEC_USERSGROUPS U "
                    "join SEC_USERSTOGROUPS T on T.USERID = U.UGID "
                    "where T.GROUPID = ?UGID order by U.UGNAME"_s);
    query.setParam("UGID", m_ugid);
    query.execute();
    while (query.next())
        list << TUgItem{query.value(0).toInt(),
                        query.value(1).toString().trimmed(),
                        u"U"_s,
                        {},
                        query.value(2).toString()};
    return list;
}

void TGroupProps::Save()
{
    // The right is checked first, before any validation or database access.
    RequireRight(u"OptionsEdit"_s);
    const QString name = Name.trimmed();
    if (name.isEmpty())
        throw LxError(LxTr("Необходимо ввести название группы"));
    // The limits apply after trimming: "  Admins  " is saved as "Admins", and names must have 1 to
    // 31 characters. The description is not trimmed and may have at most 70 characters.
    if (name.size() > 31)
        throw LxError(LxTr("Название группы не длиннее 31 символа"));
    if (Description.size() > 70)
        throw LxError(LxTr("Описание не длиннее 70 символов"));
    const QString rights = m_rightsLoaded ? m_rights.Collect() : m_storedRights;
    const QVariantHash params{{u"UGID"_s, m_ugid},
                              {u"DESCRIPTION"_s, Description},
                              {u"RIGHTS"_s, rights.isEmpty() ? QVariant() : QVariant(rights)}};
    m_tran->ensureStarted();
    if (m_new)
        RequireNewName(*m_tran, name);
    {
        // The write and its journal entry run inside savepoint GROUP_OK, which is released only
        // after both succeed.
        fb::Savepoint savePoint(*m_tran, QStringLiteral("GROUP_OK"));
        if (m_new) {
            fb::Query insert(*m_tran,
                             u"insert into SEC_USERSGROUPS (UGNAME, RTYPE, DESCRIPTION, RIGHTS) "
                             "values (?UGNAME, 'G', ?DESCRIPTION, ?RIGHTS) returning UGID"_s);
            insert.setParam("UGNAME", name);
            insert.setParam("DESCRIPTION", Description);
            insert.setParam("RIGHTS", params.value(u"RIGHTS"_s));
            insert.execute();
            // The UGID returned by the insert is kept, so that a failed commit can reset it below.
            m_ugid = insert.value(0).toInt();
            JournalAdministration(*m_tran, LxTr("Новая группа %1").arg(name), u"+"_s);
        } else {
            fb::Query::run(*m_tran,
                           u"update SEC_USERSGROUPS set DESCRIPTION = ?DESCRIPTION, "
                           "RIGHTS = ?RIGHTS where UGID = ?UGID"_s,
                           params);
            JournalAdministration(*m_tran, LxTr("Изменение группы %1").arg(name), u"*"_s);
        }
        savePoint.release();
    }
    // If the commit fails, the transaction is rolled back when still active and a new group's id
    // is reset to 0. m_new stays true, so trying again inserts again.
    try {
        m_tran->commit();
    } catch (...) {
        if (m_tran->isActive())
            m_tran->rollback();
        if (m_new)
            m_ugid = 0;
        throw;
    }
    // The cached name, the new flag and the stored rights change only after a successful commit.
    Name = name;
    m_new = false;
    m_storedRights = rights;
    // Called only after a successful commit.
    DM->UpdateRights();
}
