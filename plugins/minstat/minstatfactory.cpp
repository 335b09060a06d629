/*
 * Exports the plug-in's class factory, which registers TMinStatPlugin under the plug-in's class
 * ID, with metadata from plugin.json.
 */
#include "minstatplugin.h"

#include <velmplugin/velmclassfactory.h>
#include <velmtypelib/plugintypelibs.h>

class TMinStatFactory : public TVelmClassFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IVelmClassFactory_iid FILE "plugin.json")

public:
    TMinStatFactory()
        : TVelmClassFactory(MinStatTypeLib::CLSID_VelmPlugin, Of<TMinStatPlugin>())
    {}
};

#include "minstatfactory.moc"
