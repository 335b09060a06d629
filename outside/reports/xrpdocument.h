#pragma once

#include <velmlib/tableexport.h>

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QPrinter;

// One drawing step of a page, in dots of 1/1200 inch from the page's top-left corner.
struct TXrpOp
{
    enum Kind : quint8 { Text, Grid, Fill };
    Kind kind = Text;
    quint8 font = 0;      // index into the document's fonts
    bool dynamic = false; // the text holds {PAGE} or {PAGES}, put in when painted
    int flags = 0;        // Qt alignment and wrap flags of a text
    QRectF rect;
    QString text;
    int lines = -1; // Grid: index into the document's column edges
};

// A table as exported: one sheet.
struct TXrpSheet
{
    QString name;
    QList<TExportColumn> columns;
    std::vector<QVariantList> rows;
};

// A laid-out report: its pages ready to paint on any device, and its tables for export.
class TXrpDocument
{
public:
    static constexpr double Dpi = 1200;

    QString Title() const { return m_title; }
    int PageCount() const { return int(m_pages.size()); }
    QPageLayout PageLayout() const { return m_pageLayout; }
    // The page's size in dots.
    QSizeF PageSize() const { return m_pageSize; }

    // Paints a page on a painter whose coordinates are dots of the page.
    void PaintPage(QPainter &painter, int page) const;
    // The page as an image of the page's size times scale (1200 dpi at 1).
    QImage PageImage(int page, double scale) const;
    // The page's text (of its text steps, {PAGE} and {PAGES} put in), for tests and search.
    QString PageText(int page) const;

    // Writes every page into a PDF file (a temporary file renamed at the end); LxError.
    void WritePdf(const QString &fileName) const;
    // Prints the pages fromPage..toPage (from 1; 0 for all) on a set-up printer.
    void Print(QPrinter &printer, int fromPage = 0, int toPage = 0) const;
    // One sheet per table; LxError, and no file, on failure.
    void Export(TExportFormat format, const QString &fileName) const;

    const std::vector<TXrpSheet> &Sheets() const { return m_sheets; }

private:
    friend class TXrpLayout;

    QString m_title;
    QPageLayout m_pageLayout;
    QSizeF m_pageSize;
    std::vector<QFont> m_fonts;
    std::vector<std::vector<TXrpOp>> m_pages;
    std::vector<std::vector<double>> m_edges; // x of the column borders of each table layout
    std::vector<TXrpSheet> m_sheets;
};
