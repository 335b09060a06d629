/*
 * Forwards to the Reports plug-in, with ReportFile as the first entry followed by the caller's
 * inputs.
 */
#include "printreport.h"

void PrintReport(const QString &reportFile,
                 const TReportInputs &inputs,
                 IVelmApplication *application)
{
    TPluginInputs entries{{QStringLiteral("ReportFile"), reportFile}};
    entries += inputs;
    CallPlugin(QStringLiteral("Reports"), entries, application);
}
