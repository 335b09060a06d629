/*
 * Exports the dossier plugin to the host: Qt plugin metadata read from plugin.json, and a class
 * factory that makes TDossierPlugin under the type library's plugin class id.
 */
#include "dossierplugin.h"

#include <velmplugin/velmclassfactory.h>
#include <velmtypelib/plugintypelibs.h>

class TDossierFactory : public TVelmClassFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IVelmClassFactory_iid FILE "plugin.json")

public:
    TDossierFactory()
        : TVelmClassFactory(DossierTypeLib::CLSID_VelmPlugin, Of<TDossierPlugin>())
    {}
};

#include "dossierfactory.moc"
