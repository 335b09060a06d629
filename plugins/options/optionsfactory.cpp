/*
 * Exposes TOptionsPlugin to the plug-in loader: the factory registers the plug-in class under the
 * options type library's class ID, with metadata from plugin.json.
 */
#include "optionsplugin.h"

#include <velmplugin/velmclassfactory.h>
#include <velmtypelib/plugintypelibs.h>

class TOptionsFactory : public TVelmClassFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IVelmClassFactory_iid FILE "plugin.json")

public:
    TOptionsFactory()
        : TVelmClassFactory(OptionsTypeLib::CLSID_VelmPlugin, Of<TOptionsPlugin>())
    {}
};

#include "optionsfactory.moc"
