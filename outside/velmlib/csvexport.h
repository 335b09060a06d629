#pragma once

#include "tableexport.h"

#include <QSaveFile>

// CSV as a spreadsheet in a Russian locale opens it: UTF-8 with a byte order mark, ";" between
// cells, CR LF after each row, a cell quoted (quotes doubled) when it holds ";", a quote, CR or
// LF, or starts or ends with a blank. Numbers use the decimal comma, dates "dd.mm.yyyy". A
// second table follows the first after an empty row, with its caption row.
class VELMLIB_EXPORT TCsvExport : public TTableExport
{
public:
    explicit TCsvExport(const QString &fileName);

    void BeginSheet(const QString &name, const QList<TExportColumn> &columns) override;
    void AddRow(const QVariantList &values) override;
    void Commit() override;

    // One cell of a row, quoted where needed.
    static QString Quote(const QString &text);
    // The text a value takes in a column of the type.
    static QString CellText(const QVariant &value, const TExportColumn &column);

private:
    void write(const QString &line);

    QSaveFile m_file;
    QList<TExportColumn> m_columns;
    bool m_anySheet = false;
    QByteArray m_buffer;
};
