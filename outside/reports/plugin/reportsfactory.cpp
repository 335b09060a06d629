/*
 * Makes TReportsPlugin loadable as a Qt plugin by pairing its ClassId with a creator of that
 * class.
 */
#include "reportsplugin.h"

#include <velmplugin/velmclassfactory.h>

class TReportsFactory : public TVelmClassFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IVelmClassFactory_iid FILE "plugin.json")

public:
    TReportsFactory()
        : TVelmClassFactory(TReportsPlugin::ClassId, Of<TReportsPlugin>())
    {}
};

#include "reportsfactory.moc"
