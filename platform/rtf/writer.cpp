/*
 * Serialises a QTextDocument, a selection or a fragment into RTF using code page 1251. Each Writer
 * entry point builds an Emitter, whose run walks the root frame's blocks and tables depth first,
 * appending paragraph and run control words to a body buffer while registering fonts, colours and
 * lists in its own tables. Only after the walk does run prepend the font, colour and list tables
 * and page setup, so the header lists every index the body uses. Character state is kept in m_cur,
 * so each run writes only the keywords that changed.
 */
#include "writer.h"

#include "codepage.h"
#include "framecontent.h"
#include "protection.h"

#include <lxlib/lxnls.h>

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <vector>

namespace rtf {

namespace {

// 1440 twips per inch over 96 pixels per inch gives 15.
constexpr double TwipsPerPixel = 15.0;
// A4 less the margins the orders are printed with (71 and 43 points), in twips
constexpr int TextWidth = 11906 - 1420 - 860;

// Pixels to rounded twips, clamped to ±31680 (2112 px); 10 px gives 150.
int twips(double pixels)
{
    return int(std::lround(std::clamp(pixels * TwipsPerPixel, -31680.0, 31680.0)));
}

// Character state of a run as written: font and colours are indices into the Emitter's tables,
// size is in half-points, underline indexes the keyword table in setProps (0 none to 6 wave) and
// valign is 0 normal, 1 super, 2 sub. The defaulted equality lets setProps skip unchanged runs.
struct Props
{
    int font = 0;
    // 24 half-points is 12 pt; the constructor replaces it with the document's start size.
    int size = 24;
    // 0 is the automatic colour, the empty first entry of the colour table.
    int fg = 0;
    int bg = 0;
    uint8_t underline = 0;
    uint8_t valign = 0;
    bool bold = false, italic = false, strike = false, protect = false, caps = false,
         smallCaps = false;
    bool operator==(const Props &) const = default;
};

// Does one conversion: built for one document, run once, with its tables growing while the body is
// written.
class Emitter
{
public:
    // m_doc is walked and m_resources resolves image names; they differ when a selection is copied
    // into a temporary document. The default family is registered first, so it is font 0, matching
    // \deff0. A 14 pt default gives m_startSize 28, and m_cur starts at that size so the first run
    // writes no \fs.
    Emitter(const QTextDocument *document, const QTextDocument *resources)
        : m_doc(document)
        , m_resources(resources)
        , m_cp(CodePage::get(1251))
    {
        const QFont font = document->defaultFont();
        m_defaultFamily = font.family();
        m_defaultSize = font.pointSizeF() > 0 ? font.pointSizeF() : 12.0;
        fontIndex(m_defaultFamily);
        m_cur.size = m_startSize = std::clamp(int(std::lround(m_defaultSize * 2)), 2, 3276);
        m_body.reserve(4096);
    }

    QByteArray run();

private:
    void frameContent(QTextFrame *frame, int depth, int width);
    void block(const QTextBlock &block, int depth, const char *end);
    void table(QTextTable *table, int depth, int width);
    void paraProps(const QTextBlock &block, int depth);
    void setProps(const Props &p);
    Props props(const QTextCharFormat &f, int formatIndex);
    void image(const QTextImageFormat &f);
    void text(QStringView s);
    void number(int v) { m_body.append(QByteArray::number(v)); }
    void kw(const char *word, int v)
    {
        m_body.append(word);
        number(v);
    }
    int fontIndex(const QString &family);
    int colourIndex(const QColor &c);
    static void escape(QByteArray &out, QStringView s, const CodePage *cp);

