#pragma once

#include <lxerror.h>
#include <lxnls.h>
#include <tdm.h>

#include <QString>

#include <exception>

// Runs a call into a plug-in's code so that whatever it throws reaches the host as LxError with
// a message: an LxError as it is, another std::exception with its text, anything else with a
// message naming the plug-in. A plug-in's fault never unwinds the host past this point.
template<typename Call>
void CallPlugin(const QString &pluginName, Call &&call)
{
    try {
        call();
    } catch (const LxError &) {
        throw;
    } catch (const std::exception &error) {
        throw LxError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        throw LxError(LxTr("Модуль %1 завершил вызов неизвестной ошибкой").arg(pluginName));
    }
}

// A command runs only for a user who holds its right, whatever enabled the way to it (a menu
// item, a shortcut, another plug-in).
inline void RequireRight(const QString &actionName)
{
    if (!actionName.isEmpty() && DM && !DM->HasRight(actionName))
        throw LxError(LxTr("Недостаточно прав для выполнения действия \"%1\"").arg(actionName));
}
