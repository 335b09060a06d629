/*
 * Qt plug-in entry point whose factory ties the type library's CLSID_VelmPlugin to
 * TB_StudyPlanPlugin. The moc include below generates its metadata.
 */
#include "bstudyplanplugin.h"

#include <velmplugin/velmclassfactory.h>
#include <velmtypelib/plugintypelibs.h>

class TB_StudyPlanFactory : public TVelmClassFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IVelmClassFactory_iid FILE "plugin.json")

public:
    TB_StudyPlanFactory()
        : TVelmClassFactory(B_StudyPlanTypeLib::CLSID_VelmPlugin, Of<TB_StudyPlanPlugin>())
    {}
};

#include "b_studyplanfactory.moc"
