// "Protocols" for the record card's tests: Execute logs its parameter set at elInfo as
// "FakeProtocols: Name=Value; Name=Value" and returns true.

#include <velmplugin/testing/recordingplugin.h>
#include <velmplugin/velmclassfactory.h>

class TFakeProtocols : public TRecordingPlugin
{
public:
    TFakeProtocols()
        : TRecordingPlugin(QStringLiteral("Protocols"))
    {}
};

class TFakeProtocolsFactory : public TVelmClassFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IVelmClassFactory_iid FILE "plugin.json")

public:
    TFakeProtocolsFactory()
        : TVelmClassFactory(
                QUuid::fromString(QStringLiteral("{3E8B1A57-42C9-4F0D-A6B2-9D71C05E4F18}")),
                Of<TFakeProtocols>())
    {}
};

#include "fakeprotocols.moc"