    const QTextDocument *m_doc;
    const QTextDocument *m_resources;
    const CodePage *m_cp;
    QString m_defaultFamily;
    double m_defaultSize;
    int m_startSize = 24;
    QByteArray m_body;
    Props m_cur;
    QStringList m_fonts;
    QHash<QString, int> m_fontIndex;
    // Opaque colours in order of first use; entry k is colour index k+1.
    QList<QRgb> m_colours;
    QHash<QRgb, int> m_colourIndex;
    // Props per character format index, so fragments sharing a format are converted once; block
    // formats pass -1 and are never cached.
    QHash<int, Props> m_propsCache;
    // Lists in order of first use; position k is written as \ls and \listid k+1.
    std::vector<QTextList *> m_lists;
    QHash<QTextList *, int> m_listIndex;
};

// Returns a family's font table index, appending it on first use.
int Emitter::fontIndex(const QString &family)
{
    auto it = m_fontIndex.constFind(family);
    if (it != m_fontIndex.cend())
        return *it;
    m_fonts << family;
    const int index = int(m_fonts.size()) - 1;
    m_fontIndex.insert(family, index);
    return index;
}

// Indices start at 1 because the table's first slot is the automatic colour. Alpha is forced
// opaque, so one RGB with different alphas shares one entry.
int Emitter::colourIndex(const QColor &c)
{
    const QRgb rgb = c.rgb() | 0xFF000000u;
    auto it = m_colourIndex.constFind(rgb);
    if (it != m_colourIndex.cend())
        return *it;
    m_colours << rgb;
    const int index = int(m_colours.size()); // 0 is the automatic colour
    m_colourIndex.insert(rgb, index);
    return index;
}

void Emitter::escape(QByteArray &out, QStringView s, const CodePage *cp)
{
    static const char hex[] = "0123456789abcdef";
    for (QChar ch : s) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            switch (u) {
            case '\\':
            case '{':
            case '}':
                out.append('\\');
                out.append(char(u));
                break;
            case '\t':
                out.append("\\tab ");
                break;
            default:
                if (u >= 0x20)
                    out.append(char(u));
                break;
            }
            continue;
        }
        switch (u) {
        case QChar::LineSeparator:
            out.append("\\line ");
            continue;
        case QChar::ParagraphSeparator:
            out.append("\\par ");
            continue;
        case 0x00A0:
            out.append("\\~");
            continue;
        case 0x00AD:
            out.append("\\-");
            continue;
        case 0x2011:
            out.append("\\_");
            continue;
        case QChar::ObjectReplacementCharacter:
            continue;
        default:
            break;
        }
        const int b = cp->toByte(u);
        if (b >= 0) {
            out.append("\\'");
            out.append(hex[b >> 4]);
            out.append(hex[b & 15]);
        } else {
            out.append("\\u");
            out.append(QByteArray::number(int(int16_t(u))));
            out.append('?');
        }
    }
}

void Emitter::text(QStringView s)
{
    escape(m_body, s, m_cp);
}

// Size comes from the point size, else the pixel size at 0.75 pt per pixel, else the default; it
// is doubled into half-points and clamped to 2..3276, so 16 px gives \fs24. Weights from DemiBold
// up count as bold. Colours are registered only when the format sets a brush other than NoBrush,
// so unset ones stay 0.
Props Emitter::props(const QTextCharFormat &f, int formatIndex)
{
    if (formatIndex >= 0) {
        auto it = m_propsCache.constFind(formatIndex);
        if (it != m_propsCache.cend())
            return *it;
    }
    Props p;
    QString family;
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty())
        family = families.first();
    if (family.isEmpty())
        family = m_defaultFamily;
    p.font = fontIndex(family);
    double size = m_defaultSize;
    if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
        size = f.fontPointSize();
    else if (f.hasProperty(QTextFormat::FontPixelSize)
             && f.intProperty(QTextFormat::FontPixelSize) > 0)
        size = f.intProperty(QTextFormat::FontPixelSize) * 0.75;
    p.size = std::clamp(int(std::lround(size * 2)), 2, 3276);
    p.bold = f.fontWeight() >= QFont::DemiBold;
    p.italic = f.fontItalic();
    // Any style not listed here, single underline included, maps to 1.
    switch (f.underlineStyle()) {
    case QTextCharFormat::NoUnderline:
        p.underline = 0;
        break;
    case QTextCharFormat::DashUnderline:
        p.underline = 2;
        break;
    case QTextCharFormat::DotLine:
        p.underline = 3;
        break;
    case QTextCharFormat::DashDotLine:
        p.underline = 4;
        break;
    case QTextCharFormat::DashDotDotLine:
        p.underline = 5;
        break;
    case QTextCharFormat::WaveUnderline:
    case QTextCharFormat::SpellCheckUnderline:
        p.underline = 6;
        break;
    default:
        p.underline = 1;
        break;
    }
    p.strike = f.fontStrikeOut();
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        p.valign = 1;
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        p.valign = 2;
    p.caps = f.fontCapitalization() == QFont::AllUppercase;
    p.smallCaps = f.fontCapitalization() == QFont::SmallCaps;
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        p.fg = colourIndex(f.foreground().color());
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        p.bg = colourIndex(f.background().color());
    p.protect = Protection::isProtected(f);
    // Only real format indices are cached.
    if (formatIndex >= 0)
        m_propsCache.insert(formatIndex, p);
    return p;
}

