/*
 * Renders a laid-out report, whose pages are lists of drawing steps measured in dots of 1/1200
 * inch, onto a painter, an image, a PDF file or a printer, and writes its tables through a table
 * exporter. PaintPage is the one place that turns steps into drawing. PageImage, WritePdf and
 * Print each set up a device on which one painter unit is one dot, then call it page by page. Page
 * numbers in dynamic texts are filled in only at paint time, so the same steps serve every output.
 */
#include "xrpdocument.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>

namespace {

// Replaces each {PAGE} with the 1-based page number and each {PAGES} with the total; for example
// "Page {PAGE} of {PAGES}" on index 2 of 5 pages gives "Page 3 of 5".
QString pageText(const QString &text, int page, int pages)
{
    QString result = text;
    result.replace(QLatin1String("{PAGE}"), QString::number(page));
    result.replace(QLatin1String("{PAGES}"), QString::number(pages));
    return result;
}

} // namespace

void TXrpDocument::PaintPage(QPainter &painter, int page) const
{
    // A page out of range paints nothing instead of failing.
    if (page < 0 || page >= PageCount())
        return;
    QPen pen(Qt::black);
    // Dpi / 150 is 8 dots, a width of 1/150 inch.
    pen.setWidthF(Dpi / 150); // a thin line of about 0.17 mm
    painter.setPen(pen);
    // -1 matches no font index, so the first text step always sets its font, and later steps set
    // one only when the index changes.
    int currentFont = -1;
    for (const TXrpOp &op : m_pages[size_t(page)]) {
        switch (op.kind) {
        case TXrpOp::Text:
            if (op.font != currentFont) {
                painter.setFont(m_fonts[op.font]);
                currentFont = op.font;
            }
            painter.drawText(op.rect,
                             op.flags,
                             op.dynamic ? pageText(op.text, page + 1, PageCount()) : op.text);
            break;
        case TXrpOp::Grid: {
            painter.drawRect(op.rect);
            if (op.lines >= 0) {
                const std::vector<double> &edges = m_edges[size_t(op.lines)];
                // The first and last edges are skipped because drawRect already drew the outer
                // border; edges {0, 300, 700, 1000} add inner lines at 300 and 700 only.
                for (size_t i = 1; i + 1 < edges.size(); ++i)
                    painter.drawLine(QPointF(edges[i], op.rect.top()),
                                     QPointF(edges[i], op.rect.bottom()));
            }
            break;
        }
        case TXrpOp::Fill:
            painter.fillRect(op.rect, QColor(235, 235, 235));
            break;
        }
    }
}

QImage TXrpDocument::PageImage(int page, double scale) const
{
    // At scale 1 the image is the page in dots (1200 dpi); at 0.1 it is 120 dpi. Scaling the
    // painter lets PaintPage keep drawing in dots.
    QImage image((m_pageSize * scale).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.scale(scale, scale);
    PaintPage(painter, page);
    return image;
}

QString TXrpDocument::PageText(int page) const
{
    QStringList texts;
    if (page >= 0 && page < PageCount())
        for (const TXrpOp &op : m_pages[size_t(page)])
            if (op.kind == TXrpOp::Text)
                texts << (op.dynamic ? pageText(op.text, page + 1, PageCount()) : op.text);
    // One line per text step, in painting order; an empty string for a page out of range.
    return texts.join(u'\n');
}

void TXrpDocument::WritePdf(const QString &fileName) const
{
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failure
    // before commit leaves fileName untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw LxError(LxTr("Не удалось создать файл \"%1\": %2").arg(fileName, file.errorString()));
    {
        QPdfWriter writer(&file);
        // A resolution equal to Dpi makes one painter unit one dot, so unlike Print no scaling is
        // needed.
        writer.setResolution(int(Dpi));
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("Velmor"));
        QPageLayout layout = m_pageLayout;
        // Zero margins put the origin at the paper's corner, where the steps' dots start.
        layout.setMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageLayout(layout);
        QPainter painter;
        if (!painter.begin(&writer))
            throw LxError(LxTr("Не удалось создать файл \"%1\"").arg(fileName));
        for (int page = 0; page < PageCount(); ++page) {
            // The first page is already open once painting begins, so a new page is started only
            // between pages.
            if (page > 0)
                writer.newPage();
            PaintPage(painter, page);
        }
        painter.end();
    }
    if (!file.commit())
        throw LxError(LxTr("Ошибка записи файла \"%1\": %2").arg(fileName, file.errorString()));
}

void TXrpDocument::Print(QPrinter &printer, int fromPage, int toPage) const
{
    // Full-page mode measures from the paper's corner, not from the printable area, as the steps
    // expect.
    printer.setFullPage(true);
    printer.setPageLayout(m_pageLayout);
    printer.setDocName(m_title);
    // Turns the 1-based range into indices: fromPage 2 and toPage 9 on 5 pages print indices 1..4,
    // and 0 at either end means the first or the last page. A range with first past last prints
    // nothing.
    const int first = fromPage > 0 ? fromPage - 1 : 0;
    const int last = toPage > 0 ? std::min(toPage, PageCount()) - 1 : PageCount() - 1;
    QPainter painter;
    if (!painter.begin(&printer))
        throw LxError(
                LxTr("Не удалось начать печать на принтере \"%1\"").arg(printer.printerName()));
    // Printer units differ from dots; on a 600 dpi printer the scale is 0.5.
    const double scale = printer.resolution() / Dpi;
    painter.scale(scale, scale);
    for (int page = first; page <= last; ++page) {
        if (page > first)
            printer.newPage();
        PaintPage(painter, page);
    }
    painter.end();
}

void TXrpDocument::Export(TExportFormat format, const QString &fileName) const
{
    // Each sheet is begun with its name and columns and then gets its rows in order. Commit comes
    // only after every sheet.
    std::unique_ptr<TTableExport> writer = TTableExport::Create(format, fileName);
    for (const TXrpSheet &sheet : m_sheets) {
        writer->BeginSheet(sheet.name, sheet.columns);
        for (const QVariantList &row : sheet.rows)
            writer->AddRow(row);
    }
    writer->Commit();
}
