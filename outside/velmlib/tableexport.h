#pragma once

#include "velmlib_global.h"

#include <lxlib/xmldatasource.h>

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace fb {
struct FieldInfo;
}

// The type of an exported column; every cell of the column is written as this type, whatever
// its text looks like (a group "3104" stays text, a text starting with "=" is no formula).
enum class TExportType { Text, Integer, Number, Date, DateTime, Boolean };

// The type of a database column.
VELMLIB_EXPORT TExportType ExportTypeOf(const fb::FieldInfo &field);
// The type of a value's variant type (for models without database columns).
VELMLIB_EXPORT TExportType ExportTypeOf(const QVariant &value);
// The type of a field of an XML data packet.
VELMLIB_EXPORT TExportType ExportTypeOf(TXMLFieldDef::Kind kind);

struct TExportColumn
{
    QString caption;
    TExportType type = TExportType::Text;
    double width = 0;  // in characters; 0 for the writer's default
    int decimals = -1; // digits after the point for Number; -1 as the value comes
};

enum class TExportFormat { Xlsx, Csv };

// A writer of tables to a file: one sheet per table. The file is written under a temporary
// name beside the target and renamed only by Commit; a writer destroyed without Commit (an
// error, a cancel) leaves no file and keeps an existing target unchanged. Errors raise LxError
// naming the file.
class VELMLIB_EXPORT TTableExport
{
public:
    virtual ~TTableExport();

    // A new writer for the format.
    static std::unique_ptr<TTableExport> Create(TExportFormat format, const QString &fileName);
    // The format of a file name's extension (".xlsx", ".csv"); Xlsx for anything else.
    static TExportFormat FormatOf(const QString &fileName);

    // Starts a sheet (its name cut to what the format allows) and writes its caption row.
    virtual void BeginSheet(const QString &name, const QList<TExportColumn> &columns) = 0;
    // One row of the current sheet; values in column order (null or missing: an empty cell).
    virtual void AddRow(const QVariantList &values) = 0;
    // Finishes the file and gives it its name.
    virtual void Commit() = 0;

    QString FileName() const { return m_fileName; }

protected:
    explicit TTableExport(const QString &fileName);

    QString m_fileName;
};
