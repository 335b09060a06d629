// "Replicator" for the placement plans' tests: Execute logs its parameter set at elInfo as
// "FakeReplicator: Name=Value; Name=Value" and returns true.

#include <lxlib/lxlog.h>
#include <velmplugin/velmclassfactory.h>
#include <velmplugin/velmplugin.h>
#include <velmtypelib/ilxparams.h>

#include <QStringList>

class TFakeReplicator : public TVelmPlugin
{
public:
    TFakeReplicator()
        : TVelmPlugin(QStringLiteral("Replicator"))
    {}

protected:
    QVariant DoExecute(ILxParams *params) override
    {
        QStringList entries;
        for (int i = 0; i < params->Count(); ++i)
            entries << params->Name(i) + QLatin1Char('=') + params->ValueAt(i).toString();
        Log(QStringLiteral("FakeReplicator: ") + entries.join(QStringLiteral("; ")), elInfo);
        return true;
    }
};

class TFakeReplicatorFactory : public TVelmClassFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IVelmClassFactory_iid FILE "plugin.json")

public:
    TFakeReplicatorFactory()
        : TVelmClassFactory(
                QUuid::fromString(QStringLiteral("{E47C0BA9-CAE3-4B3B-92C1-F441B50E90CD}")),
                Of<TFakeReplicator>())
    {}
};

#include "fakereplicator.moc"