// Appends keywords only for fields that differ from m_cur, then one space to end the last keyword
// before text. Character keywords outlive \pard, so this state carries from one paragraph to the
// next.
void Emitter::setProps(const Props &p)
{
    if (p == m_cur)
        return;
    if (p.font != m_cur.font)
        kw("\\f", p.font);
    if (p.size != m_cur.size)
        kw("\\fs", p.size);
    if (p.bold != m_cur.bold)
        m_body.append(p.bold ? "\\b" : "\\b0");
    if (p.italic != m_cur.italic)
        m_body.append(p.italic ? "\\i" : "\\i0");
    // props keeps underline in 0..6, the range of this table.
    if (p.underline != m_cur.underline) {
        static const char *const words[]
                = {"\\ulnone", "\\ul", "\\uldash", "\\uld", "\\uldashd", "\\uldashdd", "\\ulwave"};
        m_body.append(words[p.underline]);
    }
    if (p.strike != m_cur.strike)
        m_body.append(p.strike ? "\\strike" : "\\strike0");
    if (p.valign != m_cur.valign)
        m_body.append(p.valign == 1 ? "\\super" : p.valign == 2 ? "\\sub" : "\\nosupersub");
    if (p.caps != m_cur.caps)
        m_body.append(p.caps ? "\\caps" : "\\caps0");
    if (p.smallCaps != m_cur.smallCaps)
        m_body.append(p.smallCaps ? "\\scaps" : "\\scaps0");
    if (p.fg != m_cur.fg)
        kw("\\cf", p.fg);
    if (p.bg != m_cur.bg)
        kw("\\chcbpat", p.bg);
    if (p.protect != m_cur.protect)
        m_body.append(p.protect ? "\\protect" : "\\protect0");
    m_body.append(' ');
    m_cur = p;
}

// Starts with \pard, which resets paragraph properties, then writes only nonzero ones. depth is
// the table nesting: 1 adds \intbl, deeper levels add \itap. A list item adds its list's indent
// levels (at least one) and a 360-twip hanging first line: with indentWidth 40 px and list indent
// 1, \li600\fi-360.
void Emitter::paraProps(const QTextBlock &b, int depth)
{
    const QTextBlockFormat f = b.blockFormat();
    m_body.append("\\pard");
    if (depth > 0) {
        m_body.append("\\intbl");
        if (depth > 1)
            kw("\\itap", depth);
    }
    const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignRight)
        m_body.append("\\qr");
    else if (align & Qt::AlignHCenter)
        m_body.append("\\qc");
    else if (align & Qt::AlignJustify)
        m_body.append("\\qj");
    QTextList *list = b.textList();
    double left = f.leftMargin() + f.indent() * m_doc->indentWidth();
    int first = twips(f.textIndent());
    if (list) {
        left += std::max(1, list->format().indent()) * m_doc->indentWidth();
        first -= 360;
    }
    if (int li = twips(left))
        kw("\\li", li);
    if (int ri = twips(f.rightMargin()))
        kw("\\ri", ri);
    if (first)
        kw("\\fi", first);
    if (int sb = twips(f.topMargin()))
        kw("\\sb", sb);
    if (int sa = twips(f.bottomMargin()))
        kw("\\sa", sa);
    // Proportional heights are percent of single spacing, 240 in \sl with \slmult1, so 150 gives
    // \sl360. A fixed height is written negative, a minimum one positive.
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        if (f.lineHeight() != 100 && f.lineHeight() > 0)
            kw("\\sl", int(std::lround(f.lineHeight() * 240 / 100))), m_body.append("\\slmult1");
        break;
    case QTextBlockFormat::FixedHeight:
        kw("\\sl", -twips(f.lineHeight())), m_body.append("\\slmult0");
        break;
    case QTextBlockFormat::MinimumHeight:
        kw("\\sl", twips(f.lineHeight())), m_body.append("\\slmult0");
        break;
    default:
        break;
    }
    // Tab types without a keyword of their own get only \tx.
    for (const QTextOption::Tab &tab : f.tabPositions()) {
        if (tab.type == QTextOption::RightTab)
            m_body.append("\\tqr");
        else if (tab.type == QTextOption::CenterTab)
            m_body.append("\\tqc");
        else if (tab.type == QTextOption::DelimiterTab)
            m_body.append("\\tqdec");
        kw("\\tx", twips(tab.position));
    }
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        m_body.append("\\pagebb");
    // Heading levels 1 to 9 become outline levels 0 to 8.
    if (f.headingLevel() > 0 && f.headingLevel() <= 9)
        kw("\\outlinelevel", f.headingLevel() - 1);
    // A list gets its 1-based \ls number on first use; the level is its indent less one, clamped
    // to the nine levels run defines.
    if (list) {
        auto it = m_listIndex.constFind(list);
        int ls;
        if (it == m_listIndex.cend()) {
            m_lists.push_back(list);
            ls = int(m_lists.size());
            m_listIndex.insert(list, ls);
        } else {
            ls = *it;
        }
        kw("\\ls", ls);
        kw("\\ilvl", std::clamp(list->format().indent() - 1, 0, 8));
        // the marker as text, for readers without lists
        m_body.append("{\\listtext\\pard\\plain");
        // \plain resets character formatting inside the group, so font and size are restated from
        // m_cur; the closing brace restores the outer state.
        kw("\\f", m_cur.font);
        kw("\\fs", m_cur.size);
        m_body.append(' ');
        switch (list->format().style()) {
        case QTextListFormat::ListDisc:
            m_body.append("\\'95");
            break;
        case QTextListFormat::ListCircle:
            m_body.append('o');
            break;
        case QTextListFormat::ListSquare:
            m_body.append("\\u9642?");
            break;
        // Other styles write the list's own item text for this block.
        default:
            text(list->itemText(b));
            break;
        }
        m_body.append("\\tab}");
    } else {
        // Without a list the space ends the last paragraph keyword.
        m_body.append(' ');
    }
}

