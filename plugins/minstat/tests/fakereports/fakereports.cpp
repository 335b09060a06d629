// "Reports" for the statistics' tests: Execute logs its parameter set at elInfo as
// "FakeReports: Name=Value; Name=Value" and returns true.

#include <lxlib/lxlog.h>
#include <velmplugin/velmclassfactory.h>
#include <velmplugin/velmplugin.h>
#include <velmtypelib/ilxparams.h>

#include <QStringList>

class TFakeReports : public TVelmPlugin
{
public:
    TFakeReports()
        : TVelmPlugin(QStringLiteral("Reports"))
    {}

protected:
    QVariant DoExecute(ILxParams *params) override
    {
        QStringList entries;
        for (int i = 0; i < params->Count(); ++i)
            entries << params->Name(i) + QLatin1Char('=') + params->ValueAt(i).toString();
        Log(QStringLiteral("FakeReports: ") + entries.join(QStringLiteral("; ")), elInfo);
        return true;
    }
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
