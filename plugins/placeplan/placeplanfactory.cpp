/*
 * Registers the placement plans' plug-in object under the type library's plug-in class id, with
 * plugin.json as its metadata.
 */
#include "placeplanplugin.h"

#include <velmplugin/velmclassfactory.h>
#include <velmtypelib/plugintypelibs.h>

class TPlacePlanFactory : public TVelmClassFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IVelmClassFactory_iid FILE "plugin.json")

public:
    TPlacePlanFactory()
        : TVelmClassFactory(PlacePlanTypeLib::CLSID_VelmPlugin, Of<TPlacePlanPlugin>())
    {}
};

#include "placeplanfactory.moc"
