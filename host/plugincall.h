#pragma once

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxsafecall.h>
#include <velmdm/tdm.h>

#include <QString>

// The message SafeCall gives a call into a plug-in's code that threw something other than an
// exception; it names the plug-in. The host calls plug-ins through SafeCall, so a plug-in's
// fault reaches it as LxError and never unwinds it further.
inline auto PluginFailure(const QString &pluginName)
{
    return [pluginName] {
        return LxTr("Модуль %1 завершил вызов неизвестной ошибкой").arg(pluginName);
    };
}

// A command runs only for a user who holds its right, whatever enabled the way to it (a menu
// item, a shortcut, another plug-in).
inline void RequireRight(const QString &actionName)
{
    if (!actionName.isEmpty() && DM && !DM->HasRight(actionName))
        throw LxError(LxTr("Недостаточно прав для выполнения действия \"%1\"").arg(actionName));
}
