/*
 * Plug-in factory that hands the host TProtocolsPlugin objects under the protocols type library's
 * plug-in class id.
 */
#include "protocolsplugin.h"

#include <velmplugin/velmclassfactory.h>
#include <velmtypelib/plugintypelibs.h>

class TProtocolsFactory : public TVelmClassFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IVelmClassFactory_iid FILE "plugin.json")

public:
    TProtocolsFactory()
        : TVelmClassFactory(ProtocolsTypeLib::CLSID_VelmPlugin, Of<TProtocolsPlugin>())
    {}
};

#include "protocolsfactory.moc"
