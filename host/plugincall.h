#pragma once

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxsafecall.h>
#include <velmdm/requireright.h>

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
