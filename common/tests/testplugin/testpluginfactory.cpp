/*
 * Exports the plug-in loader entry that creates TTestPlugin under its class id, with the metadata
 * from plugin.json.
 */
#include "testplugin.h"

#include <velmplugin/velmclassfactory.h>

class TTestPluginFactory : public TVelmClassFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IVelmClassFactory_iid FILE "plugin.json")

public:
    TTestPluginFactory()
        : TVelmClassFactory(
                QUuid::fromString(QStringLiteral("{6A885A9B-6FAA-49FF-8CC1-79D67B055C65}")),
                Of<TTestPlugin>())
    {}
};

#include "testpluginfactory.moc"
