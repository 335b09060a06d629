/*
 * Turns a QTextDocument into indented text, one line per paragraph, so that two documents can be
 * compared as plain strings. Dumper walks from the root frame. frame passes tables to table and
 * recurses into other frames, and table hands each cell's child frames and blocks back to frame
 * and block, four spaces deeper. block prints the paragraph format, then one bracketed run per
 * fragment, merging neighbours whose formats print the same. One Dumper gathers everything in
 * m_out and numbers lists in m_lists, so each instance serves a single run, as dumpDocument does.
 */
#include "docdump.h"

#include <velmrtf/protection.h>

#include <QHash>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <cmath>

namespace {

class Dumper
{
public:
    Dumper(const QTextDocument *d, DumpOptions o)
        : m_doc(d)
        , m_opt(o)
    {}

    QString run()
    {
        frame(m_doc->rootFrame(), QString());
        return m_out;
    }

private:
    // Rounds to one decimal before printing so float noise does not break comparisons; e.g. 20.54
    // gives 205.4, rounds to 205 and prints "20.5", while 12.0 prints "12".
    static QString num(double v) { return QString::number(std::round(v * 10) / 10); }

    QString chars(const QTextCharFormat &f)
    {
        QStringList p;
        // Only the first family counts, and a missing one falls back to the document default, so
        // an inherited default and an explicit one print alike.
        QString family = f.fontFamilies().toStringList().value(0);
        if (family.isEmpty())
            family = m_doc->defaultFont().family();
        p << family;
        // A point size of 0 means unset here and is resolved against the document's default font.
        double size = f.fontPointSize() > 0 ? f.fontPointSize() : m_doc->defaultFont().pointSizeF();
        p << num(size);
        // Any weight from DemiBold up prints as "b", so DemiBold and Bold cannot be told apart.
        if (f.fontWeight() >= QFont::DemiBold)
            p << "b";
        if (f.fontItalic())
            p << "i";
        // The underline style prints as its enum number so each style stays distinct, e.g. "u1"
        // for SingleUnderline.
        if (f.underlineStyle() != QTextCharFormat::NoUnderline)
            p << "u" + QString::number(int(f.underlineStyle()));
        if (f.fontStrikeOut())
            p << "s";
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            p << "sup";
        if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            p << "sub";
        if (f.fontCapitalization() != QFont::MixedCase)
            p << "cap" + QString::number(int(f.fontCapitalization()));
        // In lenient mode a black foreground is dropped, so automatic colour that came back as
        // black matches text with no colour.
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush
            && !(m_opt.lenient && f.foreground().color() == Qt::black))
            p << "fg" + f.foreground().color().name();
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            p << "bg" + f.background().color().name();
        if (m_opt.protection && rtf::Protection::isProtected(f))
            p << "prot";
        return p.join(u',');
    }

