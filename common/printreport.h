#pragma once

#include "callplugin.h"

using TReportInputs = TPluginInputs;

// Prints a report through the plug-in "Reports" (CallPlugin): "ReportFile" = reportFile and
// the inputs as further entries. A failure raises LxError with the plug-in's message.
// application: the host's object; by default the one this library was given by Init.
void PrintReport(const QString &reportFile,
                 const TReportInputs &inputs,
                 IVelmApplication *application = nullptr);