// Writes the paragraph properties, then each fragment's run properties and its text or image, then
// end, which the caller picks: \par, \cell or \nestcell.
void Emitter::block(const QTextBlock &b, int depth, const char *end)
{
    paraProps(b, depth);
    bool any = false;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const QTextCharFormat f = fragment.charFormat();
        if (f.isImageFormat()) {
            setProps(props(f, fragment.charFormatIndex()));
            image(f.toImageFormat());
            any = true;
            continue;
        }
        setProps(props(f, fragment.charFormatIndex()));
        text(fragment.text());
        any = true;
    }
    if (!any) {
        // the size of an empty line is that of its paragraph mark
        setProps(props(b.charFormat(), -1));
    }
    m_body.append(end);
    m_body.append("\r\n");
}

// Resolves the image name in m_resources, accepting QImage, QPixmap or encoded bytes; if nothing
// decodes, no picture is written. The image is re-encoded as PNG; \picw and \pich are its pixel
// size, while the goal sizes use the format's width and height when positive, so a 200 px wide
// format gives \picwgoal3000.
void Emitter::image(const QTextImageFormat &f)
{
    const QVariant v = m_resources->resource(QTextDocument::ImageResource, QUrl(f.name()));
    QImage img;
    if (v.typeId() == QMetaType::QImage)
        img = v.value<QImage>();
    else if (v.typeId() == QMetaType::QPixmap)
        img = v.value<QPixmap>().toImage();
    else if (v.typeId() == QMetaType::QByteArray)
        img.loadFromData(v.toByteArray());
    if (img.isNull())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    const double w = f.width() > 0 ? f.width() : img.width();
    const double h = f.height() > 0 ? f.height() : img.height();
    m_body.append("{\\pict\\pngblip");
    kw("\\picw", img.width());
    kw("\\pich", img.height());
    kw("\\picwgoal", twips(w));
    kw("\\pichgoal", twips(h));
    m_body.append("\r\n");
    const QByteArray hex = png.toHex();
    // 128 hex characters per line, 64 bytes each.
    for (qsizetype i = 0; i < hex.size(); i += 128) {
        m_body.append(hex.mid(i, 128));
        m_body.append("\r\n");
    }
    m_body.append('}');
}

// Writes a frame's items in order: blocks end with \par, tables go one nesting level deeper, and
// other frames are flattened into the current level.
void Emitter::frameContent(QTextFrame *frame, int depth, int width)
{
    for (const FrameContent::Item &item : FrameContent::of(frame->begin())) {
        if (!item.frame)
            block(item.block, depth, "\\par");
        else if (auto *t = qobject_cast<QTextTable *>(item.frame))
            table(t, depth + 1, width);
        else
            frameContent(item.frame, depth, width);
    }
}

