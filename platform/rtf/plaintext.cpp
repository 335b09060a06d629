/*
 * Flattens a document to text by walking its frames recursively. Blocks become lines and tables
 * become tab-separated rows, while FrameContent hides the empty paragraphs around frames.
 * frameLines and cellText call each other, so a nested frame inside a cell collapses into one
 * blank-joined piece of that cell.
 */
#include "plaintext.h"

#include "framecontent.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace rtf {

namespace {

// Line breaks inside a paragraph become blanks, and images (object replacement characters) vanish.
QString blockText(const QTextBlock &block)
{
    QString s = block.text();
    s.replace(QChar::LineSeparator, u' ');
    s.remove(QChar::ObjectReplacementCharacter);
    return s;
}

void frameLines(QTextFrame *frame, QStringList &lines);

QString cellText(const QTextTableCell &cell)
{
    QStringList parts;
    for (const FrameContent::Item &item : FrameContent::of(cell.begin())) {
        if (item.frame) {
            QStringList nested;
            frameLines(item.frame, nested);
            parts << nested.join(u' ');
        } else {
            parts << blockText(item.block);
        }
    }
    return parts.join(u' ');
}

void tableLines(QTextTable *table, QStringList &lines)
{
    for (int r = 0; r < table->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columns();) {
            const QTextTableCell cell = table->cellAt(r, c);
            // A cell that spans down from a row above shows as an empty field, so the columns keep
            // their places. A horizontal span moves c past every column it covers and takes only
            // one field. For example, a 3-column row whose first cell spans 2 columns gives two
            // fields.
            cells << (cell.row() == r ? cellText(cell) : QString());
            c += std::max(1, cell.columnSpan());
        }
        lines << cells.join(u'\t');
    }
}

void frameLines(QTextFrame *frame, QStringList &lines)
{
    if (auto *table = qobject_cast<QTextTable *>(frame)) {
        tableLines(table, lines);
        return;
    }
    for (const FrameContent::Item &item : FrameContent::of(frame->begin())) {
        if (item.frame)
            frameLines(item.frame, lines);
        else
            lines << blockText(item.block);
    }
}

} // namespace

QString PlainText::of(const QTextDocument *document)
{
    QStringList lines;
    frameLines(document->rootFrame(), lines);
    QString text;
    for (const QString &line : lines) {
        text += line;
        // Every line ends with a newline, the last one included. An empty document has one empty
        // block in its root frame and so gives a single newline.
        text += u'\n';
    }
    return text;
}

} // namespace rtf
