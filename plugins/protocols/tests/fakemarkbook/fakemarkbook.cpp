// "MarkBook" for the protocols' tests: Execute logs its parameter set at elInfo as
// "FakeMarkBook: Name=Value; Name=Value" and returns true.

#include <velmplugin/testing/recordingplugin.h>
#include <velmplugin/velmclassfactory.h>

class TFakeMarkBook : public TRecordingPlugin
{
public:
    TFakeMarkBook()
        : TRecordingPlugin(QStringLiteral("MarkBook"))
    {}
};

class TFakeMarkBookFactory : public TVelmClassFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IVelmClassFactory_iid FILE "plugin.json")

public:
    TFakeMarkBookFactory()
        : TVelmClassFactory(
                QUuid::fromString(QStringLiteral("{3B8E5F21-6A4C-4C2E-9D17-5A0B7E2C41F3}")),
                Of<TFakeMarkBook>())
    {}
};

#include "fakemarkbook.moc"
