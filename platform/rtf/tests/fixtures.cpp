// Small documents, one per feature, that the round trips write and read.

#include "fixtures.h"

#include <velmrtf/protection.h>

#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

// Builds a character format by running the setter on a blank one, so only the properties the
// lambda sets are present.
QTextCharFormat fmt(const std::function<void(QTextCharFormat &)> &set)
{
    QTextCharFormat f;
    set(f);
    return f;
}

namespace {

// The block-format twin of fmt, for paragraph settings written inline.
QTextBlockFormat para(const std::function<void(QTextBlockFormat &)> &set)
{
    QTextBlockFormat f;
    set(f);
    return f;
}

// Every column gets a FixedLength width, so the dump prints them with "w=". The style is always
// Solid; a borderless table relies on a border of 0, which the dump reads as no border. Padding
// and spacing are zero.
QTextTableFormat fixedTable(QList<double> widths, bool border)
{
    QTextTableFormat tf;
    QList<QTextLength> lengths;
    for (double w : widths)
        lengths << QTextLength(QTextLength::FixedLength, w);
    tf.setColumnWidthConstraints(lengths);
    tf.setBorder(border ? 1 : 0);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setCellPadding(0);
    tf.setCellSpacing(0);
    return tf;
}

// Fills cells row by row, skipping positions covered by a merged cell, so each text lands in one
// real cell. Extra texts are ignored and missing ones leave cells empty.
void fill(QTextTable *t, const QStringList &texts)
{
    int i = 0;
    for (int r = 0; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() == r && cell.column() == c && i < texts.size())
                cell.firstCursorPosition().insertText(texts[i++]);
        }
}

} // namespace

