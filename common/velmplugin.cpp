/*
 * Implements the plug-in base in three parts: reference counting that logs each step and deletes
 * at zero, a library-wide application pointer, and Execute and BeforeApplClose wrappers. The
 * wrappers call the virtual hooks under SafeCall, so every failure leaves as LxError labelled with
 * the plug-in's name. application and liveObjects are file-level state shared by all objects of
 * the library.
 */
#include "velmplugin.h"

#include "callfailure.h"

#include <lxlib/lxlog.h>
#include <lxlib/lxsafecall.h>
#include <velmtypelib/ilxparams.h>

namespace {

IVelmApplication *application = nullptr;
// Counts objects constructed and not yet destroyed. The destructor clears application when it
// drops to 0.
int liveObjects = 0;

} // namespace

TVelmPlugin::TVelmPlugin(const QString &name)
    : m_name(name)
{
    ++liveObjects;
}

TVelmPlugin::~TVelmPlugin()
{
    // Other objects of the library may still work with the application.
    if (--liveObjects == 0)
        application = nullptr;
}

int TVelmPlugin::AddRef()
{
    ++m_refCount;
    Log(QStringLiteral("On %1 addref. RefCount = %2").arg(m_name).arg(m_refCount), elInfo);
    return m_refCount;
}

int TVelmPlugin::Release()
{
    const int count = --m_refCount;
    Log(QStringLiteral("On %1 release. RefCount = %2").arg(m_name).arg(count), elInfo);
    if (count == 0) {
        // The name is copied because m_name is gone after delete this. From there on, only the
        // locals name and count may be used.
        const QString name = m_name;
        Log(QStringLiteral("Start %1 destroying.").arg(name), elInfo);
        delete this;
        Log(QStringLiteral("End %1 destroying. RefCount=%2").arg(name).arg(count), elInfo);
    }
    return count;
}

void TVelmPlugin::Init(IVelmApplication *appl)
{
    application = appl;
}

IVelmApplication *TVelmPlugin::Application()
{
    return application;
}

QVariant TVelmPlugin::Execute(ILxParams *params)
{
    return SafeCall(
            [&] {
                if (params)
                    return DoExecute(params);
                // A null params is replaced by a fresh empty set, so DoExecute never receives
                // null.
                auto empty = CoLxParams::Create();
                return DoExecute(empty.get());
            },
            CallFailure(m_name));
}

bool TVelmPlugin::BeforeApplClose()
{
    return SafeCall([this] { return DoBeforeApplClose(); }, CallFailure(m_name));
}

IVelmApplication *TVelmPlugin::GlobalApplication()
{
    return application;
}

QString TVelmPlugin::Action(const ILxParams &params)
{
    return params.Value(QStringLiteral("Action")).toString();
}

QVariant TVelmPlugin::DoExecute(ILxParams *)
{
    return false;
}

bool TVelmPlugin::DoBeforeApplClose()
{
    return true;
}
