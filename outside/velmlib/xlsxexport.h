#pragma once

#include "tableexport.h"

#include <QSet>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// XLSX through libxlsxwriter in its constant-memory mode: rows go to the sheet's temporary file
// as they come, so a large table does not grow the process.
class VELMLIB_EXPORT TXlsxExport : public TTableExport
{
public:
    explicit TXlsxExport(const QString &fileName);
    ~TXlsxExport() override;

    void BeginSheet(const QString &name, const QList<TExportColumn> &columns) override;
    void AddRow(const QVariantList &values) override;
    void Commit() override;

private:
    void check(int error, const char *what) const;
    QString uniqueSheetName(const QString &name);
    lxw_format *numberFormat(int decimals);

    QString m_tempName;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    lxw_format *m_header = nullptr;
    lxw_format *m_date = nullptr;
    lxw_format *m_dateTime = nullptr;
    QList<lxw_format *> m_numbers; // by decimals 0..9
    QList<TExportColumn> m_columns;
    QList<lxw_format *> m_columnFormats;
    QSet<QString> m_sheetNames;
    int m_row = 0;
    QByteArray m_utf8; // reused per cell
};
