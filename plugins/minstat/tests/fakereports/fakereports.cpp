// "Reports" for the statistics' tests: Execute logs its parameter set at elInfo as
// "FakeReports: Name=Value; Name=Value" and returns true.

#include <velmplugin/testing/recordingplugin.h>
#include <velmplugin/velmclassfactory.h>

class TFakeReports : public TRecordingPlugin
{
public:
    TFakeReports()
        : TRecordingPlugin(QStringLiteral("Reports"))
    {}
};

class TFakeReportsFactory : public TVelmClassFactory
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID IVelmClassFactory_iid FILE "plugin.json")

public:
    TFakeReportsFactory()
        : TVelmClassFactory(
                QUuid::fromString(QStringLiteral("{6C1F0E52-8B7A-4D0B-9C53-2F4E8A1D7B90}")),
                Of<TFakeReports>())
    {}
};

#include "fakereports.moc"