// RTF repeats the definition for each row. A depth-1 table writes \trowd before its cells and \row
// after; nested tables put the definition after their cells inside \nesttableprops and end with
// \nestrow, plus a \nonesttables paragraph for readers without nesting.
void Emitter::table(QTextTable *t, int depth, int width)
{
    const QTextTableFormat tf = t->format();
    const int rows = t->rows();
    const int cols = t->columns();
    if (rows <= 0 || cols <= 0)
        return;
    // The caller's width, or the table's fixed or percentage width: 50% of 9626 gives 4813.
    int avail = width;
    if (tf.width().type() == QTextLength::FixedLength)
        avail = twips(tf.width().rawValue());
    else if (tf.width().type() == QTextLength::PercentageLength)
        avail = int(width * tf.width().rawValue() / 100);
    const QList<QTextLength> cons = tf.columnWidthConstraints();
    std::vector<int> w(size_t(cols), -1);
    int used = 0, variable = 0;
    // Fixed and percentage columns are measured first; the others share what is left evenly, at
    // least 300 twips, and every column gets at least 30. With 9626 available and one 100 px
    // column (1500), two free columns get 4063 each.
    for (int c = 0; c < cols; ++c) {
        if (c < cons.size() && cons[c].type() == QTextLength::FixedLength)
            w[size_t(c)] = twips(cons[c].rawValue());
        else if (c < cons.size() && cons[c].type() == QTextLength::PercentageLength)
            w[size_t(c)] = int(avail * cons[c].rawValue() / 100);
        if (w[size_t(c)] >= 0)
            used += w[size_t(c)];
        else
            ++variable;
    }
    for (int c = 0; c < cols; ++c) {
        if (w[size_t(c)] < 0)
            w[size_t(c)] = std::max(300, (avail - used) / variable);
        w[size_t(c)] = std::max(w[size_t(c)], 30);
    }
    const int left = twips(tf.leftMargin());
    std::vector<int> edges(static_cast<size_t>(cols));
    // Right boundaries from the left margin, as \cellx needs: widths 1500, 4063, 4063 with left 0
    // give 1500, 5563, 9626.
    int x = left;
    for (int c = 0; c < cols; ++c)
        edges[size_t(c)] = x += w[size_t(c)];
    const bool border = tf.border() > 0 && tf.borderStyle() != QTextFrameFormat::BorderStyle_None;
    // the space left and right of the text: the cells' own, or the table's
    const QTextTableCellFormat firstCell = t->cellAt(0, 0).format().toTableCellFormat();
    const int gap = twips(firstCell.hasProperty(QTextFormat::TableCellLeftPadding)
                                  ? firstCell.leftPadding()
                                  : tf.cellPadding());

    for (int r = 0; r < rows; ++r) {
        QByteArray def = "\\trowd\\trgaph" + QByteArray::number(gap) + "\\trleft"
                         + QByteArray::number(left);
        if (tf.alignment() & Qt::AlignHCenter)
            def += "\\trqc";
        else if (tf.alignment() & Qt::AlignRight)
            def += "\\trqr";
        if (border)
            def += "\\trbrdrt\\brdrs\\brdrw10\\trbrdrl\\brdrs\\brdrw10\\trbrdrb\\brdrs\\brdrw10"
                   "\\trbrdrr\\brdrs\\brdrw10\\trbrdrh\\brdrs\\brdrw10\\trbrdrv\\brdrs\\brdrw10";
        struct Slot
        {
            QTextTableCell cell;
            bool covered;
            int width;
        };
        std::vector<Slot> cellSlots;
        // A cell spanning columns moves c past its span and gets one \cellx at its last column's
        // edge. A slot whose cell starts on an earlier row continues a vertical merge (\clvmrg); a
        // cell with rowSpan above 1 starts one (\clvmgf).
        for (int c = 0; c < cols;) {
            const QTextTableCell cell = t->cellAt(r, c);
            const int span = std::max(1, cell.columnSpan());
            const int last = std::min(cols, c + span) - 1;
            const bool covered = cell.row() != r;
            if (covered)
                def += "\\clvmrg";
            else if (cell.rowSpan() > 1)
                def += "\\clvmgf";
            if (border)
                def += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                       "\\clbrdrr\\brdrs\\brdrw10";
            const QTextTableCellFormat cf = cell.format().toTableCellFormat();
            if (cf.hasProperty(QTextFormat::BackgroundBrush)
                && cf.background().style() != Qt::NoBrush)
                def += "\\clcbpat" + QByteArray::number(colourIndex(cf.background().color()));
            def += "\\cellx" + QByteArray::number(edges[size_t(last)]);
            cellSlots.push_back(
                    Slot{cell, covered, edges[size_t(last)] - (c ? edges[size_t(c - 1)] : left)});
            c = last + 1;
        }
        const char *end = depth > 1 ? "\\nestcell" : "\\cell";
        if (depth == 1) {
            m_body.append(def);
            m_body.append("\r\n");
        }
        // Covered slots still get an empty cell so the cell count matches the \cellx entries.
        for (const Slot &s : cellSlots) {
            if (s.covered) {
                m_body.append("\\pard\\intbl");
                if (depth > 1)
                    kw("\\itap", depth);
                m_body.append(end);
                m_body.append("\r\n");
                continue;
            }
            // the cell's blocks and tables; the last block ends the cell
            const std::vector<FrameContent::Item> items = FrameContent::of(s.cell.begin());
            for (size_t i = 0; i < items.size(); ++i) {
                if (QTextFrame *child = items[i].frame) {
                    if (auto *nested = qobject_cast<QTextTable *>(child))
                        table(nested, depth + 1, std::max(600, s.width - 2 * gap));
                } else {
                    const bool lastItem = i + 1 == items.size();
                    block(items[i].block, depth, lastItem ? end : "\\par");
                }
            }
            // When the cell has no block last, being empty or ending in a table, a closing
            // paragraph carries the cell mark.
            if (items.empty() || items.back().frame) {
                m_body.append("\\pard\\intbl");
                if (depth > 1)
                    kw("\\itap", depth);
                m_body.append(end);
                m_body.append("\r\n");
            }
        }
        if (depth == 1) {
            m_body.append("\\row\r\n");
        } else {
            m_body.append("{\\*\\nesttableprops");
            m_body.append(def);
            m_body.append("\\nestrow}{\\nonesttables\\par}\r\n");
        }
    }
}

