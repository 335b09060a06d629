/*
 * Decides how exported cells are typed and which writer writes them. The three ExportTypeOf
 * overloads map a Firebird column descriptor, an XML packet field kind or a variant's metatype
 * onto TExportType, falling back to Text for anything unlisted. Create and FormatOf pick the CSV
 * or XLSX writer from a format or from a file's suffix.
 */
#include "tableexport.h"

#include "csvexport.h"
#include "xlsxexport.h"

#include <velmfb/message.h>

#include <ibase.h>

#include <QDateTime>
#include <QFileInfo>

TExportType ExportTypeOf(const fb::FieldInfo &field)
{
    switch (field.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // A nonzero scale marks a fixed-point numeric, such as numeric(5,2), so it exports as
        // Number rather than Integer.
        return field.scale == 0 ? TExportType::Integer : TExportType::Number;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return TExportType::Number;
    case SQL_TYPE_DATE:
        return TExportType::Date;
    case SQL_TIMESTAMP:
        return TExportType::DateTime;
    case SQL_BOOLEAN:
        return TExportType::Boolean;
    default:
        return TExportType::Text;
    }
}

TExportType ExportTypeOf(TXMLFieldDef::Kind kind)
{
    switch (kind) {
    case TXMLFieldDef::Integer:
        return TExportType::Integer;
    case TXMLFieldDef::Float:
        return TExportType::Number;
    case TXMLFieldDef::Date:
        return TExportType::Date;
    case TXMLFieldDef::DateTime:
        return TExportType::DateTime;
    case TXMLFieldDef::Boolean:
        return TExportType::Boolean;
    default:
        return TExportType::Text;
    }
}

TExportType ExportTypeOf(const QVariant &value)
{
    // The metatype alone decides, so a QString holding digits stays Text.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return TExportType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return TExportType::Number;
    case QMetaType::QDate:
        return TExportType::Date;
    case QMetaType::QDateTime:
        return TExportType::DateTime;
    case QMetaType::Bool:
        return TExportType::Boolean;
    default:
        return TExportType::Text;
    }
}

TTableExport::TTableExport(const QString &fileName)
    : m_fileName(fileName)
{}

TTableExport::~TTableExport() = default;

std::unique_ptr<TTableExport> TTableExport::Create(TExportFormat format, const QString &fileName)
{
    if (format == TExportFormat::Csv)
        return std::make_unique<TCsvExport>(fileName);
    // Every format but Csv gets the XLSX writer.
    return std::make_unique<TXlsxExport>(fileName);
}

TExportFormat TTableExport::FormatOf(const QString &fileName)
{
    // Only a suffix equal to csv in any letter case gives Csv: list.CSV is Csv, while list and
    // list.txt are Xlsx.
    return QFileInfo(fileName).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0
                   ? TExportFormat::Csv
                   : TExportFormat::Xlsx;
}
