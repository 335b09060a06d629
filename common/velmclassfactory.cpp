/*
 * Runs the stored creator under SafeCall, so whatever it throws arrives as LxError. A null result
 * is rejected with an error naming the class id. The new object is returned holding the caller's
 * single reference.
 */
#include "velmclassfactory.h"

#include "callfailure.h"
#include "velmplugin.h"

#include <lxlib/lxsafecall.h>

TVelmClassFactory::TVelmClassFactory(const QUuid &classId, Creator create)
    : m_classId(classId)
    , m_create(std::move(create))
{}

IVelmUnknown *TVelmClassFactory::CreateInstance()
{
    TVelmPlugin *plugin
            = SafeCall(m_create, CallFailure(QStringLiteral("Creating a plug-in object")));
    if (!plugin)
        throw LxError(QStringLiteral("The class %1 created no object")
                              .arg(m_classId.toString(QUuid::WithBraces).toUpper()));
    plugin->AddRef();
    return plugin;
}
