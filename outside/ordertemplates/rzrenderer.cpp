/*
 * Turns an RTF template with [[...]] markers into filled-in rich text. Load reads the RTF into a
 * text document and checks that for/end and edit and /edit markers pair up without nesting.
 * Prepare registers each distinct expression with the script. Render fills in the top-level
 * values, expands every marker in place and protects all text outside the edit ranges. Load clears
 * the prepared expressions, so Prepare must follow each Load before Render is called.
 */
#include "rzrenderer.h"

#include "rzscript.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <velmrtf/protection.h>
#include <velmrtf/reader.h>
#include <velmrtf/writer.h>

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

struct TRzRenderer::Token
{
    // text holds the expression of an Expr and the query name of a For. start and end are document
    // positions, with end just past the closing brackets.
    enum Kind { Expr, For, End, Edit, EndEdit } kind = Expr;
    int start = 0;
    int end = 0;
    QString text; // the expression, or the query of a for
};

namespace {

const QRegularExpression &tokenPattern()
{
    static const QRegularExpression re(QStringLiteral("\\[\\[(.*?)\\]\\]"));
    return re;
}

// Word processors turn typed quotes into typographic ones.
QString plainQuotes(QString text)
{
    for (QChar c : {QChar(0x2018),
                    QChar(0x2019),
                    QChar(0x201C),
                    QChar(0x201D),
                    QChar(0x00AB),
                    QChar(0x00BB),
                    QChar(0x201E)})
        text.replace(c, QLatin1Char('\''));
    return text.replace(QChar(0x00A0), QLatin1Char(' ')).trimmed();
}

bool aloneInBlock(const QTextDocument *doc, int start, int end)
{
    // True when the marker fills its whole paragraph; the block length counts the paragraph
    // separator, hence the minus one.
    const QTextBlock block = doc->findBlock(start);
    return block.position() == start && block.position() + block.length() - 1 == end;
}

} // namespace

TRzRenderer::TRzRenderer() = default;
TRzRenderer::~TRzRenderer() = default;

void TRzRenderer::Load(const QByteArray &rtf, const QString &where)
{
    m_where = where;
    m_doc = std::make_unique<QTextDocument>();
    m_expressions.clear();
    m_blockQueries.clear();
    rtf::Reader reader;
    if (!reader.read(rtf, m_doc.get()))
        throw LxError(LxTr("%1: текст шаблона не читается: %2").arg(where, reader.errorString()));

    bool inBlock = false, inEdit = false;
    // This first pass only checks the structure and collects the distinct for queries, compared
    // without case; nothing is evaluated.
    for (const Token &t : scan(0, m_doc->characterCount())) {
        switch (t.kind) {
        case Token::For:
            if (inBlock)
                throw LxError(LxTr("%1: [[for]] внутри [[for]] не допускается").arg(where));
            inBlock = true;
            if (!m_blockQueries.contains(t.text, Qt::CaseInsensitive))
                m_blockQueries << t.text;
            break;
        case Token::End:
            if (!inBlock)
                throw LxError(LxTr("%1: [[end]] без [[for]]").arg(where));
            inBlock = false;
            break;
        case Token::Edit:
            if (inEdit)
                throw LxError(LxTr("%1: [[edit]] внутри [[edit]]").arg(where));
            inEdit = true;
            break;
        case Token::EndEdit:
            if (!inEdit)
                throw LxError(LxTr("%1: [[/edit]] без [[edit]]").arg(where));
            inEdit = false;
            break;
        case Token::Expr:
            if (t.text.isEmpty())
                throw LxError(LxTr("%1: пустое выражение [[ ]]").arg(where));
            break;
        }
    }
    if (inBlock)
        throw LxError(LxTr("%1: [[for]] без [[end]]").arg(where));
    if (inEdit)
        throw LxError(LxTr("%1: [[edit]] без [[/edit]]").arg(where));
}

QStringList TRzRenderer::BlockQueries() const
{
    return m_blockQueries;
}