    void block(const QTextBlock &b, const QString &indent)
    {
        const QTextBlockFormat f = b.blockFormat();
        QStringList p;
        // Only horizontal bits are tested, right before centre before justify; left alignment
        // prints nothing.
        const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignRight)
            p << "right";
        else if (a & Qt::AlignHCenter)
            p << "centre";
        else if (a & Qt::AlignJustify)
            p << "justify";
        if (f.leftMargin())
            p << "lm" + num(f.leftMargin());
        if (f.rightMargin())
            p << "rm" + num(f.rightMargin());
        if (f.textIndent())
            p << "ti" + num(f.textIndent());
        if (f.topMargin())
            p << "tm" + num(f.topMargin());
        if (f.bottomMargin())
            p << "bm" + num(f.bottomMargin());
        // Printed as type number and value, e.g. "lh1:150" for proportional 150.
        if (f.lineHeightType() != QTextBlockFormat::SingleHeight)
            p << QStringLiteral("lh%1:%2").arg(f.lineHeightType()).arg(num(f.lineHeight()));
        for (const QTextOption::Tab &t : f.tabPositions())
            p << QStringLiteral("tab%1:%2").arg(int(t.type)).arg(num(t.position));
        if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            p << "pagebreak";
        // Heading levels are left out in lenient mode.
        if (f.headingLevel() && !m_opt.lenient)
            p << "h" + QString::number(f.headingLevel());
        if (QTextList *list = b.textList()) {
            // Lists are numbered by first appearance from 1, so two lists with equal formats print
            // different numbers and a list resumed after an interruption keeps its own.
            if (!m_lists.contains(list))
                m_lists.insert(list, int(m_lists.size()) + 1);
            const QTextListFormat lf = list->format();
            // In Qt's enum the bullet styles are -1 to -3 and the numbering styles -4 and below,
            // so this separates numbering from bullets.
            const bool numbered = lf.style() <= QTextListFormat::ListDecimal;
            // Numbered lists add "prefix|suffix", the suffix defaulting to "." when unset; e.g.
            // prefix "(" and suffix ")" give "(|)".
            p << QStringLiteral("list%1:%2:%3%4")
                            .arg(m_lists.value(list))
                            .arg(lf.style())
                            .arg(lf.indent())
                            .arg(numbered ? lf.numberPrefix() + "|"
                                                    + (lf.hasProperty(QTextFormat::ListNumberSuffix)
                                                               ? lf.numberSuffix()
                                                               : QStringLiteral("."))
                                          : QString());
        }
        m_out += indent + "P(" + p.join(u' ') + ")";
        QString lastFormat;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QTextCharFormat cf = fr.charFormat();
            // Images print the resource's pixel size and the display size; clearing lastFormat
            // makes the text after an image open a new run.
            if (cf.isImageFormat()) {
                const QTextImageFormat imf = cf.toImageFormat();
                const QImage img = m_doc->resource(QTextDocument::ImageResource, QUrl(imf.name()))
                                           .value<QImage>();
                m_out += QStringLiteral(" [image %1x%2 at %3x%4]")
                                 .arg(img.width())
                                 .arg(img.height())
                                 .arg(num(imf.width()), num(imf.height()));
                lastFormat.clear();
                continue;
            }
            const QString format = chars(cf);
            QString text = fr.text();
            text.replace(QChar::LineSeparator, QStringLiteral("<br>"));
            // On an equal format the closing "]" is chopped and the text appended, so "{f}[ab]"
            // followed by "c" in the same format becomes "{f}[abc]".
            if (format == lastFormat) {
                m_out.chop(1);
                m_out += text + "]";
            } else {
                m_out += " {" + format + "}[" + text + "]";
            }
            lastFormat = format;
        }
        m_out += "\n";
    }

    void table(QTextTable *t, const QString &indent)
    {
        const QTextTableFormat tf = t->format();
        QStringList widths;
        bool fixed = true;
        // Widths print only if every column is FixedLength; lenient mode rounds to whole numbers
        // to absorb drift of a twip.
        for (const QTextLength &l : tf.columnWidthConstraints()) {
            fixed = fixed && l.type() == QTextLength::FixedLength;
            widths << (m_opt.lenient ? QString::number(std::round(l.rawValue()))
                                     : num(l.rawValue()));
        }
        m_out += indent
                 + QStringLiteral("TABLE %1x%2%3%4\n")
                           .arg(t->rows())
                           .arg(t->columns())
                           .arg(tf.border() > 0
                                                && tf.borderStyle()
                                                           != QTextFrameFormat::BorderStyle_None
                                        ? " border"
                                        : "")
                           .arg(m_opt.widths && fixed && !widths.isEmpty()
                                        ? " w=" + widths.join(u'/')
                                        : QString());
        for (int r = 0; r < t->rows(); ++r) {
            for (int c = 0; c < t->columns(); ++c) {
                // cellAt returns the spanning cell for covered positions, so only the top-left
                // position of each merged cell is printed.
                const QTextTableCell cell = t->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                QString head = QStringLiteral("CELL %1,%2").arg(r).arg(c);
                if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                    head += QStringLiteral(" span %1x%2")
                                    .arg(cell.rowSpan())
                                    .arg(cell.columnSpan());
                const QTextTableCellFormat cf = cell.format().toTableCellFormat();
                if (cf.hasProperty(QTextFormat::BackgroundBrush))
                    head += " bg" + cf.background().color().name();
                m_out += indent + head + "\n";
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    if (QTextFrame *child = it.currentFrame())
                        frame(child, indent + "    ");
                    else
                        block(it.currentBlock(), indent + "    ");
                }
            }
        }
    }

    void frame(QTextFrame *f, const QString &indent)
    {
        // Tables are frames too and must be caught before the generic walk.
        if (auto *t = qobject_cast<QTextTable *>(f)) {
            table(t, indent);
            return;
        }
        for (auto it = f->begin(); !it.atEnd(); ++it) {
            if (QTextFrame *child = it.currentFrame())
                frame(child, indent);
            else
                block(it.currentBlock(), indent);
        }
    }

    const QTextDocument *m_doc;
    DumpOptions m_opt;
    QString m_out;
    // List pointer to its number by order of first appearance.
    QHash<QTextList *, int> m_lists;
};

} // namespace

// A fresh Dumper per call keeps list numbering from leaking between documents.
QString dumpDocument(const QTextDocument *document, DumpOptions options)
{
    return Dumper(document, options).run();
}