// Built once as a function-local static. Each case pairs a name with a lambda that writes its
// content through a cursor on an empty document.
const std::vector<FeatureCase> &featureCases()
{
    static const std::vector<FeatureCase> cases = {
            {"CyrillicAndCharactersOutsideTheCodePage",
             [](QTextCursor &c) {
                 c.insertText(QStringLiteral("Приказ № 15 — о переводе «студентов»"));
                 c.insertBlock();
                 // Characters beyond a single-byte code page, an emoji outside the BMP, a tab,
                 // no-break space and soft hyphen, plus the RTF specials: braces and backslash.
                 c.insertText(QStringLiteral(
                         "café 中文 😀 tab\there\u00A0nbsp soft\u00ADhyphen {braces} \\ back"));
                 c.insertBlock();
                 // U+2028 is a line break inside one paragraph; the dump shows it as "<br>".
                 c.insertText(QStringLiteral("line one\u2028line two"));
             }},
            {"CharacterFormats",
             [](QTextCursor &c) {
                 c.insertText("plain ");
                 c.insertText("bold ", fmt([](auto &f) { f.setFontWeight(QFont::Bold); }));
                 c.insertText("italic ", fmt([](auto &f) { f.setFontItalic(true); }));
                 // One run per underline style, each a separate run in the dump.
                 for (auto style : {QTextCharFormat::SingleUnderline,
                                    QTextCharFormat::DashUnderline,
                                    QTextCharFormat::DotLine,
                                    QTextCharFormat::DashDotLine,
                                    QTextCharFormat::DashDotDotLine,
                                    QTextCharFormat::WaveUnderline})
                     c.insertText("under ", fmt([style](auto &f) { f.setUnderlineStyle(style); }));
                 c.insertText("strike ", fmt([](auto &f) { f.setFontStrikeOut(true); }));
                 // A fractional size checks that halves of a point survive.
                 c.insertText("big ", fmt([](auto &f) { f.setFontPointSize(20.5); }));
                 c.insertText("arial ", fmt([](auto &f) { f.setFontFamilies({"Arial"}); }));
                 c.insertText("кириллица ",
                              fmt([](auto &f) { f.setFontFamilies({"Times New Roman"}); }));
                 c.insertText("red ", fmt([](auto &f) { f.setForeground(QColor(200, 10, 20)); }));
                 c.insertText("marked ",
                              fmt([](auto &f) { f.setBackground(QColor(255, 255, 0)); }));
                 c.insertText("x", fmt([](auto &f) {
                                  f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
                              }));
                 c.insertText("2", fmt([](auto &f) {
                                  f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
                              }));
                 c.insertText(" caps",
                              fmt([](auto &f) { f.setFontCapitalization(QFont::AllUppercase); }));
                 c.insertText(" small",
                              fmt([](auto &f) { f.setFontCapitalization(QFont::SmallCaps); }));
                 // Several properties in one run check that they are kept together.
                 c.insertText(" all of them", fmt([](auto &f) {
                                  f.setFontWeight(QFont::Bold);
                                  f.setFontItalic(true);
                                  f.setFontUnderline(true);
                                  f.setFontPointSize(8);
                              }));
             }},
            {"ParagraphFormats",
             [](QTextCursor &c) {
                 // The document starts with one block, so its format is set in place; later
                 // paragraphs get theirs through insertBlock.
                 c.setBlockFormat(para([](auto &f) { f.setAlignment(Qt::AlignHCenter); }));
                 c.insertText("centre");
                 c.insertBlock(para([](auto &f) { f.setAlignment(Qt::AlignRight); }));
                 c.insertText("right");
                 c.insertBlock(para([](auto &f) { f.setAlignment(Qt::AlignJustify); }));
                 c.insertText("justify");
                 c.insertBlock(para([](auto &f) {
                     f.setLeftMargin(40);
                     f.setRightMargin(20);
                     // A negative first-line indent gives a hanging paragraph.
                     f.setTextIndent(-12);
                     f.setTopMargin(6);
                     f.setBottomMargin(10);
                 }));
                 c.insertText("indents and spacing");
                 c.insertBlock(para([](auto &f) {
                     f.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
                 }));
                 c.insertText("one and a half");
                 c.insertBlock(
                         para([](auto &f) { f.setLineHeight(20, QTextBlockFormat::FixedHeight); }));
                 c.insertText("exactly");
                 c.insertBlock(para(
                         [](auto &f) { f.setLineHeight(16, QTextBlockFormat::MinimumHeight); }));
                 c.insertText("at least");
                 // One tab of each type; the delimiter tab also carries '.' as its delimiter
                 // character.
                 c.insertBlock(para([](auto &f) {
                     f.setTabPositions(
                             {QTextOption::Tab(100, QTextOption::LeftTab),
                              QTextOption::Tab(200, QTextOption::CenterTab),
                              QTextOption::Tab(300, QTextOption::RightTab),
                              QTextOption::Tab(400, QTextOption::DelimiterTab, QChar('.'))});
                 }));
                 c.insertText("a\tb\tc\td");
                 c.insertBlock(para([](auto &f) {
                     f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                     f.setHeadingLevel(2);
                 }));
                 c.insertText("new page heading");
                 // A blank format keeps the page break and heading from carrying into the
                 // paragraphs that follow.
                 c.insertBlock(QTextBlockFormat());
                 c.insertBlock(QTextBlockFormat());
                 c.insertText("after two empty paragraphs");
             }},
            {"Lists",
             [](QTextCursor &c) {
                 c.insertText("before");
                 c.insertBlock();
                 QTextListFormat disc;
                 disc.setStyle(QTextListFormat::ListDisc);
                 // Turns the current block into the first item of a new bullet list; the pointer
                 // is kept to add a later block back.
                 QTextList *bullets = c.createList(disc);
                 c.insertText("bullet one");
                 c.insertBlock();
                 c.insertText("bullet two");
                 c.insertBlock();
                 QTextListFormat nested;
                 nested.setStyle(QTextListFormat::ListLowerAlpha);
                 nested.setIndent(2);
                 // A second list with indent 2, made from the block after "bullet two".
                 c.createList(nested);
                 c.insertText("nested a");
                 c.insertBlock();
                 // Puts the new block into the bullet list, so "bullet three" prints with the
                 // first list's number.
                 bullets->add(c.block());
                 c.insertText("bullet three");
                 for (auto style : {QTextListFormat::ListCircle,
                                    QTextListFormat::ListSquare,
                                    QTextListFormat::ListDecimal,
                                    QTextListFormat::ListUpperRoman,
                                    QTextListFormat::ListLowerRoman,
                                    QTextListFormat::ListUpperAlpha}) {
                     // A blank block format before each createList gives every style its own
                     // one-item list.
                     c.insertBlock(QTextBlockFormat());
                     QTextListFormat lf;
                     lf.setStyle(style);
                     c.createList(lf);
                     c.insertText(QStringLiteral("style %1").arg(int(style)));
                 }
                 c.insertBlock(QTextBlockFormat());
                 c.insertText("between");
                 c.insertBlock(QTextBlockFormat());
                 QTextListFormat numbered;
                 numbered.setStyle(QTextListFormat::ListDecimal);
                 numbered.setNumberPrefix("(");
                 numbered.setNumberSuffix(")");
                 QTextList *first = c.createList(numbered);
                 c.insertText("first");
                 // The interruption is an ordinary paragraph, and the next block is added back to
                 // "first", so both items print with the same list number.
                 c.insertBlock(QTextBlockFormat());
                 c.insertText("interruption");
                 c.insertBlock(QTextBlockFormat());
                 first->add(c.block());
                 c.insertText("numbering goes on");
             }},
            {"Tables",
             [](QTextCursor &c) {
                 c.insertText("bordered:");
                 QTextTable *t = c.insertTable(2, 3, fixedTable({100, 150, 200}, true));
                 fill(t, {"a1", "b1", "c1", "a2", "b2", "c2"});
                 // insertTable leaves the cursor in the first cell, so the cursor must move to the
                 // end before text goes after the table.
                 c.movePosition(QTextCursor::End);
                 c.insertText("borderless with a cell of two paragraphs:");
                 t = c.insertTable(1, 2, fixedTable({120, 120}, false));
                 // A cell with two paragraphs, the second bold, checks paragraph breaks and
                 // formats inside cells.
                 QTextCursor cc = t->cellAt(0, 0).firstCursorPosition();
                 cc.insertText("first");
                 cc.insertBlock();
                 cc.insertText("second", fmt([](auto &f) { f.setFontWeight(QFont::Bold); }));
                 c.movePosition(QTextCursor::End);
                 c.insertText("the end");
             }},
            {"MergedCellsAndShading",
             [](QTextCursor &c) {
                 // the last row keeps every column edge: RTF knows only the edges rows use
                 QTextTable *t = c.insertTable(4, 3, fixedTable({80, 90, 100}, true));
                 t->mergeCells(0, 0, 1, 2); // across
                 t->mergeCells(1, 2, 2, 1); // down
                 t->mergeCells(1, 0, 2, 2); // both
                 // Row-major fill with covered positions skipped: (0,0) wide, (0,2) r0c2, (1,0)
                 // block, (1,2) tall; row 2 is all covered, and row 3 takes x, y, z.
                 fill(t, {"wide", "r0c2", "block", "tall", "x", "y", "z"});
                 // Shading on one cell only, so the dump shows "bg" on that cell alone.
                 QTextTableCell cell = t->cellAt(0, 2);
                 QTextTableCellFormat cf = cell.format().toTableCellFormat();
                 cf.setBackground(QColor(0xcc, 0xdd, 0xee));
                 cell.setFormat(cf);
             }},
            {"NestedTable",
             [](QTextCursor &c) {
                 c.insertText("outer:");
                 QTextTable *outer = c.insertTable(1, 2, fixedTable({300, 200}, true));
                 QTextCursor cc = outer->cellAt(0, 0).firstCursorPosition();
                 cc.insertText("before inner");
                 cc.insertBlock();
                 // A table inside a cell of another, after a paragraph in that cell.
                 QTextTable *inner = cc.insertTable(2, 2, fixedTable({100, 100}, true));
                 fill(inner, {"i11", "i12", "i21", "i22"});
                 // Moves from the inner table's last position to the block after it, still inside
                 // the outer cell.
                 cc = inner->lastCursorPosition();
                 cc.movePosition(QTextCursor::NextBlock);
                 cc.insertText("after inner");
                 outer->cellAt(0, 1).firstCursorPosition().insertText("right");
                 c.movePosition(QTextCursor::End);
                 c.insertText("after");
             }},
            {"TableClosesTheDocument",
             [](QTextCursor &c) {
                 // The document ends straight after a table, with an empty last cell.
                 QTextTable *t = c.insertTable(2, 2, fixedTable({100, 100}, false));
                 fill(t, {"1", "2", "3", ""});
             }},
            {"Protection",
             [](QTextCursor &c) {
                 QTextCharFormat prot;
                 // Protection is a property on a character format set through rtf::Protection; the
                 // dump marks it "prot".
                 rtf::Protection::setProtected(prot, true);
                 c.insertText("Приказываю: ", prot);
                 // A blank format keeps the unprotected text from taking on the protection of the
                 // run before it.
                 c.insertText("free text ", QTextCharFormat());
                 // Protection combined with bold checks that it survives beside other properties.
                 QTextCharFormat boldProt = prot;
                 boldProt.setFontWeight(QFont::Bold);
                 c.insertText("bold protected", boldProt);
                 QTextTable *t = c.insertTable(1, 2, fixedTable({100, 100}, true));
                 // Protected text inside a cell, next to an unprotected cell.
                 t->cellAt(0, 0).firstCursorPosition().insertText("protected cell", prot);
                 t->cellAt(0, 1).firstCursorPosition().insertText("free cell");
             }},
            {"Picture",
             [](QTextCursor &c) {
                 QImage img(12, 7, QImage::Format_ARGB32);
                 img.fill(Qt::blue);
                 // The temporary QPainter ends painting at the end of this statement, before the
                 // image is stored as a resource.
                 QPainter(&img).fillRect(2, 2, 4, 3, Qt::red);
                 c.document()->addResource(QTextDocument::ImageResource, QUrl("photo"), img);
                 QTextImageFormat f;
                 f.setName("photo");
                 // The display size is twice the pixel size, so the dump shows "[image 12x7 at
                 // 24x14]" and both sizes are checked.
                 f.setWidth(24);
                 f.setHeight(14);
                 c.insertText("picture: ");
                 c.insertImage(f);
                 c.insertText(" after");
             }},
            {"EmptyDocument", [](QTextCursor &) {}},
    };
    return cases;
}