// The body comes first so every font, colour and list is registered before the header tables are
// written in index order.
QByteArray Emitter::run()
{
    frameContent(m_doc->rootFrame(), 0, TextWidth);

    QByteArray out;
    out.reserve(m_body.size() + 1024);
    out.append("{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl");
    for (int i = 0; i < m_fonts.size(); ++i) {
        out.append("{\\f" + QByteArray::number(i) + "\\fnil\\fcharset204 ");
        escape(out, m_fonts[i], m_cp);
        out.append(";}");
    }
    // The colour table opens with an empty entry, automatic colour 0.
    out.append("}\r\n{\\colortbl;");
    for (QRgb rgb : m_colours)
        out.append("\\red" + QByteArray::number(qRed(rgb)) + "\\green"
                   + QByteArray::number(qGreen(rgb)) + "\\blue" + QByteArray::number(qBlue(rgb))
                   + ';');
    out.append("}\r\n");
    if (!m_lists.empty()) {
        out.append("{\\*\\listtable");
        for (size_t k = 0; k < m_lists.size(); ++k) {
            const QTextListFormat lf = m_lists[k]->format();
            const int style = lf.style();
            // 23 for the three bullet styles, 1 to 4 for the roman and alpha styles, 0 otherwise.
            int nfc = 0;
            switch (style) {
            case QTextListFormat::ListDisc:
            case QTextListFormat::ListCircle:
            case QTextListFormat::ListSquare:
                nfc = 23;
                break;
            case QTextListFormat::ListUpperRoman:
                nfc = 1;
                break;
            case QTextListFormat::ListLowerRoman:
                nfc = 2;
                break;
            case QTextListFormat::ListUpperAlpha:
                nfc = 3;
                break;
            case QTextListFormat::ListLowerAlpha:
                nfc = 4;
                break;
            default:
                nfc = 0;
                break;
            }
            const QByteArray id = QByteArray::number(int(k) + 1);
            out.append("\r\n{\\list\\listtemplateid" + id);
            // Nine levels per list, differing only in placeholder and indent. Level text starts
            // with its length: bullets are one character; numbers are prefix, the \'0N placeholder
            // for level N and the suffix ('.' by default), with levelnumbers giving the
            // placeholder's position. No prefix and suffix '.' give \'02\'00. with levelnumbers
            // \'01.
            for (int level = 0; level < 9; ++level) {
                out.append("{\\listlevel\\levelnfc" + QByteArray::number(nfc) + "\\levelnfcn"
                           + QByteArray::number(nfc)
                           + "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1{\\leveltext");
                QByteArray numbers;
                if (nfc == 23) {
                    out.append("\\'01");
                    if (style == QTextListFormat::ListCircle)
                        out.append('o');
                    else if (style == QTextListFormat::ListSquare)
                        out.append("\\u9642?");
                    else
                        out.append("\\'95");
                } else {
                    const QString prefix = lf.numberPrefix();
                    const QString suffix = lf.hasProperty(QTextFormat::ListNumberSuffix)
                                                   ? lf.numberSuffix()
                                                   : QStringLiteral(".");
                    const int length
                            = int(std::min<qsizetype>(prefix.size() + 1 + suffix.size(), 255));
                    static const char hex[] = "0123456789abcdef";
                    out.append("\\'");
                    out.append(hex[length >> 4]);
                    out.append(hex[length & 15]);
                    escape(out, prefix, m_cp);
                    out.append("\\'0" + QByteArray::number(level));
                    escape(out, suffix, m_cp);
                    const int at = int(std::min<qsizetype>(prefix.size() + 1, 255));
                    numbers.append("\\'");
                    numbers.append(hex[at >> 4]);
                    numbers.append(hex[at & 15]);
                }
                // Each level is one indent width deeper, with a 360-twip hanging first line as in
                // paraProps: 40 px gives 600, 1200 and so on.
                out.append(";}{\\levelnumbers" + numbers + ";}\\fi-360\\li"
                           + QByteArray::number((level + 1) * twips(m_doc->indentWidth())) + "}");
            }
            out.append("{\\listname ;}\\listid" + id + '}');
        }
        out.append("}\r\n{\\*\\listoverridetable");
        // Each list is used through an override of the same number, so \ls k refers to \listid k.
        for (size_t k = 0; k < m_lists.size(); ++k) {
            const QByteArray id = QByteArray::number(int(k) + 1);
            out.append("{\\listoverride\\listid" + id + "\\listoverridecount0\\ls" + id + '}');
        }
        out.append("}\r\n");
    }
    // A4 paper with the margins TextWidth is derived from.
    out.append("\\paperw11906\\paperh16838\\margl1420\\margr860\\margt1140\\margb1140"
               "\\viewkind4\\uc1\r\n");
    // 24 half-points is the RTF default, so only a different start size is written.
    if (m_startSize != 24)
        out.append("\\fs" + QByteArray::number(m_startSize) + ' ');
    out.append(m_body);
    out.append("}\r\n");
    return out;
}

} // namespace

