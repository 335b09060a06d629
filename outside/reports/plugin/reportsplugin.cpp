/*
 * Builds one report per execution. The report file is resolved against the options directory's
 * reports folder. The shared connection must be open, and every parameter is passed on as a report
 * input. The engine then runs with a callback that yields the host's current selection. The result
 * is either written as a PDF, when the platform has no display, or shown in the modal preview.
 */
#include "reportsplugin.h"

#include "fmreportpreview.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmlib/velmutils.h>
#include <velmreports/xrpengine.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmapplication.h>
#include <velmtypelib/ivelmdata.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

TReportsPlugin::TReportsPlugin()
    : TVelmPlugin(QStringLiteral("Reports"))
{}

QVariant TReportsPlugin::DoExecute(ILxParams *params)
{
    const QString reportsDir
            = GetFullFileName(QStringLiteral("OptionsPath"), QStringLiteral("reports"));
    const QString file = TXrpEngine::ReportPath(
            reportsDir, params->Value(QStringLiteral("ReportFile")).toString());
    if (!DM || !DM->DB() || !DM->DB()->isConnected())
        throw LxError(LxTr("Нет соединения с базой данных"));
    TXrpGiven inputs;
    // Every parameter becomes an input, "ReportFile" included.
    for (int i = 0; i < params->Count(); ++i)
        inputs.append({params->Name(i), params->ValueAt(i)});
    IVelmApplication *application = Application();
    // Passed to the engine rather than evaluated here. It gives the selected STUDENTID values
    // joined by commas, or an empty string when there is no application or its data is empty.
    auto selection = [application]() -> QString {
        if (!application || !application->Data() || application->Data()->IsEmpty())
            return {};
        return application->Data()->GetSelectedList(QStringLiteral("STUDENTID"),
                                                    QStringLiteral(","));
    };
    const std::unique_ptr<TXrpDocument> document
            = TXrpEngine::Run(file, inputs, *DM->DB(), selection);
    const QString platform = QGuiApplication::platformName();
    // These platforms cannot show the dialog.
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        const QString folder = application ? application->TempDir() : QDir::tempPath();
        // Named after the report file, so "Списки групп.xrp" is written as "Списки групп.pdf" in
        // the host's temporary folder, or the system's without a host.
        const QString pdf = QDir(folder).filePath(QFileInfo(file).completeBaseName()
                                                  + QStringLiteral(".pdf"));
        document->WritePdf(pdf);
        Log(QStringLiteral("Report written to %1").arg(pdf), elInfo);
        return true;
    }
    // document outlives the preview, which holds only a reference to it.
    TfmReportPreview preview(*document, QFileInfo(file).completeBaseName());
    preview.exec();
    return true;
}
