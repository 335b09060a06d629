#pragma once

#include <velmplugin/velmplugin.h>

#include <QUuid>

// The report plug-in "Reports" (ProgID "Reports.VelmPlugin"). Every printed form of the
// system goes through it: a caller connects it, executes it with "ReportFile" (the name of an
// .xrp file in the options directory's reports/ folder) and the report's inputs as further
// entries, and disconnects it. Execute builds the report on the shared connection and shows
// it in a modal preview (print, PDF, XLSX, CSV); where no screen can show it (the offscreen
// platform of tests and servers) the PDF is written into the host's temporary directory
// instead, named after the report. A failure leaves Execute as LxError with its message.
class TReportsPlugin : public TVelmPlugin
{
public:
    // {CB82536B-6800-4E3A-A859-914C0167BC85}
    static constexpr QUuid ClassId{
            0xCB82536B, 0x6800, 0x4E3A, 0xA8, 0x59, 0x91, 0x4C, 0x01, 0x67, 0xBC, 0x85};

    TReportsPlugin();

protected:
    QVariant DoExecute(ILxParams *params) override;
};
