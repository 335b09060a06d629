/*
 * Registers the record card plug-in with the host by pairing the plug-in's class identifier with
 * TMarkBookPlugin.
 */
#include "markbookplugin.h"

#include <velmplugin/velmclassfactory.h>
#include <velmtypelib/plugintypelibs.h>

class TMarkBookFactory : public TVelmClassFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IVelmClassFactory_iid FILE "plugin.json")

public:
    TMarkBookFactory()
        : TVelmClassFactory(MarkBookTypeLib::CLSID_VelmPlugin, Of<TMarkBookPlugin>())
    {}
};

#include "markbookfactory.moc"
