/*
 * Implements the test plug-in. Execute dispatches on the Action entry to echo, fail, log or set
 * per-object state, and BeforeApplClose reads that state together with a registry value.
 */
#include "testplugin.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/registry.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmapplication.h>

#include <stdexcept>

TTestPlugin::TTestPlugin()
    : TVelmPlugin(QStringLiteral("VelmTest"))
{}

QVariant TTestPlugin::DoExecute(ILxParams *params)
{
    const QString action = Action(*params);
    const QVariant value = params->Value(QStringLiteral("Value"));
    if (action == QLatin1String("Echo"))
        return value.isValid() ? value : QVariant(true);
    if (action == QLatin1String("Fail")) {
        const QString message = params->Value(QStringLiteral("Message")).toString();
        throw LxError(message.isEmpty() ? QStringLiteral("VelmTest failed") : message);
    }
    if (action == QLatin1String("Throw"))
        throw std::runtime_error("VelmTest threw");
    if (action == QLatin1String("Log")) {
        if (!Application())
            throw LxError(QStringLiteral("VelmTest has no application"));
        Application()->Log(params->Value(QStringLiteral("Message")).toString(), elInfo);
        return true;
    }
    if (action == QLatin1String("Tag")) {
        m_tag = value.toString();
        return true;
    }
    if (action == QLatin1String("RefuseClose")) {
        // RefuseClose with no Value sets the flag; with a Value, its boolean decides.
        m_refuseClose = !value.isValid() || value.toBool();
        return true;
    }
    return false;
}

bool TTestPlugin::DoBeforeApplClose()
{
    Log(QStringLiteral("VelmTest BeforeApplClose %1").arg(m_tag), elInfo);
    const QString key = rgPluginsKey() + QStringLiteral("\\VelmTest.VelmPlugin");
    // Closing is allowed only when neither the object's flag nor a registry value of "1" refuses
    // it. The tag is logged in either case.
    return !m_refuseClose && Registry().Value(key, QStringLiteral("RefuseClose")) != "1";
}
