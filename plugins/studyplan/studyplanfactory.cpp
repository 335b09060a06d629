/*
 * Exposes TStudyPlanPlugin to the host as a Qt plug-in under the type library's plug-in class id,
 * with its metadata read from plugin.json.
 */
#include "studyplanplugin.h"

#include <velmplugin/velmclassfactory.h>
#include <velmtypelib/plugintypelibs.h>

class TStudyPlanFactory : public TVelmClassFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IVelmClassFactory_iid FILE "plugin.json")

public:
    TStudyPlanFactory()
        : TVelmClassFactory(StudyPlanTypeLib::CLSID_VelmPlugin, Of<TStudyPlanPlugin>())
    {}
};

#include "studyplanfactory.moc"
