#pragma once

#include "xrpdocument.h"
#include "xrpinputs.h"

#include <QString>

#include <functional>
#include <memory>

namespace fb {
class Database;
}

// A report run from its file to its laid-out pages.
class TXrpEngine
{
public:
    // Loads the report (every fault of the file is reported before any query runs), binds the
    // inputs, prepares and checks the queries, reads the data in a read-only transaction of
    // its own on db and lays out the pages. selection gives the default of an id list whose
    // default is "selection". LxError with the message on any failure.
    static std::unique_ptr<TXrpDocument> Run(const QString &fileName,
                                             const TXrpGiven &inputs,
                                             fb::Database &db,
                                             const std::function<QString()> &selection = {});

    // The file of a report name inside the reports folder: a bare file name with the
    // extension ".xrp"; a name with a folder, "..", or another extension is refused, so no
    // report is read from outside the folder.
    static QString ReportPath(const QString &reportsDir, const QString &reportFile);
};