// The document also supplies its own image resources.
QByteArray Writer::write(const QTextDocument *document)
{
    m_error.clear();
    return Emitter(document, document).run();
}

// Copies the selection into a temporary document with the source's default font and indent width,
// so sizes and indents come out as in the source; images are looked up in the source document.
QByteArray Writer::write(const QTextCursor &selection)
{
    m_error.clear();
    QTextDocument part;
    if (const QTextDocument *source = selection.document()) {
        part.setDefaultFont(source->defaultFont());
        part.setIndentWidth(source->indentWidth());
    }
    QTextCursor(&part).insertFragment(selection.selection());
    return Emitter(&part, selection.document() ? selection.document() : &part).run();
}

// No source document, so the defaults of a new QTextDocument apply and images resolve only in the
// copy.
QByteArray Writer::write(const QTextDocumentFragment &fragment)
{
    m_error.clear();
    QTextDocument part;
    QTextCursor(&part).insertFragment(fragment);
    return Emitter(&part, &part).run();
}

// QSaveFile replaces the target only when commit succeeds, so a failed write leaves an existing
// file as it was; both open and commit failures set m_error with the native path and the file's
// error.
bool Writer::writeFile(const QString &fileName, const QTextDocument *document)
{
    m_error.clear();
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = FormatText(LxTr("Не удалось записать файл %s: %s"),
                             {QDir::toNativeSeparators(fileName), file.errorString()});
        return false;
    }
    file.write(write(document));
    if (!file.commit()) {
        m_error = FormatText(LxTr("Не удалось записать файл %s: %s"),
                             {QDir::toNativeSeparators(fileName), file.errorString()});
        return false;
    }
    return true;
}

} // namespace rtf
