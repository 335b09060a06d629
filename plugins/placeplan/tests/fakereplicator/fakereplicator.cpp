// "Replicator" for the placement plans' tests: Execute logs its parameter set at elInfo as
// "FakeReplicator: Name=Value; Name=Value" and returns true.

#include <velmplugin/testing/recordingplugin.h>
#include <velmplugin/velmclassfactory.h>

class TFakeReplicator : public TRecordingPlugin
{
public:
    TFakeReplicator()
        : TRecordingPlugin(QStringLiteral("Replicator"))
    {}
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
