/*
 * Reads and deletes the groups in SEC_USERSGROUPS (rows with RTYPE 'G'). List runs in a
 * transaction it commits itself. DeleteGroup checks the OptionsEdit right before it opens a
 * transaction, then deletes and journals inside it, and refreshes DM's rights only after the
 * commit.
 */
#include "groups.h"

#include "optionsutils.h"

#include <lxlib/lxnls.h>
#include <velmdm/requireright.h>
#include <velmdm/tdm.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

using namespace Qt::StringLiterals;

TUgList TGroups::List()
{
    TUgList list;
    fb::Transaction tran(*DM->DB());
    fb::Query query(tran,
                    u"select UGID, UGNAME, DESCRIPTION from SEC_USERSGROUPS "
                    "where RTYPE = 'G' order by UGNAME"_s);
    query.execute();
    // Names are trimmed here but descriptions are kept as read; a group's type is always "G" and
    // its FIO slot stays empty.
    while (query.next())
        list << TUgItem{query.value(0).toInt(),
                        query.value(1).toString().trimmed(),
                        u"G"_s,
                        query.value(2).toString(),
                        {}};
    tran.commit();
    return list;
}

bool TGroups::CanEdit()
{
    return DM->HasRight(u"OptionsEdit"_s);
}

void TGroups::DeleteGroup(const TUgItem &group)
{
    RequireRight(u"OptionsEdit"_s);
    fb::Transaction tran(*DM->DB());
    tran.start();
    fb::Query::run(tran,
                   u"delete from SEC_USERSGROUPS where UGID = ?UGID and RTYPE = 'G'"_s,
                   {{u"UGID"_s, group.id}});
    JournalAdministration(tran, LxTr("Удаление группы %1").arg(group.name), u"-"_s);
    tran.commit();
    // This comes after the commit, so a commit that raises leaves DM's rights as they were.
    DM->UpdateRights();
}
