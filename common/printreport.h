#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <utility>

class IVelmApplication;

using TReportInputs = QList<std::pair<QString, QVariant>>;

// Prints a report through the plug-in "Reports", as every caller does: connect the plug-in
// item, execute it with "ReportFile" = reportFile and the inputs as further entries, and
// disconnect it again, also after a failure. A failure raises LxError with the plug-in's
// message (the first one, should disconnecting fail too). application: the host's object;
// by default the one this library was given by Init.
void PrintReport(const QString &reportFile,
                 const TReportInputs &inputs,
                 IVelmApplication *application = nullptr);
