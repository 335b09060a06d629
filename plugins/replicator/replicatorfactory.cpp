/*
 * Exposes the replicator plug-in to the host: the factory, found through its plug-in metadata,
 * creates TReplicatorPlugin objects under the plug-in's class id.
 */
#include "replicatorplugin.h"

#include <velmplugin/velmclassfactory.h>
#include <velmtypelib/plugintypelibs.h>

class TReplicatorFactory : public TVelmClassFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IVelmClassFactory_iid FILE "plugin.json")

public:
    TReplicatorFactory()
        : TVelmClassFactory(ReplicatorTypeLib::CLSID_VelmPlugin, Of<TReplicatorPlugin>())
    {}
};

#include "replicatorfactory.moc"
