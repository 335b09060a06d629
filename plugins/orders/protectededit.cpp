/*
 * Keeps the protected characters of a rich-text editor from being changed. Each way in (keys,
 * input methods, paste, drag and drop) first works out the range it would replace and asks
 * CanChange or CanChangeSelection. On a refusal it emits ProtectedChangeRefused and swallows the
 * event. Inserted text is first made unprotected through UnprotectInsertion. Copying puts RTF
 * under two MIME types plus HTML and plain text, and pasting reads RTF back through rtf::Reader.
 * ProtectedChangeAllowed, when set and answering true, lifts every check.
 */
#include "protectededit.h"

#include <velmrtf/protection.h>
#include <velmrtf/reader.h>
#include <velmrtf/writer.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocumentFragment>

namespace {

// Copying writes both RTF names and pasting reads either, preferring text/rtf.
const char *const rtfMime = "text/rtf";
const char *const rtfMimeAlt = "application/rtf";

} // namespace

TProtectedEdit::TProtectedEdit(QWidget *parent)
    : QTextEdit(parent)
{}

bool TProtectedEdit::CanChange(int from, int to) const
{
    // When allowed, nothing is checked; otherwise rtf::Protection decides whether [from, to) may
    // be replaced, which for from == to means an insertion point.
    return Allowed() || rtf::Protection::canReplace(document(), from, to);
}

bool TProtectedEdit::CanChangeSelection() const
{
    const QTextCursor c = textCursor();
    // An empty selection is not refused here; an insertion point is judged by CanChange instead.
    if (!c.hasSelection())
        return true;
    return Allowed()
           || !rtf::Protection::anyProtected(document(), c.selectionStart(), c.selectionEnd());
}

bool TProtectedEdit::CanChangeParagraphs() const
{
    if (Allowed())
        return true;
    const QTextCursor c = textCursor();
    // Widens the selection to whole paragraphs, from the first block's start to the last block's
    // last character; length counts the block separator, hence the -1. Example: a block at 10 of
    // length 5 gives 10 to 14.
    const QTextBlock first = document()->findBlock(c.selectionStart());
    const QTextBlock last = document()->findBlock(c.selectionEnd());
    return !rtf::Protection::anyProtected(
            document(), first.position(), last.position() + last.length() - 1);
}

bool TProtectedEdit::Refuse()
{
    emit ProtectedChangeRefused();
    return true;
}

void TProtectedEdit::UnprotectInsertion()
{
    QTextCharFormat f = currentCharFormat();
    // Only an insertion point is changed, because with a selection setCharFormat would reformat
    // the selected text.
    if (!rtf::Protection::isProtected(f) || textCursor().hasSelection())
        return;
    rtf::Protection::setProtected(f, false);
    QTextCursor c = textCursor();
    c.setCharFormat(f); // no selection: the format of what is inserted next
    setTextCursor(c);
}

void TProtectedEdit::keyPressEvent(QKeyEvent *event)
{
    // A read-only editor changes no text, so its keys (moving, selecting, copying) pass unchecked.
    if (isReadOnly()) {
        QTextEdit::keyPressEvent(event);
        return;
    }
    const QTextCursor c = textCursor();
    // from and to start as the selection; for a deleting key with nothing selected, reach widens
    // them to what the key removes.
    int from = c.selectionStart();
    int to = c.selectionEnd();
    bool edits = false;
    bool inserts = false;
    // what a deleting key takes when nothing is selected
    auto reach = [&](QTextCursor::MoveOperation first, QTextCursor::MoveOperation second) {
        if (c.hasSelection())
            return;
        // Works on a copy, so the real cursor stays put. With one move, the range runs from the
        // cursor to where the move lands, in either direction; Backspace at 7 gives 6 to 7. With
        // two moves, the copy first jumps to the first target and then selects up to the second,
        // as for a whole line.
        QTextCursor m = c;
        m.movePosition(first, QTextCursor::KeepAnchor);
        if (second != QTextCursor::NoMove) {
            m.clearSelection();
            m.movePosition(first);
            m.movePosition(second, QTextCursor::KeepAnchor);
        }
        from = std::min(m.anchor(), m.position());
        to = std::max(m.anchor(), m.position());
    };
    if (event->matches(QKeySequence::Cut)) {
        // Cut with nothing selected removes nothing, so it needs no check.
        edits = c.hasSelection();
    } else if (event->matches(QKeySequence::Paste)) {
        // Paste replaces the selection or, when nothing is selected, inserts at from == to.
        edits = inserts = true;
    } else if (event->matches(QKeySequence::DeleteEndOfWord)) {
        reach(QTextCursor::NextWord, QTextCursor::NoMove);
        edits = true;
    } else if (event->matches(QKeySequence::DeleteStartOfWord)) {
        reach(QTextCursor::PreviousWord, QTextCursor::NoMove);
        edits = true;
    } else if (event->matches(QKeySequence::DeleteEndOfLine)) {
        reach(QTextCursor::EndOfLine, QTextCursor::NoMove);
        edits = true;
    } else if (event->matches(QKeySequence::DeleteCompleteLine)) {
        reach(QTextCursor::StartOfLine, QTextCursor::EndOfLine);
        edits = true;
    } else if (event->key() == Qt::Key_Delete || event->matches(QKeySequence::Delete)) {
        reach(QTextCursor::NextCharacter, QTextCursor::NoMove);
        edits = true;
    } else if (event->key() == Qt::Key_Backspace || event->matches(QKeySequence::Backspace)) {
        reach(QTextCursor::PreviousCharacter, QTextCursor::NoMove);
        edits = true;
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        edits = inserts = true;
    } else if (!event->text().isEmpty()
               && !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
               && (event->text().at(0).isPrint() || event->text().at(0) == u'\t')) {
        edits = inserts = true;
    }
    // A refused key is accepted so that no parent widget handles it instead.
    if (edits && !CanChange(from, to)) {
        Refuse();
        event->accept();
        return;
    }
    // Text typed after a protected word must not inherit its protection, or it could never be
    // edited again.
    if (inserts)
        UnprotectInsertion();
    QTextEdit::keyPressEvent(event);
}

void TProtectedEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Only events that change text are checked; an empty event goes straight to the base class.
    if (!isReadOnly()
        && (!event->commitString().isEmpty() || !event->preeditString().isEmpty()
            || event->replacementLength() > 0)) {
        const QTextCursor c = textCursor();
        int from = c.selectionStart();
        int to = c.selectionEnd();
        // The replaced text lies relative to the cursor. Example: cursor at 20, replacementStart
        // -3, length 3 widens the range to include 17 to 20.
        if (event->replacementLength() > 0) {
            from = std::min(from, c.position() + event->replacementStart());
            to = std::max(to,
                          c.position() + event->replacementStart() + event->replacementLength());
        }
        if (!CanChange(from, to)) {
            Refuse();
            event->accept();
            return;
        }
        UnprotectInsertion();
    }
    QTextEdit::inputMethodEvent(event);
}

bool TProtectedEdit::canInsertFromMimeData(const QMimeData *source) const
{
    // Claiming RTF lets data that holds only RTF be pasted or dropped.
    return source->hasFormat(rtfMime) || source->hasFormat(rtfMimeAlt)
           || QTextEdit::canInsertFromMimeData(source);
}

void TProtectedEdit::insertFromMimeData(const QMimeData *source)
{
    if (isReadOnly())
        return;
    const QTextCursor current = textCursor();
    if (!CanChange(current.selectionStart(), current.selectionEnd())) {
        Refuse();
        return;
    }
    // If neither RTF type is present, data returns an empty array and the ordinary paste runs.
    const QByteArray rtfText
            = source->hasFormat(rtfMime) ? source->data(rtfMime) : source->data(rtfMimeAlt);
    if (!rtfText.isEmpty() && rtf::Reader::isRtf(rtfText)) {
        QTextCursor c = textCursor();
        // The reader inserts at the copy, keeping the protection written in the RTF, and the
        // editor then takes over its position; if reading fails, the ordinary unprotected paste
        // follows.
        if (rtf::Reader().insert(rtfText, c)) {
            setTextCursor(c);
            return;
        }
    }
    UnprotectInsertion();
    QTextEdit::insertFromMimeData(source);
}

QMimeData *TProtectedEdit::createMimeDataFromSelection() const
{
    const QTextCursor c = textCursor();
    auto *data = new QMimeData;
    // The RTF copy keeps the selection's protection.
    const QByteArray rtfText = rtf::Writer().write(c);
    data->setData(rtfMime, rtfText);
    data->setData(rtfMimeAlt, rtfText);
    const QTextDocumentFragment fragment = c.selection();
    data->setHtml(fragment.toHtml());
    QString text = fragment.toPlainText();
    // The fragment marks soft line breaks as U+2028, which plain-text readers expect as newlines.
    text.replace(QChar::LineSeparator, u'\n');
    data->setText(text);
    return data;
}

void TProtectedEdit::mouseMoveEvent(QMouseEvent *event)
{
    // a drag that starts here may take its text away only when none of it is protected
    const bool guard
            = (event->buttons() & Qt::LeftButton) && !isReadOnly() && !CanChangeSelection();
    if (guard)
        setTextInteractionFlags(textInteractionFlags() & ~Qt::TextEditable);
    QTextEdit::mouseMoveEvent(event);
    if (guard)
        setTextInteractionFlags(textInteractionFlags() | Qt::TextEditable);
}

void TProtectedEdit::dragMoveEvent(QDragMoveEvent *event)
{
    // The text position under the pointer decides; inside protected text the drag is ignored, so
    // no drop is offered there.
    const int at = cursorForPosition(event->position().toPoint()).position();
    if (!isReadOnly() && !CanChange(at, at)) {
        event->ignore();
        return;
    }
    QTextEdit::dragMoveEvent(event);
}

void TProtectedEdit::dropEvent(QDropEvent *event)
{
    if (isReadOnly()) {
        event->ignore();
        return;
    }
    const int at = cursorForPosition(event->position().toPoint()).position();
    if (!CanChange(at, at)) {
        Refuse();
        event->ignore();
        return;
    }
    // a move within the editor takes the text from where it was: not protected text
    if (event->source() == this && event->dropAction() == Qt::MoveAction && !CanChangeSelection())
        event->setDropAction(Qt::CopyAction);
    QTextEdit::dropEvent(event);
}
