#include "plaintext.h"

#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace rtf {

namespace {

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
    for (auto it = cell.begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            QStringList nested;
            frameLines(child, nested);
            parts << nested.join(u' ');
        } else {
            parts << blockText(it.currentBlock());
        }
    }
    while (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    return parts.join(u' ');
}

void frameLines(QTextFrame *frame, QStringList &lines)
{
    bool afterTable = false;
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            if (auto *table = qobject_cast<QTextTable *>(child)) {
                for (int r = 0; r < table->rows(); ++r) {
                    QStringList cells;
                    for (int c = 0; c < table->columns();) {
                        const QTextTableCell cell = table->cellAt(r, c);
                        cells << (cell.row() == r ? cellText(cell) : QString());
                        c += std::max(1, cell.columnSpan());
                    }
                    lines << cells.join(u'\t');
                }
                afterTable = true;
            } else {
                frameLines(child, lines);
            }
            continue;
        }
        const QTextBlock block = it.currentBlock();
        // the empty paragraph a document keeps after a table that closes it
        if (afterTable && block.length() <= 1 && block == frame->lastCursorPosition().block()
            && frame == frame->document()->rootFrame()) {
            afterTable = false;
            continue;
        }
        afterTable = false;
        lines << blockText(block);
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
        text += u'\n';
    }
    return text;
}

} // namespace rtf
