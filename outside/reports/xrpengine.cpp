/*
 * Runs a report from its file to a laid-out document, and turns a report name into a path inside
 * the reports folder. Run keeps a fixed order. It loads and binds inputs first, then calls
 * Prepare, which checks every named field without running a query. Only then does the layout read
 * the data, so a faulty report fails before any rows are fetched.
 */
#include "xrpengine.h"

#include "xrpdata.h"
#include "xrplayout.h"
#include "xrpreport.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QDir>
#include <QFileInfo>

std::unique_ptr<TXrpDocument> TXrpEngine::Run(const QString &fileName,
                                              const TXrpGiven &inputs,
                                              fb::Database &db,
                                              const std::function<QString()> &selection)
{
    const TXrpReport report = TXrpReport::Load(fileName);
    const TXrpValues values = TXrpInputs::Bind(report, inputs, selection);
    TXrpData data(report, values, db);
    data.Prepare();
    return TXrpLayout(report, data).Build();
}

QString TXrpEngine::ReportPath(const QString &reportsDir, const QString &reportFile)
{
    const QString name = reportFile.trimmed();
    if (name.isEmpty())
        throw LxError(LxTr("Не задан файл отчёта (ReportFile)"));
    // A name is bare when it has no slash or backslash and is not "." or "..". "sales.xrp" and
    // "Sales.XRP" pass, while "../sales.xrp" and "sales.txt" are refused.
    const bool bare = !name.contains(u'/') && !name.contains(u'\\') && name != QLatin1String(".")
                      && name != QLatin1String("..");
    if (!bare || !name.endsWith(QLatin1String(".xrp"), Qt::CaseInsensitive))
        throw LxError(
                LxTr("Файл отчёта \"%1\": ожидается имя файла .xrp из папки отчётов").arg(name));
    return QDir(reportsDir).filePath(name);
}
