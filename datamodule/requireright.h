#pragma once

#include "tdm.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QString>

// A command runs only for a user who holds its right, whatever enabled the way to it (a menu
// item, a shortcut, another plug-in): raises LxError when DM denies the action.
inline void RequireRight(const QString &actionName)
{
    if (!actionName.isEmpty() && DM && !DM->HasRight(actionName))
        throw LxError(LxTr("Недостаточно прав для выполнения действия \"%1\"").arg(actionName));
}
