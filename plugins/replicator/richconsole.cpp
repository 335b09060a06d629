/*
 * Shows a replication job's output in a read-only rich text editor. OutMessage appends each
 * message in its own size, colour and background. StartProgress and ShowPercent keep one number at
 * the end of the text and rewrite it in place. The progress text takes the last message's format
 * without its background. m_percentStart marks where the number begins, and any new message or
 * Clear forgets that mark, so later percentages are ignored until the next StartProgress.
 */
#include "richconsole.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextCursor>

TReplRichConsole::TReplRichConsole(QWidget *parent)
    : QTextEdit(parent)
{
    setReadOnly(true);
    setObjectName(QStringLiteral("reConsole"));
}

QColor TReplRichConsole::ColorOf(int color) const
{
    // Every negative value is a system colour: low byte 5 gives the palette's base, any other the
    // palette's text colour.
    if (color < 0) {
        // System colours: COLOR_WINDOW (5) and COLOR_WINDOWTEXT (8) matter here.
        return (color & 0xFF) == 5 ? palette().color(QPalette::Base)
                                   : palette().color(QPalette::Text);
    }
    // The value is 0x00BBGGRR, so 0x0000FF gives red 255, green 0, blue 0.
    const quint32 bgr = quint32(color);
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

void TReplRichConsole::Clear()
{
    clear();
    m_percentStart = -1;
}

void TReplRichConsole::append(const QString &text, const QTextCharFormat &format)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QString plain = text;
    // CRLF and a lone CR each become one newline, so each line break makes exactly one new block.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    cursor.insertText(plain, format);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TReplRichConsole::OutMessage(const QString &text, int color, int size, int background)
{
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("MS Sans Serif"), font().family()});
    format.setFontPointSize(size > 0 ? size : 8);
    format.setForeground(ColorOf(color));
    // Every background except the system window colour is set; that one leaves the editor's own
    // base showing.
    if (background >= 0 || (background & 0xFF) != 5)
        format.setBackground(ColorOf(background));
    append(text, format);
    m_progressFormat = format;
    m_progressFormat.clearBackground();
    m_percentStart = -1;
}

void TReplRichConsole::StartProgress()
{
    append(QStringLiteral(" ... "), m_progressFormat);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // The number starts right after the dots: with "GUIDE_EDUYEAR ... 0%", ShowPercent(100)
    // selects "0%" from here to the end and writes "100%".
    m_percentStart = cursor.position();
    append(QStringLiteral("0%"), m_progressFormat);
}

void TReplRichConsole::ShowPercent(int percent)
{
    if (m_percentStart < 0)
        return;
    QTextCursor cursor(document());
    cursor.setPosition(m_percentStart);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.insertText(QString::number(percent) + u'%', m_progressFormat);
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void TReplRichConsole::ProcessEvents()
{
    repaint();
    // User input stays queued, so the console redraws during a long job without its buttons
    // acting.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
