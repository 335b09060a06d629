#include "printreport.h"

#include "velmplugin.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmapplication.h>
#include <velmtypelib/ivelmpluginitem.h>
#include <velmtypelib/ivelmplugins.h>

void PrintReport(const QString &reportFile,
                 const TReportInputs &inputs,
                 IVelmApplication *application)
{
    if (!application)
        application = TVelmPlugin::GlobalApplication();
    if (!application || !application->Plugins())
        throw LxError(LxTr("Модуль отчётов недоступен"));
    IVelmPluginItem *item = application->Plugins()->Item(QStringLiteral("Reports"));
    item->SetConnect(true);
    try {
        const std::unique_ptr<ILxParams> params = CoLxParams::Create();
        params->SetValue(QStringLiteral("ReportFile"), reportFile);
        for (const auto &[name, value] : inputs)
            params->SetValue(name, value);
        item->Execute(params.get());
    } catch (...) {
        try {
            item->SetConnect(false);
        } catch (const std::exception &error) {
            Log(QStringLiteral("Reports: disconnect after a failure: %1").arg(ErrorMessage(error)),
                elError);
        }
        throw;
    }
    item->SetConnect(false);
}