QList<TRzRenderer::Token> TRzRenderer::scan(int from, int to, int max) const
{
    QList<Token> tokens;
    QTextCursor cursor(m_doc.get());
    int pos = from;
    while (pos < to) {
        // Case-sensitive, so the document does not compile the pattern again on every call.
        cursor = m_doc->find(tokenPattern(), pos, QTextDocument::FindCaseSensitively);
        // A match that runs past to is left to the caller, and each search resumes at the end of
        // the previous marker.
        if (cursor.isNull() || cursor.selectionEnd() > to)
            break;
        Token t;
        t.start = cursor.selectionStart();
        t.end = cursor.selectionEnd();
        // Two brackets are cut from each side, and keywords are matched without case: "[[FOR
        // Orders]]" is a For with query "Orders", and "[[End]]" is an End.
        const QString inner = plainQuotes(cursor.selectedText().mid(2).chopped(2));
        const QString lower = inner.toLower();
        if (lower.startsWith(QLatin1String("for "))) {
            t.kind = Token::For;
            t.text = inner.mid(4).trimmed();
        } else if (lower == QLatin1String("end")) {
            t.kind = Token::End;
        } else if (lower == QLatin1String("edit")) {
            t.kind = Token::Edit;
        } else if (lower == QLatin1String("/edit")) {
            t.kind = Token::EndEdit;
        } else {
            t.text = inner;
        }
        tokens << t;
        pos = t.end;
        if (max > 0 && tokens.size() >= max)
            break;
    }
    return tokens;
}

void TRzRenderer::Prepare(TRzScript &script)
{
    // Each distinct expression text is compiled once, and Render looks up the compiled expression
    // by the same text.
    for (const Token &t : scan(0, m_doc->characterCount()))
        if (t.kind == Token::Expr && !m_expressions.contains(t.text))
            m_expressions.insert(t.text, script.AddExpression(t.text, m_where));
}

void TRzRenderer::setFields(TRzScript &script, const RzRows &rows, int row)
{
    // Each field becomes a script variable; when a row is shorter than the field list, the missing
    // fields get an invalid value.
    const QVariantList &values = rows.rows.at(row);
    for (int i = 0; i < rows.fields.size(); ++i)
        script.SetVariable(rows.fields[i], values.value(i));
}

void TRzRenderer::setTopLevel(TRzScript &script, const QHash<QString, RzRows> &data)
{
    // Datasets set their first row first and the parameters come after, so a parameter overrides a
    // field of the same name.
    for (auto it = data.begin(); it != data.end(); ++it)
        if (!it->rows.isEmpty())
            setFields(script, *it, 0);
    for (auto it = m_params.begin(); it != m_params.end(); ++it)
        script.SetVariable(it.key(), it.value());
}

void TRzRenderer::Render(TRzScript &script,
                         const QHash<QString, RzRows> &data,
                         const std::function<bool(int, int)> &progress,
                         const QVariantHash &params)
{
    m_editable.clear();
    m_openEdit = -1;
    m_params = params;
    setTopLevel(script, data);
    expand(script, 0, m_doc->characterCount() - 1, data, progress, false);

    // Everything the template wrote is protected but its editable parts.
    QTextCursor all(m_doc.get());
    all.select(QTextCursor::Document);
    QTextCharFormat on;
    rtf::Protection::setProtected(on, true);
    all.mergeCharFormat(on);
    for (const auto &[from, to] : std::as_const(m_editable)) {
        if (from >= to)
            continue;
        QTextCursor part(m_doc.get());
        part.setPosition(from);
        part.setPosition(to, QTextCursor::KeepAnchor);
        QTextCharFormat off;
        off.setProperty(rtf::Protection::Property, false);
        part.mergeCharFormat(off);
    }
}

