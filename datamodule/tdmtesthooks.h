#pragma once

// Only for tests: sets the state of the data module that a login would set, so that tests of
// the host and the plug-ins can play a user and his rights without a database of users.

#include "tdm.h"
#include "tdmrights.h"

#include <QString>
#include <QStringList>

class TDMTestHooks
{
public:
    static void SetUserName(TDM &dm, const QString &name) { dm.m_userName = name; }
    static void SetPersonal(TDM &dm, bool personal) { dm.m_personal = personal; }
    static void SetRightsLoaded(TDM &dm, bool loaded) { dm.m_rights->m_loaded = loaded; }
    static void SetAllRights(TDM &dm, const QStringList &names)
    {
        dm.m_rights->m_allRights = names;
    }
    static void SetAllowedRights(TDM &dm, const QStringList &names)
    {
        dm.m_rights->m_allowedRights = names;
    }
};
