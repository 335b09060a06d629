/*
 * Registers the Qt plug-in factory that makes TOrdersPlugin objects under the orders type
 * library's plug-in class id, with plugin.json as metadata.
 */
#include "ordersplugin.h"

#include <velmplugin/velmclassfactory.h>
#include <velmtypelib/plugintypelibs.h>

class TOrdersFactory : public TVelmClassFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IVelmClassFactory_iid FILE "plugin.json")

public:
    TOrdersFactory()
        : TVelmClassFactory(OrdersTypeLib::CLSID_VelmPlugin, Of<TOrdersPlugin>())
    {}
};

#include "ordersfactory.moc"