// Expands the markers of [from, to) and returns where that range ends afterwards. Work only
// ever happens at or after pos, so the positions kept behind it stay true.
int TRzRenderer::expand(TRzScript &script,
                        int from,
                        int to,
                        const QHash<QString, RzRows> &data,
                        const std::function<bool(int, int)> &progress,
                        bool inBlock)
{
    int pos = from;
    QTextCursor cursor(m_doc.get());
    // Replaces a marker with text in the format of the marker's first character, moves to by the
    // change in length and returns the position after the new text. For example, an 8-character
    // marker replaced by 3 characters lowers to by 5 and returns start + 3.
    const auto replace = [&](int start, int end, const QString &text) {
        cursor.setPosition(start + 1 <= end ? start + 1 : start);
        const QTextCharFormat format = cursor.charFormat();
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.insertText(text, format);
        to += int(text.size()) - (end - start);
        return start + int(text.size());
    };
    while (pos < to) {
        const QList<Token> next = scan(pos, to, 1);
        if (next.isEmpty())
            break;
        const Token t = next.first();
        switch (t.kind) {
        case Token::Expr:
            pos = replace(
                    t.start, t.end, TRzScript::Text(script.Evaluate(m_expressions.value(t.text))));
            break;
        case Token::Edit:
            pos = replace(t.start, t.end, {});
            // The open edit position is a member, so an [[edit]] and its [[/edit]] may be met in
            // different expand calls.
            m_openEdit = pos;
            break;
        case Token::EndEdit:
            pos = replace(t.start, t.end, {});
            m_editable << std::pair(m_openEdit, pos);
            break;
        case Token::End:
            throw LxError(LxTr("%1: [[end]] без [[for]]").arg(m_where));
        case Token::For: {
            if (inBlock)
                throw LxError(LxTr("%1: [[for]] внутри [[for]] не допускается").arg(m_where));
            const QList<Token> rest = scan(t.end, to);
            auto endIt = std::find_if(
                    rest.begin(), rest.end(), [](const Token &x) { return x.kind == Token::End; });
            if (endIt == rest.end())
                throw LxError(LxTr("%1: [[for]] без [[end]]").arg(m_where));
            const Token e = *endIt;
            const bool forAlone = aloneInBlock(m_doc.get(), t.start, t.end);
            const bool endAlone = aloneInBlock(m_doc.get(), e.start, e.end);
            // A marker alone in its paragraph takes the paragraph with it. A lone [[for]] leaves
            // its separator out of the copied body, and a lone [[end]] also removes its own
            // separator unless that would reach the document's last character.
            const int contentFrom = forAlone ? t.end + 1 : t.end;
            const int contentTo = e.start;
            int removeTo = e.end;
            if (endAlone && removeTo < m_doc->characterCount() - 1)
                ++removeTo;
            QTextCursor part(m_doc.get());
            part.setPosition(contentFrom);
            part.setPosition(std::max(contentFrom, contentTo), QTextCursor::KeepAnchor);
            // The body is copied before the whole block, markers included, is deleted; pos then
            // goes back to where the block began.
            const QTextDocumentFragment fragment = part.selection();
            part.setPosition(t.start);
            part.setPosition(removeTo, QTextCursor::KeepAnchor);
            part.removeSelectedText();
            to -= removeTo - t.start;
            pos = t.start;

            RzRows rows;
            // The dataset is found by name without case, and the last match wins; an unknown name
            // leaves no rows, so the block vanishes.
            for (auto d = data.begin(); d != data.end(); ++d)
                if (d.key().compare(t.text, Qt::CaseInsensitive) == 0)
                    rows = *d;
            for (int row = 0; row < rows.rows.size(); ++row) {
                // Progress goes from 1 of n up to n of n, so a 3-row dataset reports 1 of 3, 2 of
                // 3 and 3 of 3. A handler that returns true stops rendering with RzCancelled.
                if (progress && progress(row + 1, int(rows.rows.size())))
                    throw RzCancelled();
                setFields(script, rows, row);
                script.SetVariable(QStringLiteral("RowNo"), row + 1);
                part.setPosition(pos);
                // Each row inserts a fresh copy of the body and expands only that copy, with RowNo
                // set to the 1-based row number.
                part.insertFragment(fragment);
                const int inserted = part.position() - pos;
                const int rowEnd = expand(script, pos, pos + inserted, data, progress, true);
                to += rowEnd - pos;
                pos = rowEnd;
            }
            // Top-level values are restored so that text after the block sees the first rows and
            // the parameters again, not the last row.
            setTopLevel(script, data);
            break;
        }
        }
    }
    // This is the new end of the range, which the caller expanding a row copy uses as the end of
    // that copy.
    return to;
}

QByteArray TRzRenderer::RichText() const
{
    rtf::Writer writer;
    return writer.write(m_doc.get());
}
