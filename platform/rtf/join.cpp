/*
 * Builds one document from a list of RTF texts by reading each one with a single Reader at the
 * document's end. Undo is switched off for the whole join and restored afterwards, whether the
 * join succeeds or fails.
 */
#include "join.h"

#include "reader.h"
#include "writer.h"

#include <lxlib/lxnls.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace rtf {

bool Join::join(const QList<QByteArray> &texts, QTextDocument *document)
{
    m_error.clear();
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    QTextCursor cursor(document);
    Reader reader;
    bool ok = true;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Blank texts are skipped, but they still count in the place numbers that the error
        // messages give.
        if (texts[i].trimmed().isEmpty())
            continue;
        if (!Reader::isRtf(texts[i])) {
            m_error = FormatText(LxTr("Текст %s из %s: текст не в формате RTF"),
                                 {QString::number(i + 1), QString::number(texts.size())});
            ok = false;
            break;
        }
        // each text begins a paragraph; the empty one that follows a closing table is taken
        const QTextBlock last = document->lastBlock();
        // An empty block takes the text when it is the document's only block or comes right after
        // a table. Otherwise a new paragraph is added so the text starts on a line of its own. For
        // example, the first text goes into the empty block that clear() leaves.
        const bool reuse
                = last.length() <= 1
                  && (!last.previous().isValid() || QTextCursor(last.previous()).currentTable());
        cursor.movePosition(QTextCursor::End);
        if (!reuse)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        if (!reader.insert(texts[i], cursor)) {
            m_error = FormatText(
                    LxTr("Текст %s из %s: %s"),
                    {QString::number(i + 1), QString::number(texts.size()), reader.errorString()});
            ok = false;
            break;
        }
    }
    document->setUndoRedoEnabled(undo);
    return ok;
}

QByteArray Join::joinToRtf(const QList<QByteArray> &texts)
{
    QTextDocument document;
    // Returns an empty array on failure; errorString() says why.
    if (!join(texts, &document))
        return QByteArray();
    return Writer().write(&document);
}

} // namespace rtf
