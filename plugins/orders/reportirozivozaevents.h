#pragma once

#include <velmplugin/velmoreventsbasesink.h>

#include <QString>

#include <functional>

// The sink of the template engine's events (IRoZivozaEvents); each event goes to its handler,
// when set, with the sink as sender and the arguments in the order the engine gives them.
class TReportIRoZivozaEvents : public TVelmorEventsBaseSink
{
public:
    TReportIRoZivozaEvents();

    std::function<void(TReportIRoZivozaEvents *sender, int position, int max, bool &cancel)>
            OnProgress;
    std::function<void(TReportIRoZivozaEvents *sender, int value)> OnBeginTemplate;
    std::function<void(TReportIRoZivozaEvents *sender, int value)> OnEndTemplate;
    std::function<void(TReportIRoZivozaEvents *sender, const QString &, const QString &)> OnMessage;
    std::function<void(TReportIRoZivozaEvents *sender, int value)> OnStage;

    QString ClassName() const override { return QStringLiteral("TReportIRoZivozaEvents"); }

protected:
    HRESULT DoInvoke(int dispid, const QVariantList &args, QVariant *result) override;
};
