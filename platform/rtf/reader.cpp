/*
 * Reads RTF into a QTextDocument in two passes. Parser::parse lexes the bytes and keeps a stack of
 * group states (destination, character and paragraph properties). While doing so it fills the
 * font, colour, style and list tables and builds a tree of Blocks, Tables, Rows and Cells whose
 * formats are indices into deduplicated format vectors. emitTo then writes that tree through a
 * QTextCursor in one edit block, creating lists, tables, merged cells and images. Limits on group
 * depth, table depth, columns, tabs and measures keep any input bounded. Problems become warnings;
 * only a text that fails the header check is an error.
 */
#include "reader.h"

#include "codepage.h"
#include "protection.h"

#include <lxlib/lxnls.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rtf {

namespace {

// Bounds ensureDepth and the \itap clamp. m_rowDefs holds one RowDef per depth, and index 0 is
// never used.
constexpr int MaxTableDepth = 16;
constexpr int MaxColumns = 63; // as many as word processors allow
// Tab stops past this count are dropped in the \tx case.
constexpr int MaxTabs = 64;
constexpr int MaxTwips = 31680;        // 22 inches, the widest page word processors know
// Twips become pixels by dividing by 15, so 1440 twips give 96 px.
constexpr double TwipsPerPixel = 15.0; // 20 twips a point, 4/3 pixels a point

// controlWord already keeps parameters within int range; this narrows them to each keyword's own
// range.
int clampInt(long long v, int lo, int hi)
{
    return int(std::clamp<long long>(v, lo, hi));
}

// Says where the text and keywords of the current group go. Each group starts with its parent's
// destination, and a destination keyword changes it for that group only.
enum class Dest : uint8_t {
    Text,
    FontTable,
    ColorTable,
    ListTable,
    List,
    ListLevel,
    LevelText,
    ListOverrideTable,
    ListOverride,
    Pict,
    Pn,
    NestTableProps,
    StyleSheet,
};

// Character properties as the keywords set them. They double as the hash key that dedupes
// character formats, so every field must take part in both == and qHash.
struct CharProps
{
    int font = -1; // -1: the document's default font
    int size = 24; // half-points
    int fg = -1;   // colour table index, -1: automatic
    int bg = -1;
    uint8_t underline = 0; // QTextCharFormat::UnderlineStyle
    uint8_t valign = 0;    // 1 superscript, 2 subscript
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool protect = false;
    bool caps = false;
    bool smallCaps = false;
    bool operator==(const CharProps &) const = default;
};

// The six flags are packed into one integer so they hash as a single value.
size_t qHash(const CharProps &c, size_t seed = 0)
{
    return qHashMulti(seed,
                      c.font,
                      c.size,
                      c.fg,
                      c.bg,
                      c.underline,
                      c.valign,
                      (c.bold << 0) | (c.italic << 1) | (c.strike << 2) | (c.protect << 3)
                              | (c.caps << 4) | (c.smallCaps << 5));
}

// Paragraph properties. blockFormat compares them whole, tabs included, to decide whether the
// previous block format can be reused.
struct ParaProps
{
    int align = 0; // 0 left, 1 right, 2 centre, 3 justify
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slMult = false;
    bool inTable = false;
    bool pageBreakBefore = false;
    int itap = 0;
    int ls = 0, ilvl = 0;
    int pnKind = 0; // 1 bullet, 2 numbered
    int pnStyle = QTextListFormat::ListDecimal;
    int pnLevel = 1;
    int outline = -1;
    int tabType = 0;
    QList<QTextOption::Tab> tabs;
    bool operator==(const ParaProps &) const = default;
    // \itap wins when present, and \intbl alone means depth 1. So \intbl\itap2 gives depth 2, and
    // a paragraph with neither gives 0.
    int depth() const { return itap > 0 ? itap : (inTable ? 1 : 0); }
};

// One group's state. pushGroup saves a copy and popGroup restores it, which is how formatting ends
// with its group.
struct State
{
    Dest dest = Dest::Text;
    bool owner = false; // this group opened the destination
    bool hidden = false;
    int uc = 1;
    CharProps chr;
    ParaProps para;
};

// One \cellx definition: the right edge in twips, the shading colour index (-1 for none), the
// merge flags, and whether any border style was applied to the cell.
struct CellDef
{
    int right = 0;
    int shade = -1;
    bool vFirst = false, vMerge = false, hFirst = false, hMerge = false, border = false;
};

// Row geometry gathered between \trowd and \row. A gap of 108 twips is the default when \trgaph is
// absent.
struct RowDef
{
    int left = 0;
    int gap = 108;
    int align = 0;
    bool border = false;
    std::vector<CellDef> cells;
};

// A stretch of text with one character format, given as an index into m_charFormats.
struct Run
{
    QString text;
    int format;
};

struct Table;

// A paragraph, or a table standing at that place when table is set. blockFormat and markFormat
// index m_blockFormats and m_charFormats (markFormat is the paragraph mark's format). list indexes
// m_listFormats and is -1 for no list.
struct Block
{
    int blockFormat = -1;
    int markFormat = -1;
    int list = -1;
    std::vector<Run> runs;
    std::unique_ptr<Table> table;
};

struct Cell
{
    std::vector<Block> blocks;
};

struct Row
{
    std::vector<Cell> cells;
    RowDef def;
};

struct Table
{
    std::vector<Row> rows;
};

// An open table on the nesting stack. rowOpen and cellOpen say whether the next paragraph joins
// the current row and cell or starts new ones.
struct Level
{
    Table *table;
    bool rowOpen = false;
    bool cellOpen = false;
};

// A list level's number format and raw level text. A level with no \levelnfc keeps 23, which
// listFor draws as a bullet.
struct LevelDef
{
    int nfc = 23;
    QString text;
};

// Keyword ids. Several names share an id where the reader treats them alike. kwRed, kwGreen and
// kwBlue must stay consecutive because m_rgb is indexed by entry.kw - kwRed.
enum Kw : uint16_t {
    kwNone,
    // document
    kwRtf,
    kwAnsi,
    kwMac,
    kwPc,
    kwPca,
    kwAnsicpg,
    kwDeff,
    // destinations
    kwFonttbl,
    kwStylesheet,
    kwS,
    kwColortbl,
    kwSkipDest,
    kwListtable,
    kwList,
    kwListlevel,
    kwLeveltext,
    kwListoverridetable,
    kwListoverride,
    kwPict,
    kwShppict,
    kwPn,
    kwNesttableprops,
    kwIgnoreWord,
    // font and colour tables, lists
    kwF,
    kwFcharset,
    kwCpg,
    kwRed,
    kwGreen,
    kwBlue,
    kwListid,
    kwLevelnfc,
    kwLs,
    kwIlvl,
    // characters
    kwPlain,
    kwB,
    kwI,
    kwUl,
    kwUlnone,
    kwUld,
    kwUldash,
    kwUldashd,
    kwUldashdd,
    kwUlwave,
    kwStrike,
    kwFs,
    kwCf,
    kwCb,
    kwHighlight,
    kwSuper,
    kwSub,
    kwNosupersub,
    kwProtect,
    kwCaps,
    kwScaps,
    kwV,
    // paragraphs
    kwPard,
    kwQl,
    kwQr,
    kwQc,
    kwQj,
    kwLi,
    kwRi,
    kwFi,
    kwSb,
    kwSa,
    kwSl,
    kwSlmult,
    kwTx,
    kwTqr,
    kwTqc,
    kwTqdec,
    kwIntbl,
    kwItap,
    kwPagebb,
    kwOutlinelevel,
    // old-style lists
    kwPnlvlblt,
    kwPnlvlbody,
    kwPnlvl,
    kwPndec,
    kwPnucltr,
    kwPnlcltr,
    kwPnucrm,
    kwPnlcrm,
    // special characters
    kwPar,
    kwSect,
    kwLine,
    kwPage,
    kwTab,
    kwChar,
    kwU,
    kwUc,
    kwBin,
    // tables
    kwTrowd,
    kwCellx,
    kwCell,
    kwRow,
    kwNestcell,
    kwNestrow,
    kwTrleft,
    kwTrgaph,
    kwTrqc,
    kwTrqr,
    kwTrql,
    kwClvmgf,
    kwClvmrg,
    kwClmgf,
    kwClmrg,
    kwClcbpat,
    kwClbrdr,
    kwTrbrdr,
    kwBrdrOn,
    kwBrdrOff,
    // pictures
    kwPngblip,
    kwJpegblip,
    kwOtherblip,
    kwPicwgoal,
    kwPichgoal,
    kwPicscalex,
    kwPicscaley,
};

struct KwEntry
{
    Kw kw;
    char16_t ch = 0; // the character of kwChar
};

// The table is built once, on first use. Its keys view string literals, and lookups with
// string_views into the input compare by content.
const std::unordered_map<std::string_view, KwEntry> &keywords()
{
    static const std::unordered_map<std::string_view, KwEntry> map = [] {
        std::unordered_map<std::string_view, KwEntry> m;
        auto add = [&](std::string_view name, Kw kw, char16_t ch = 0) { m[name] = {kw, ch}; };
        add("rtf", kwRtf);
        add("ansi", kwAnsi);
        add("mac", kwMac);
        add("pc", kwPc);
        add("pca", kwPca);
        add("ansicpg", kwAnsicpg);
        add("deff", kwDeff);
        add("fonttbl", kwFonttbl);
        add("colortbl", kwColortbl);
        add("stylesheet", kwStylesheet);
        add("s", kwS);
        // These destinations are skipped whole, group and all, even without \*.
        for (auto name : {"info",
                          "header",
                          "headerl",
                          "headerr",
                          "headerf",
                          "footer",
                          "footerl",
                          "footerr",
                          "footerf",
                          "footnote",
                          "annotation",
                          "xe",
                          "tc",
                          "txe",
                          "pntext",
                          "listtext",
                          "nonshppict",
                          "nonesttables",
                          "fldinst",
                          "revtbl",
                          "rsidtbl",
                          "generator",
                          "themedata",
                          "colorschememapping",
                          "latentstyles",
                          "datastore",
                          "xmlnstbl",
                          "listpicture",
                          "docvar",
                          "bkmkstart",
                          "bkmkend",
                          "pgdsctbl",
                          "template",
                          "filetbl",
                          "private",
                          "atnid",
                          "atnauthor",
                          "atrfstart",
                          "atrfend",
                          "falt",
                          "panose",
                          "levelnumbers",
                          "shp",
                          "userprops",
                          "mmathPr",
                          "ftnsep",
                          "ftnsepc",
                          "aftnsep",
                          "aftnsepc",
                          "pnseclvl",
                          "pntxta",
                          "pntxtb",
                          "objdata",
                          "listoverridetable_",
                          "wgrffmtfilter",
                          "passwordhash",
                          "protusertbl",
                          "fchars",
                          "lchars",
                          "author",
                          "operator",
                          "title",
                          "subject",
                          "keywords",
                          "comment",
                          "doccomm",
                          "company",
                          "category",
                          "manager",
                          "hlinkbase",
                          "rxe",
                          "background",
                          "pgptbl"})
            add(name, kwSkipDest);
        add("listtable", kwListtable);
        add("list", kwList);
        add("listlevel", kwListlevel);
        add("leveltext", kwLeveltext);
        add("listoverridetable", kwListoverridetable);
        add("listoverride", kwListoverride);
        add("pict", kwPict);
        add("shppict", kwShppict);
        add("pn", kwPn);
        add("nesttableprops", kwNesttableprops);
        // These words are dropped but their groups are still read, so the result text of a field
        // or an object shows in the document.
        for (auto name : {"field", "fldrslt", "object", "result", "shprslt"})
            add(name, kwIgnoreWord);
        add("f", kwF);
        add("fcharset", kwFcharset);
        add("cpg", kwCpg);
        add("red", kwRed);
        add("green", kwGreen);
        add("blue", kwBlue);
        add("listid", kwListid);
        add("levelnfc", kwLevelnfc);
        add("levelnfcn", kwLevelnfc);
        add("ls", kwLs);
        add("ilvl", kwIlvl);
        add("plain", kwPlain);
        add("b", kwB);
        add("i", kwI);
        add("ul", kwUl);
        add("ulnone", kwUlnone);
        add("uld", kwUld);
        add("uldash", kwUldash);
        add("uldashd", kwUldashd);
        add("uldashdd", kwUldashdd);
        add("ulwave", kwUlwave);
        add("ulhwave", kwUlwave);
        add("ululdbwave", kwUlwave);
        // These underline kinds are read as a plain single underline.
        for (auto name : {"uldb",
                          "ulth",
                          "ulw",
                          "ulthd",
                          "ulthdash",
                          "ulthdashd",
                          "ulthdashdd",
                          "ulldash",
                          "ulthldash"})
            add(name, kwUl);
        add("strike", kwStrike);
        add("striked", kwStrike);
        add("fs", kwFs);
        add("cf", kwCf);
        add("cb", kwCb);
        add("chcbpat", kwCb);
        add("highlight", kwHighlight);
        add("super", kwSuper);
        add("sub", kwSub);
        add("nosupersub", kwNosupersub);
        add("protect", kwProtect);
        add("caps", kwCaps);
        add("scaps", kwScaps);
        add("v", kwV);
        add("pard", kwPard);
        add("ql", kwQl);
        add("qr", kwQr);
        add("qc", kwQc);
        add("qj", kwQj);
        add("qd", kwQj);
        add("li", kwLi);
        add("lin", kwLi);
        add("ri", kwRi);
        add("rin", kwRi);
        add("fi", kwFi);
        add("sb", kwSb);
        add("sa", kwSa);
        add("sl", kwSl);
        add("slmult", kwSlmult);
        add("tx", kwTx);
        add("tqr", kwTqr);
        add("tqc", kwTqc);
        add("tqdec", kwTqdec);
        add("intbl", kwIntbl);
        add("itap", kwItap);
        add("pagebb", kwPagebb);
        add("outlinelevel", kwOutlinelevel);
        add("pnlvlblt", kwPnlvlblt);
        add("pnlvlbody", kwPnlvlbody);
        add("pnlvlcont", kwPnlvlbody);
        add("pnlvl", kwPnlvl);
        add("pndec", kwPndec);
        add("pnucltr", kwPnucltr);
        add("pnlcltr", kwPnlcltr);
        add("pnucrm", kwPnucrm);
        add("pnlcrm", kwPnlcrm);
        add("par", kwPar);
        add("sect", kwSect);
        add("line", kwLine);
        add("page", kwPage);
        add("tab", kwTab);
        add("emdash", kwChar, 0x2014);
        add("endash", kwChar, 0x2013);
        add("bullet", kwChar, 0x2022);
        add("lquote", kwChar, 0x2018);
        add("rquote", kwChar, 0x2019);
        add("ldblquote", kwChar, 0x201C);
        add("rdblquote", kwChar, 0x201D);
        add("emspace", kwChar, 0x2003);
        add("enspace", kwChar, 0x2002);
        add("qmspace", kwChar, 0x2005);
        add("zwj", kwChar, 0x200D);
        add("zwnj", kwChar, 0x200C);
        add("u", kwU);
        add("uc", kwUc);
        add("bin", kwBin);
        add("trowd", kwTrowd);
        add("cellx", kwCellx);
        add("cell", kwCell);
        add("row", kwRow);
        add("nestcell", kwNestcell);
        add("nestrow", kwNestrow);
        add("trleft", kwTrleft);
        add("trgaph", kwTrgaph);
        add("trqc", kwTrqc);
        add("trqr", kwTrqr);
        add("trql", kwTrql);
        add("clvmgf", kwClvmgf);
        add("clvmrg", kwClvmrg);
        add("clmgf", kwClmgf);
        add("clmrg", kwClmrg);
        add("clcbpat", kwClcbpat);
        for (auto name : {"clbrdrt", "clbrdrl", "clbrdrb", "clbrdrr"})
            add(name, kwClbrdr);
        for (auto name : {"trbrdrt", "trbrdrl", "trbrdrb", "trbrdrr", "trbrdrh", "trbrdrv"})
            add(name, kwTrbrdr);
        for (auto name : {"brdrs",
                          "brdrth",
                          "brdrsh",
                          "brdrdb",
                          "brdrdot",
                          "brdrdash",
                          "brdrhair",
                          "brdrdashsm",
                          "brdrdashd",
                          "brdrdashdd",
                          "brdrtriple",
                          "brdrwavy",
                          "brdrinset",
                          "brdroutset",
                          "brdremboss",
                          "brdrengrave"})
            add(name, kwBrdrOn);
        add("brdrnone", kwBrdrOff);
        add("brdrnil", kwBrdrOff);
        add("pngblip", kwPngblip);
        add("jpegblip", kwJpegblip);
        for (auto name : {"emfblip", "wmetafile", "macpict", "dibitmap", "wbitmap", "pmmetafile"})
            add(name, kwOtherblip);
        add("picwgoal", kwPicwgoal);
        add("pichgoal", kwPichgoal);
        add("picscalex", kwPicscalex);
        add("picscaley", kwPicscaley);
        return m;
    }();
    return map;
}

// A one-shot reader over one buffer. parse() fills the tables and the block tree, and emitTo()
// writes that tree out. emitTo relies on parse having run first, because every format index it
// uses comes from parse.
class Parser
{
public:
    // m_rowDefs gets one entry per table depth up front, so rowDef(), finishRow and closeTop can
    // index it directly. Anything before the first brace is skipped.
    Parser(const QByteArray &data, QTextDocument *document)
        : m_p(data.constData())
        , m_end(data.constData() + data.size())
        , m_doc(document)
    {
        m_rowDefs.resize(MaxTableDepth + 1);
        while (m_p < m_end && *m_p != '{')
            ++m_p;
    }

    void parse();
    void emitTo(QTextCursor &cursor);
    QStringList warnings;

private:
    // lexing
    void controlWord();
    void controlSymbol(char c);
    void plainText();
    void hexByte();
    void word(std::string_view name, bool hasParam, int param);
    void skipGroup();
    void pushGroup();
    void popGroup();
    void warnOnce(bool &flag, const QString &text);

    // text
    void putBytes(const char *data, qsizetype size);
    void putChars(const QChar *data, qsizetype size);
    // Pending multibyte bytes are decoded first, so the character lands after them.
    void putChar(char16_t c) { flushBytes(), putChars(reinterpret_cast<const QChar *>(&c), 1); }
    void flushBytes();
    int codePage() const;
    void startRun();
    void closeRun();
    int charFormat(const CharProps &props);

    // structure
    bool paraEmpty() const { return m_para.runs.empty() && m_runText.isEmpty(); }
    void finishPara(bool force, int depth);
    void ensureDepth(int depth);
    std::vector<Block> &container();
    void closeCell(int depth);
    void finishRow(int depth);
    void closeTop();
    int blockFormat(const ParaProps &props, bool list);
    int listFor(const ParaProps &props);
    void finishPict();
    RowDef &rowDef() { return m_rowDefs[m_rowTarget]; }

    // emitting
    void emitBlocks(QTextCursor &c, const std::vector<Block> &blocks);
    void emitPara(QTextCursor &c, const Block &b);
    void emitTable(QTextCursor &c, const Table &t);

    const char *m_p;
    const char *m_end;
    QTextDocument *m_doc;

    State m_st;
    // One saved state per open group, so its size is the group depth. Emptying it ends the
    // document.
    std::vector<State> m_saved;
    bool m_started = false;
    bool m_done = false;
    // Set by \* and cleared by the next token, so it marks only the keyword that comes right after
    // it.
    bool m_star = false;
    int m_ucSkip = 0;
    bool m_warnDepth = false, m_warnBin = false;

    // The document's page, which holds until \ansi, \mac, \pc, \pca or \ansicpg changes it.
    int m_docCp = 1252;
    int m_deff = 0;
    struct Font
    {
        QString name;
        int cp = 0;
    };
    QHash<int, Font> m_fonts;
    int m_fontNum = 0;
    QString m_fontName;
    // Colour table entries in order. nullopt stands for an entry with no components, which is read
    // as automatic.
    std::vector<std::optional<QColor>> m_colors;
    // Components of the colour being read. A ';' turns them into an entry and resets them.
    int m_rgb[3] = {0, 0, 0};
    bool m_rgbSet = false;

    // List definitions by \listid, each with at most nine levels.
    QHash<int, std::vector<LevelDef>> m_listDefs;
    std::vector<LevelDef> m_curLevels;
    int m_curListId = 0;
    LevelDef m_curLevel;
    QHash<int, int> m_overrides; // \ls -> \listid
    struct Style
    {
        CharProps chr;
        ParaProps para;
    };
    QHash<int, Style> m_styles;
    // The number of the style being read inside the style sheet, or -1 between styles.
    int m_styleNum = -1;
    int m_curLs = 0;
    // The index into m_saved of the state that the \pn group sits in. The \pn keywords write their
    // list settings into that state's paragraph properties.
    int m_pnParent = -1;

    QByteArray m_bytes; // 8-bit text waiting for a multibyte code page
    QString m_runText;
    CharProps m_runProps;
    bool m_runOpen = false;
    Block m_para;
    bool m_pageBreakNext = false;

    std::vector<Block> m_body;
    std::vector<Level> m_levels;
    std::vector<RowDef> m_rowDefs;
    // The depth of the RowDef that the row keywords write. It is 1 for a top-level row and the
    // nesting depth inside \nesttableprops.
    int m_rowTarget = 1;
    CellDef m_cell;
    int m_borderTarget = 0; // 1 cell, 2 row

    QByteArray m_pict;
    int m_pictKind = 0; // 1 PNG, 2 JPEG, 3 something we cannot show
    // The pending high nibble of a hex pair in picture data, or -1 when there is none.
    int m_nibble = -1;
    int m_picGoalW = 0, m_picGoalH = 0, m_picScaleX = 100, m_picScaleY = 100;

    std::vector<QTextCharFormat> m_charFormats;
    // Maps CharProps to an index in m_charFormats. Images are appended without an entry here, so
    // each image gets a format of its own.
    QHash<CharProps, int> m_charIndex;
    std::vector<QTextBlockFormat> m_blockFormats;
    // The props and list flag of the last block format built. A paragraph with the same ones
    // reuses that index; only the previous format is ever reused.
    ParaProps m_lastPara;
    bool m_lastParaList = false;
    int m_lastParaIndex = -1;
    std::vector<QTextListFormat> m_listFormats;
    QHash<int, int> m_listIndex;
    int m_lastPnList = -1;
    // Consecutive \pn paragraphs with the same kind, style and level join one list. Any other
    // paragraph in between makes the next \pn paragraph start a new list.
    std::tuple<int, int, int> m_lastPnKey{0, 0, 0};
    bool m_lastWasPn = false;

    bool m_fresh = true; // the cursor stands in an empty paragraph the next one may take
    // One QTextList per list format index, created by the first paragraph that uses it.
    std::vector<QTextList *> m_lists;
};

void Parser::warnOnce(bool &flag, const QString &text)
{
    if (!flag)
        warnings << text;
    flag = true;
}

void Parser::parse()
{
    // Reads until the buffer ends or the group that opened the document closes. Anything after
    // that outer group is ignored.
    while (m_p < m_end && !m_done) {
        const char c = *m_p;
        switch (c) {
        case '{':
            ++m_p;
            pushGroup();
            break;
        case '}':
            ++m_p;
            popGroup();
            break;
        case '\\':
            ++m_p;
            controlWord();
            break;
        case '\r':
        case '\n':
            ++m_p;
            break;
        default:
            plainText();
            break;
        }
    }
    // An unclosed group is a warning, not an error, and what was read so far is kept.
    if (!m_done)
        warnings << LxTr("текст обрывается до конца своих групп");
    // The order matters here. Pending bytes go into the run, the run into the paragraph, and the
    // paragraph, only if it has text, into its container. Then every open table is closed.
    flushBytes();
    closeRun();
    finishPara(false, m_st.para.depth());
    ensureDepth(0);
}

void Parser::pushGroup()
{
    m_ucSkip = 0;
    m_star = false;
    // The outer brace saves the initial state, so m_saved stays non-empty until that group closes.
    if (!m_started) {
        m_started = true;
        m_saved.push_back(m_st);
        return;
    }
    if (m_st.dest == Dest::StyleSheet && m_st.owner)
        m_styleNum = 0; // a style without \s is the normal one
    // A group past the depth limit is skipped whole with its braces matched, and a warning is
    // given once. Its content is lost.
    if (int(m_saved.size()) >= Reader::MaxDepth) {
        warnOnce(m_warnDepth,
                 FormatText(LxTr("группы глубже %s уровней пропущены"),
                            {QString::number(Reader::MaxDepth)}));
        skipGroup();
        return;
    }
    m_saved.push_back(m_st);
    // The child inherits the parent's destination but not its ownership, so only the group that
    // named a destination finalizes it.
    m_st.owner = false;
}

void Parser::popGroup()
{
    m_ucSkip = 0;
    m_star = false;
    // A closing brace with no open group ends parsing.
    if (m_saved.empty()) {
        m_done = true;
        return;
    }
    // Bytes still in the multibyte buffer are decoded under this group's font and destination
    // before those are restored.
    flushBytes();
    if (m_st.owner) {
        switch (m_st.dest) {
        case Dest::FontTable:
            // A font entry that lacks a closing ';' still gets its name here, unless the font
            // already has one.
            if (!m_fontName.isEmpty() && !m_fonts[m_fontNum].name.size())
                m_fonts[m_fontNum].name = m_fontName.trimmed();
            m_fontName.clear();
            break;
        case Dest::ListLevel:
            // Levels past the ninth are dropped.
            if (m_curLevels.size() < 9)
                m_curLevels.push_back(m_curLevel);
            break;
        case Dest::List:
            if (m_curListId)
                m_listDefs[m_curListId] = std::move(m_curLevels);
            m_curLevels.clear();
            m_curListId = 0;
            break;
        case Dest::ListOverride:
            if (m_curLs && m_curListId)
                m_overrides[m_curLs] = m_curListId;
            m_curLs = 0;
            m_curListId = 0;
            break;
        case Dest::Pict:
            finishPict();
            break;
        default:
            break;
        }
    } else if (m_st.dest == Dest::StyleSheet && m_styleNum >= 0) {
        // the end of a style: what its keywords set is the style
        if (m_styles.size() < 4096)
            m_styles.insert(m_styleNum, Style{m_st.chr, m_st.para});
        // Any brace that closes a non-owning group ends the style being read, even a group nested
        // inside that style.
        m_styleNum = -1;
    }
    // A run ends at a closing brace only when the group changed the character properties.
    // Otherwise the text on both sides stays in one run.
    const bool charsChange = !(m_st.chr == m_saved.back().chr);
    if (charsChange && m_st.dest == Dest::Text)
        closeRun();
    m_st = std::move(m_saved.back());
    m_saved.pop_back();
    // Closing the outer group ends the document.
    if (m_saved.empty())
        m_done = true;
}

// Stops at the matching brace or at the buffer's end. \binN data is jumped over so that brace
// bytes inside it are not counted, with N capped to what remains.
void Parser::skipGroup()
{
    // just after '{': up to and past the matching '}'
    int depth = 1;
    while (m_p < m_end) {
        const char c = *m_p++;
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (--depth == 0)
                return;
        } else if (c == '\\' && m_p < m_end) {
            if (m_end - m_p >= 3 && std::string_view(m_p, 3) == "bin") {
                const char *q = m_p + 3;
                long long n = 0;
                while (q < m_end && *q >= '0' && *q <= '9') {
                    // Capped at 2^40, so a long digit string cannot overflow.
                    n = std::min<long long>(n * 10 + (*q - '0'), 1LL << 40);
                    ++q;
                }
                if (q < m_end && *q == ' ')
                    ++q;
                m_p = q;
                if (n > m_end - m_p)
                    n = m_end - m_p;
                m_p += n;
            } else {
                ++m_p; // an escaped brace or backslash is not a group
            }
        }
    }
}

// Letters form the name, an optional minus and digits form the parameter, and one blank after them
// belongs to the word. For example, \fs-24x gives the name fs and the parameter -24, and leaves x
// as text. The value saturates at 0x7fffffff.
void Parser::controlWord()
{
    if (m_p >= m_end)
        return;
    const char c = *m_p;
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
        ++m_p;
        controlSymbol(c);
        return;
    }
    const char *start = m_p;
    while (m_p < m_end && ((*m_p >= 'a' && *m_p <= 'z') || (*m_p >= 'A' && *m_p <= 'Z')))
        ++m_p;
    std::string_view name(start, size_t(m_p - start));
    bool hasParam = false;
    bool negative = false;
    long long value = 0;
    // A minus counts only when a digit follows. In \li-x the minus stays in the input and is read
    // as text.
    if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end && m_p[1] >= '0' && m_p[1] <= '9') {
        negative = true;
        ++m_p;
    }
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
        hasParam = true;
        value = std::min<long long>(value * 10 + (*m_p - '0'), 0x7fffffffLL);
        ++m_p;
    }
    if (m_p < m_end && *m_p == ' ')
        ++m_p;
    word(name, hasParam, int(negative ? -value : value));
}

void Parser::controlSymbol(char c)
{
    switch (c) {
    case '*':
        m_star = true;
        return;
    case '\'':
        hexByte();
        return;
    // A backslash before a line end is a paragraph mark.
    case '\r':
    case '\n':
        word("par", false, 0);
        return;
    default:
        break;
    }
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    m_star = false;
    switch (c) {
    case '\\':
    case '{':
    case '}':
        putChar(char16_t(c));
        break;
    case '~':
        putChar(0x00A0);
        break;
    case '-':
        putChar(0x00AD);
        break;
    case '_':
        putChar(0x2011);
        break;
    case '\t':
        putChar(u'\t');
        break;
    default:
        break;
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Takes up to two hex digits, and a missing or bad digit ends it early. So \'4 gives byte 4, and
// \'zz gives byte 0, which text drops, leaving zz to be read as text.
void Parser::hexByte()
{
    m_star = false;
    int v = 0;
    for (int i = 0; i < 2 && m_p < m_end; ++i) {
        const int h = hexValue(*m_p);
        if (h < 0)
            break;
        v = v * 16 + h;
        ++m_p;
    }
    if (m_ucSkip > 0) {
        --m_ucSkip;
        return;
    }
    const char b = char(v);
    putBytes(&b, 1);
}

void Parser::plainText()
{
    m_star = false;
    const char *start = m_p;
    while (m_p < m_end) {
        const char c = *m_p;
        if (c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n')
            break;
        ++m_p;
    }
    qsizetype n = m_p - start;
    if (m_ucSkip > 0) {
        const qsizetype skip = std::min<qsizetype>(m_ucSkip, n);
        m_ucSkip -= int(skip);
        start += skip;
        n -= skip;
    }
    if (n > 0)
        putBytes(start, n);
}

// Inside the font table, the font being defined supplies the page, so its name decodes with its
// own charset. Elsewhere the current font supplies it, or \deff when no font is set. A font with
// no page, or a font number not in the table, uses the document's page.
int Parser::codePage() const
{
    const int font = m_st.chr.font >= 0 ? m_st.chr.font : m_deff;
    if (m_st.dest == Dest::FontTable) {
        auto it = m_fonts.constFind(m_fontNum);
        return it != m_fonts.cend() && it->cp ? it->cp : m_docCp;
    }
    auto it = m_fonts.constFind(font);
    return it != m_fonts.cend() && it->cp ? it->cp : m_docCp;
}

void Parser::putBytes(const char *data, qsizetype size)
{
    // Bytes count only in text, the font table, the colour table and level text. Picture bytes are
    // hex, read two digits to a byte with any other byte skipped. Every other destination drops
    // its bytes.
    switch (m_st.dest) {
    case Dest::Text:
    case Dest::FontTable:
    case Dest::ColorTable:
    case Dest::LevelText:
        break;
    case Dest::Pict:
        for (qsizetype i = 0; i < size; ++i) {
            const int h = hexValue(data[i]);
            if (h < 0)
                continue;
            if (m_nibble < 0) {
                m_nibble = h;
            } else {
                m_pict.append(char(m_nibble * 16 + h));
                m_nibble = -1;
            }
        }
        return;
    default:
        return;
    }
    // Hidden text (\v) is dropped before decoding.
    if (m_st.hidden && m_st.dest == Dest::Text)
        return;
    const CodePage *cp = CodePage::get(codePage());
    // Multibyte pages gather bytes until something flushes them, because one character may be
    // split over several \' escapes. The buffer is flushed once it passes 64 KiB, which bounds its
    // size.
    if (!cp->singleByte()) {
        if (!m_bytes.isEmpty() && m_bytes.size() > (1 << 16))
            flushBytes();
        m_bytes.append(data, size);
        return;
    }
    // Bytes still pending from a multibyte page are put out first, so the text keeps its order.
    flushBytes();
    // Level text keeps control bytes, because its first character is a length and its number
    // placeholders are codes below 9.
    const bool keepControls = m_st.dest == Dest::LevelText;
    // The text path writes straight into the run buffer. It grows the buffer once and then
    // truncates the room that the dropped control bytes left unused.
    if (m_st.dest == Dest::Text) {
        if (!m_runOpen || !(m_runProps == m_st.chr))
            startRun();
        const qsizetype old = m_runText.size();
        m_runText.resize(old + size);
        QChar *out = m_runText.data() + old;
        qsizetype k = 0;
        for (qsizetype i = 0; i < size; ++i) {
            const unsigned char b = (unsigned char)data[i];
            // Control bytes other than tab are not text in RTF.
            if (b < 0x20 && b != '\t')
                continue;
            out[k++] = QChar(cp->byteToChar(b));
        }
        m_runText.truncate(old + k);
        return;
    }
    QString s;
    s.reserve(size);
    for (qsizetype i = 0; i < size; ++i) {
        const unsigned char b = (unsigned char)data[i];
        if (b < 0x20 && !keepControls)
            continue;
        s.append(QChar(cp->byteToChar(b)));
    }
    putChars(s.constData(), s.size());
}

// Decodes the pending bytes with the page current at flush time and passes them on as characters.
// std::exchange empties the buffer before the decode.
void Parser::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    const QByteArray bytes = std::exchange(m_bytes, QByteArray());
    const QString s = CodePage::get(codePage())->decode(bytes.constData(), bytes.size());
    putChars(s.constData(), s.size());
}

// In the font table a ';' ends a name, and only the first name given to a font number is kept. In
// the colour table only ';' matters: {\colortbl;\red255\green0\blue0;} gives entry 0 automatic and
// entry 1 red.
void Parser::putChars(const QChar *data, qsizetype size)
{
    switch (m_st.dest) {
    case Dest::Text:
        if (m_st.hidden)
            return;
        if (!m_runOpen || !(m_runProps == m_st.chr))
            startRun();
        m_runText.append(data, size);
        return;
    case Dest::FontTable:
        for (qsizetype i = 0; i < size; ++i) {
            if (data[i] == u';') {
                Font &f = m_fonts[m_fontNum];
                if (f.name.isEmpty())
                    f.name = m_fontName.trimmed();
                m_fontName.clear();
            } else {
                m_fontName.append(data[i]);
            }
        }
        return;
    case Dest::ColorTable:
        for (qsizetype i = 0; i < size; ++i) {
            if (data[i] != u';')
                continue;
            if (m_rgbSet)
                m_colors.emplace_back(QColor(m_rgb[0], m_rgb[1], m_rgb[2]));
            else
                m_colors.emplace_back(std::nullopt);
            m_rgb[0] = m_rgb[1] = m_rgb[2] = 0;
            m_rgbSet = false;
        }
        return;
    case Dest::LevelText:
        // Level text is capped at 64 characters.
        if (m_curLevel.text.size() < 64)
            m_curLevel.text.append(data, std::min<qsizetype>(size, 64));
        return;
    default:
        return;
    }
}

// A new run starts whenever the character properties differ from those of the open run.
void Parser::startRun()
{
    closeRun();
    m_runProps = m_st.chr;
    m_runOpen = true;
}

// An empty run leaves no trace. A run with text gets its properties turned into a format index and
// is appended to the paragraph.
void Parser::closeRun()
{
    if (!m_runOpen)
        return;
    m_runOpen = false;
    if (m_runText.isEmpty())
        return;
    m_para.runs.push_back(Run{std::move(m_runText), charFormat(m_runProps)});
    m_runText = QString();
}

// Builds a format once per distinct CharProps. The size is in half-points, so \fs24 gives 12 pt. A
// colour index outside the table, or one that points at an automatic entry, sets no colour.
int Parser::charFormat(const CharProps &props)
{
    auto it = m_charIndex.constFind(props);
    if (it != m_charIndex.cend())
        return *it;
    QTextCharFormat f;
    auto font = m_fonts.constFind(props.font >= 0 ? props.font : m_deff);
    if (font != m_fonts.cend() && !font->name.isEmpty())
        f.setFontFamilies(QStringList{font->name});
    f.setFontPointSize(props.size / 2.0);
    if (props.bold)
        f.setFontWeight(QFont::Bold);
    if (props.italic)
        f.setFontItalic(true);
    if (props.underline)
        f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(props.underline));
    if (props.strike)
        f.setFontStrikeOut(true);
    if (props.valign == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (props.valign == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (props.caps)
        f.setFontCapitalization(QFont::AllUppercase);
    else if (props.smallCaps)
        f.setFontCapitalization(QFont::SmallCaps);
    auto colour = [this](int index) -> std::optional<QColor> {
        if (index < 0 || index >= int(m_colors.size()))
            return std::nullopt;
        return m_colors[size_t(index)];
    };
    if (auto c = colour(props.fg))
        f.setForeground(*c);
    if (auto c = colour(props.bg))
        f.setBackground(*c);
    if (props.protect)
        Protection::setProtected(f, true);
    const int index = int(m_charFormats.size());
    m_charFormats.push_back(f);
    m_charIndex.insert(props, index);
    return index;
}

// Dispatches one control word. Keywords are read whatever the destination, and each case checks
// the destination it needs.
void Parser::word(std::string_view name, bool hasParam, int param)
{
    const auto &map = keywords();
    auto found = map.find(name);
    const KwEntry entry = found == map.end() ? KwEntry{kwNone} : found->second;
    const bool star = std::exchange(m_star, false);

    if (m_ucSkip > 0 && entry.kw != kwBin) {
        --m_ucSkip;
        return;
    }
    // an unknown destination marked with \* is skipped whole
    if (star) {
        switch (entry.kw) {
        case kwListtable:
        case kwListoverridetable:
        case kwPn:
        case kwShppict:
        case kwPict:
        case kwNesttableprops:
        case kwIgnoreWord:
        case kwFonttbl:
        case kwColortbl:
            break;
        default:
            // Skipping needs an open inner group; at the outer level the word is simply ignored.
            // popGroup then restores the state from before the brace.
            if (m_saved.size() > 1) {
                flushBytes();
                skipGroup();
                popGroup();
            }
            return;
        }
    }
    // A toggle without a parameter turns on, and a parameter of 0, as in \b0, turns it off.
    const int on = hasParam ? param : 1;
    // Switching the destination ends the text run and decodes pending bytes under the old
    // destination. The group then becomes the destination's owner.
    auto setDest = [this](Dest d) {
        flushBytes();
        if (m_st.dest == Dest::Text)
            closeRun();
        m_st.dest = d;
        m_st.owner = true;
    };
    CharProps &chr = m_st.chr;
    ParaProps &para = m_st.para;
    switch (entry.kw) {
    case kwNone:
    case kwRtf:
    case kwIgnoreWord:
    case kwShppict:
        return;
    case kwAnsi:
        m_docCp = 1252;
        return;
    case kwMac:
        m_docCp = 10000;
        return;
    case kwPc:
        m_docCp = 437;
        return;
    case kwPca:
        m_docCp = 850;
        return;
    case kwAnsicpg:
        if (hasParam && param > 0)
            m_docCp = param;
        return;
    case kwDeff:
        m_deff = param;
        return;
    case kwSkipDest:
        if (m_saved.size() > 1) {
            flushBytes();
            skipGroup();
            popGroup();
        }
        return;
    case kwFonttbl:
        setDest(Dest::FontTable);
        return;
    case kwColortbl:
        setDest(Dest::ColorTable);
        return;
    case kwStylesheet:
        setDest(Dest::StyleSheet);
        return;
    case kwS:
        if (m_st.dest == Dest::StyleSheet) {
            // Inside the style sheet, \s numbers the style being read. In text it applies a stored
            // style; an unknown style number changes nothing.
            m_styleNum = param;
        } else if (m_st.dest == Dest::Text) {
            // a paragraph style gives the paragraph and its text the style's formatting
            auto style = m_styles.constFind(param);
            if (style == m_styles.cend())
                return;
            ParaProps p = style->para;
            // Table nesting comes from the paragraph, not from the style. The paragraph's list
            // marks survive unless the style brings list marks of its own.
            p.inTable = para.inTable;
            p.itap = para.itap;
            if (!p.ls && !p.pnKind) {
                p.ls = para.ls;
                p.ilvl = para.ilvl;
                p.pnKind = para.pnKind;
                p.pnStyle = para.pnStyle;
                p.pnLevel = para.pnLevel;
            }
            para = p;
            // The style replaces the character properties wholesale.
            chr = style->chr;
        }
        return;
    case kwListtable:
        setDest(Dest::ListTable);
        return;
    case kwList:
        if (m_st.dest == Dest::ListTable) {
            // The list keywords count only inside their parent destination and are ignored
            // anywhere else.
            setDest(Dest::List);
            m_curLevels.clear();
            m_curListId = 0;
        }
        return;
    case kwListlevel:
        if (m_st.dest == Dest::List) {
            setDest(Dest::ListLevel);
            m_curLevel = LevelDef{};
        }
        return;
    case kwLeveltext:
        if (m_st.dest == Dest::ListLevel) {
            setDest(Dest::LevelText);
            m_curLevel.text.clear();
        } else if (m_saved.size() > 1) {
            skipGroup();
            popGroup();
        }
        return;
    case kwListoverridetable:
        setDest(Dest::ListOverrideTable);
        return;
    case kwListoverride:
        if (m_st.dest == Dest::ListOverrideTable) {
            setDest(Dest::ListOverride);
            m_curLs = 0;
            m_curListId = 0;
        }
        return;
    case kwListid:
        if (m_st.dest == Dest::List || m_st.dest == Dest::ListOverride)
            m_curListId = param;
        return;
    case kwLevelnfc:
        if (m_st.dest == Dest::ListLevel)
            m_curLevel.nfc = param;
        return;
    case kwLs:
        if (m_st.dest == Dest::ListOverride)
            m_curLs = param;
        else
            para.ls = clampInt(param, 0, 1 << 20);
        return;
    case kwIlvl:
        para.ilvl = clampInt(param, 0, 8);
        return;
    case kwPict:
        // A \pict nested inside a picture is skipped.
        if (m_st.dest == Dest::Pict) {
            if (m_saved.size() > 1) {
                skipGroup();
                popGroup();
            }
            return;
        }
        setDest(Dest::Pict);
        m_pict.clear();
        m_pictKind = 0;
        m_nibble = -1;
        m_picGoalW = m_picGoalH = 0;
        m_picScaleX = m_picScaleY = 100;
        return;
    case kwPn:
        setDest(Dest::Pn);
        // This is the parent state of the \pn group, the one holding the paragraph the list
        // keywords describe. It carries those settings once the group closes and the state is
        // restored.
        m_pnParent = int(m_saved.size()) - 1;
        return;
    case kwNesttableprops:
        setDest(Dest::NestTableProps);
        return;
    case kwF:
        if (m_st.dest == Dest::FontTable) {
            if (!m_fontName.isEmpty()) {
                Font &f = m_fonts[m_fontNum];
                if (f.name.isEmpty())
                    f.name = m_fontName.trimmed();
            }
            m_fontName.clear();
            m_fontNum = param;
            // A font number that is defined again starts over with no name and no page.
            m_fonts[m_fontNum] = Font{};
        } else {
            // Bytes pending under the old font are decoded with its page before the font changes.
            flushBytes();
            chr.font = param;
        }
        return;
    case kwFcharset:
        if (m_st.dest == Dest::FontTable)
            m_fonts[m_fontNum].cp = CodePage::fromCharset(param);
        return;
    case kwCpg:
        if (m_st.dest == Dest::FontTable && param > 0)
            m_fonts[m_fontNum].cp = param;
        return;
    case kwRed:
    case kwGreen:
    case kwBlue:
        if (m_st.dest == Dest::ColorTable) {
            m_rgb[entry.kw - kwRed] = clampInt(param, 0, 255);
            m_rgbSet = true;
        }
        return;
    case kwPlain:
        // \plain also ends hidden text.
        chr = CharProps{};
        m_st.hidden = false;
        return;
    case kwB:
        chr.bold = on != 0;
        return;
    case kwI:
        chr.italic = on != 0;
        return;
    case kwUl:
        chr.underline = on ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline;
        return;
    case kwUlnone:
        chr.underline = QTextCharFormat::NoUnderline;
        return;
    case kwUld:
        chr.underline = QTextCharFormat::DotLine;
        return;
    case kwUldash:
        chr.underline = QTextCharFormat::DashUnderline;
        return;
    case kwUldashd:
        chr.underline = QTextCharFormat::DashDotLine;
        return;
    case kwUldashdd:
        chr.underline = QTextCharFormat::DashDotDotLine;
        return;
    case kwUlwave:
        chr.underline = QTextCharFormat::WaveUnderline;
        return;
    case kwStrike:
        chr.strike = on != 0;
        return;
    case kwFs:
        // \fs with no parameter restores 12 pt; otherwise the size is kept between 1 and 1638 pt.
        chr.size = hasParam ? clampInt(param, 2, 3276) : 24;
        return;
    case kwCf:
        // \cf0 keeps colour entry 0 only when that entry is a real colour. An automatic entry 0,
        // or a negative parameter, gives -1, which means no colour.
        chr.fg = param > 0 || (param == 0 && !m_colors.empty() && m_colors[0]) ? param : -1;
        return;
    case kwCb:
    case kwHighlight:
        // \cb0 or \highlight0 means no background.
        chr.bg = param > 0 ? param : -1;
        return;
    case kwSuper:
        chr.valign = on ? 1 : 0;
        return;
    case kwSub:
        chr.valign = on ? 2 : 0;
        return;
    case kwNosupersub:
        chr.valign = 0;
        return;
    case kwProtect:
        chr.protect = on != 0;
        return;
    case kwCaps:
        chr.caps = on != 0;
        return;
    case kwScaps:
        chr.smallCaps = on != 0;
        return;
    case kwV:
        // The run is closed at \v, so the text before it keeps its own run.
        if (m_st.dest == Dest::Text)
            closeRun();
        m_st.hidden = on != 0;
        return;
    case kwPard: {
        para = ParaProps{};
        return;
    }
    case kwQl:
        para.align = 0;
        return;
    case kwQr:
        para.align = 1;
        return;
    case kwQc:
        para.align = 2;
        return;
    case kwQj:
        para.align = 3;
        return;
    case kwLi:
        para.li = clampInt(param, -MaxTwips, MaxTwips);
        return;
    case kwRi:
        para.ri = clampInt(param, -MaxTwips, MaxTwips);
        return;
    case kwFi:
        para.fi = clampInt(param, -MaxTwips, MaxTwips);
        return;
    case kwSb:
        para.sb = clampInt(param, 0, MaxTwips);
        return;
    case kwSa:
        para.sa = clampInt(param, 0, MaxTwips);
        return;
    case kwSl:
        para.sl = clampInt(param, -MaxTwips, MaxTwips);
        return;
    case kwSlmult:
        para.slMult = on != 0;
        return;
    case kwTx:
        // Each \tx adds a tab stop of the kind set by a preceding \tqr, \tqc or \tqdec, and the
        // kind then resets to left. For example, \tqr\tx2880 gives a right tab at 192 px. A
        // decimal tab aligns on '.'.
        if (para.tabs.size() < MaxTabs) {
            QTextOption::TabType type = QTextOption::LeftTab;
            if (para.tabType == 1)
                type = QTextOption::RightTab;
            else if (para.tabType == 2)
                type = QTextOption::CenterTab;
            else if (para.tabType == 3)
                type = QTextOption::DelimiterTab;
            para.tabs.append(
                    QTextOption::Tab(clampInt(param, 0, MaxTwips) / TwipsPerPixel,
                                     type,
                                     type == QTextOption::DelimiterTab ? QChar(u'.') : QChar()));
        }
        para.tabType = 0;
        return;
    case kwTqr:
        para.tabType = 1;
        return;
    case kwTqc:
        para.tabType = 2;
        return;
    case kwTqdec:
        para.tabType = 3;
        return;
    case kwIntbl:
        para.inTable = true;
        return;
    case kwItap:
        para.itap = clampInt(param, 0, MaxTableDepth);
        return;
    case kwPagebb:
        para.pageBreakBefore = on != 0;
        return;
    case kwOutlinelevel:
        // Levels 0 to 8 become heading levels 1 to 9 in blockFormat; any other value clears it.
        para.outline = param >= 0 && param < 9 ? param : -1;
        return;
    case kwPnlvlblt:
    case kwPnlvlbody:
    case kwPnlvl:
    case kwPndec:
    case kwPnucltr:
    case kwPnlcltr:
    case kwPnucrm:
    case kwPnlcrm: {
        // Old-style list keywords count only directly inside \pn, and only while its parent state
        // is still saved.
        if (m_st.dest != Dest::Pn || m_pnParent < 0 || m_pnParent >= int(m_saved.size()))
            return;
        ParaProps &owner = m_saved[size_t(m_pnParent)].para;
        switch (entry.kw) {
        case kwPnlvlblt:
            owner.pnKind = 1;
            owner.pnStyle = QTextListFormat::ListDisc;
            owner.pnLevel = 1;
            break;
        case kwPnlvlbody:
            owner.pnKind = 2;
            owner.pnLevel = 1;
            break;
        case kwPnlvl:
            owner.pnKind = 2;
            owner.pnLevel = clampInt(param, 1, 9);
            break;
        case kwPndec:
            owner.pnStyle = QTextListFormat::ListDecimal;
            break;
        case kwPnucltr:
            owner.pnStyle = QTextListFormat::ListUpperAlpha;
            break;
        case kwPnlcltr:
            owner.pnStyle = QTextListFormat::ListLowerAlpha;
            break;
        case kwPnucrm:
            owner.pnStyle = QTextListFormat::ListUpperRoman;
            break;
        case kwPnlcrm:
            owner.pnStyle = QTextListFormat::ListLowerRoman;
            break;
        default:
            break;
        }
        // A bullet list keeps the disc style whatever numbering keyword follows it.
        if (owner.pnKind == 1)
            owner.pnStyle = QTextListFormat::ListDisc;
        return;
    }
    case kwPar:
        if (m_st.dest != Dest::Text)
            return;
        flushBytes();
        // \par ends the paragraph even when it is empty. \sect and \page end it only when it has
        // text.
        finishPara(true, para.depth());
        return;
    case kwSect:
        if (m_st.dest != Dest::Text)
            return;
        flushBytes();
        finishPara(false, para.depth());
        return;
    case kwPage:
        if (m_st.dest != Dest::Text)
            return;
        flushBytes();
        finishPara(false, para.depth());
        // The page break goes on the next paragraph, as a break before it.
        m_pageBreakNext = true;
        return;
    case kwLine:
        putChar(QChar::LineSeparator);
        return;
    case kwTab:
        putChar(u'\t');
        return;
    case kwChar:
        putChar(entry.ch);
        return;
    case kwU: {
        int v = param;
        if (v < 0)
            v += 65536;
        if (v >= 0 && v <= 0xFFFF)
            putChar(char16_t(v));
        // The next uc characters are the fallback text for readers without Unicode, and they are
        // skipped.
        m_ucSkip = m_st.uc;
        return;
    }
    case kwUc:
        // At most 16 fallback characters are skipped.
        m_st.uc = clampInt(param, 0, 16);
        return;
    case kwBin: {
        long long n = hasParam ? std::max(param, 0) : 0;
        // A length that runs past the buffer's end is cut to what remains, and a warning is given
        // once.
        if (n > m_end - m_p) {
            warnOnce(m_warnBin, LxTr("двоичные данные \\bin длиннее самого текста"));
            n = m_end - m_p;
        }
        if (m_st.dest == Dest::Pict)
            m_pict.append(m_p, qsizetype(n));
        m_p += n;
        return;
    }
    case kwTrowd: {
        // Inside \nesttableprops, the row keywords define the nested row at the paragraph's depth,
        // which is at least 2. Anywhere else they define the top-level row at depth 1.
        m_rowTarget = m_st.dest == Dest::NestTableProps ? std::max(2, para.depth()) : 1;
        m_rowTarget = std::min(m_rowTarget, MaxTableDepth);
        rowDef() = RowDef{};
        m_cell = CellDef{};
        m_borderTarget = 0;
        return;
    }
    case kwCellx: {
        RowDef &def = rowDef();
        // Definitions past the cap are dropped, but the cell state is still reset for the next
        // \cellx.
        if (int(def.cells.size()) <= MaxColumns) {
            m_cell.right = clampInt(param, -MaxTwips, MaxTwips);
            def.cells.push_back(m_cell);
        }
        m_cell = CellDef{};
        m_borderTarget = 0;
        return;
    }
    case kwTrleft:
        rowDef().left = clampInt(param, -MaxTwips, MaxTwips);
        return;
    case kwTrgaph:
        rowDef().gap = clampInt(param, 0, 1440);
        return;
    case kwTrqc:
        rowDef().align = 2;
        return;
    case kwTrqr:
        rowDef().align = 1;
        return;
    case kwTrql:
        rowDef().align = 0;
        return;
    case kwClvmgf:
        m_cell.vFirst = true;
        return;
    case kwClvmrg:
        m_cell.vMerge = true;
        return;
    case kwClmgf:
        m_cell.hFirst = true;
        return;
    case kwClmrg:
        m_cell.hMerge = true;
        return;
    case kwClcbpat:
        m_cell.shade = param;
        return;
    case kwClbrdr:
        m_borderTarget = 1;
        return;
    case kwTrbrdr:
        m_borderTarget = 2;
        return;
    case kwBrdrOn:
        // A border style applies to whichever of \clbrdr? or \trbrdr? was named last. Before
        // either, it changes nothing.
        if (m_borderTarget == 1)
            m_cell.border = true;
        else if (m_borderTarget == 2)
            rowDef().border = true;
        return;
    case kwBrdrOff:
        return;
    case kwCell:
        if (m_st.dest != Dest::Text)
            return;
        flushBytes();
        // \cell always belongs to the top-level table. It ends the paragraph at depth 1, even an
        // empty one so the cell gets a paragraph, and then closes the cell.
        finishPara(true, 1);
        closeCell(1);
        return;
    case kwNestcell: {
        if (m_st.dest != Dest::Text)
            return;
        flushBytes();
        // \nestcell ends a cell of a table that is at least two deep.
        const int depth = std::max(2, para.depth());
        finishPara(true, depth);
        closeCell(depth);
        return;
    }
    case kwRow:
        if (m_st.dest != Dest::Text)
            return;
        flushBytes();
        // A paragraph is added before the row ends only when it has text, so \cell\row leaves no
        // extra empty paragraph.
        if (!paraEmpty())
            finishPara(false, 1);
        finishRow(1);
        return;
    case kwNestrow:
        flushBytes();
        // The depth of the row being closed is the paragraph's depth, bounded by the open tables
        // and never below 2.
        finishRow(std::max(2, std::min(int(m_levels.size()), para.depth())));
        return;
    case kwPngblip:
        if (m_st.dest == Dest::Pict)
            m_pictKind = 1;
        return;
    case kwJpegblip:
        if (m_st.dest == Dest::Pict)
            m_pictKind = 2;
        return;
    case kwOtherblip:
        if (m_st.dest == Dest::Pict)
            m_pictKind = 3;
        return;
    case kwPicwgoal:
        // Goal sizes are in twips. A goal of 0 leaves that side at the image's own pixel size.
        m_picGoalW = clampInt(param, 0, MaxTwips);
        return;
    case kwPichgoal:
        m_picGoalH = clampInt(param, 0, MaxTwips);
        return;
    case kwPicscalex:
        // Scales are in percent, from 1 to 1000.
        m_picScaleX = clampInt(param, 1, 1000);
        return;
    case kwPicscaley:
        m_picScaleY = clampInt(param, 1, 1000);
        return;
    }
}

// Only PNG or JPEG data, or data Qt can identify on its own, is shown. Other picture kinds and
// empty data leave nothing. An image is stored as a document resource under a fresh rtfimage: URL
// and appended to the paragraph as an object replacement character with a format of its own.
void Parser::finishPict()
{
    if (m_pictKind == 3 || m_pict.isEmpty())
        return;
    QImage image;
    if (!image.loadFromData(m_pict,
                            m_pictKind == 1   ? "PNG"
                            : m_pictKind == 2 ? "JPEG"
                                              : nullptr)
        && !image.loadFromData(m_pict))
        return;
    // The counter is shared by the whole process, and any URL the document already holds is
    // skipped. So inserting twice into one document never replaces an earlier image.
    static std::atomic<int> counter{0};
    QUrl url;
    do
        url = QUrl(QStringLiteral("rtfimage:%1").arg(++counter));
    while (m_doc->resource(QTextDocument::ImageResource, url).isValid());
    m_doc->addResource(QTextDocument::ImageResource, url, image);
    QTextImageFormat f;
    f.setName(url.toString());
    const double w = m_picGoalW ? m_picGoalW / TwipsPerPixel : image.width();
    const double h = m_picGoalH ? m_picGoalH / TwipsPerPixel : image.height();
    // For example, \picwgoal2880\picscalex50 gives 2880 / 15 * 50 / 100 = 96 px.
    f.setWidth(w * m_picScaleX / 100.0);
    f.setHeight(h * m_picScaleY / 100.0);
    // The open run is closed first, so the image follows the text before it.
    closeRun();
    m_charFormats.push_back(f);
    m_para.runs.push_back(
            Run{QString(QChar::ObjectReplacementCharacter), int(m_charFormats.size()) - 1});
}

// ---- structure ----

void Parser::finishPara(bool force, int depth)
{
    // Closes the run first. Unless forced, an empty paragraph is dropped here; otherwise it moves
    // into the container at the given table depth, with tables opened or closed as needed to reach
    // that depth.
    closeRun();
    if (!force && paraEmpty())
        return;
    ensureDepth(depth);
    const ParaProps &props = m_st.para;
    Block b;
    b.runs = std::move(m_para.runs);
    m_para.runs.clear();
    b.list = listFor(props);
    // A pending break from \page lands on this paragraph only.
    if (m_pageBreakNext) {
        ParaProps p = props;
        p.pageBreakBefore = true;
        b.blockFormat = blockFormat(p, b.list >= 0);
        m_pageBreakNext = false;
    } else {
        b.blockFormat = blockFormat(props, b.list >= 0);
    }
    // The paragraph mark takes the current character format, which emitPara applies to an empty
    // paragraph.
    b.markFormat = charFormat(m_st.chr);
    container().push_back(std::move(b));
}

// Returns a list format index for the paragraph, or -1. Modern lists are keyed by ls * 16 + ilvl,
// so \ls2\ilvl1 has key 33, and every paragraph with that key shares one QTextList. Old \pn lists
// join only runs of consecutive, equal paragraphs.
int Parser::listFor(const ParaProps &props)
{
    if (props.ls > 0) {
        m_lastWasPn = false;
        const int key = props.ls * 16 + props.ilvl;
        auto it = m_listIndex.constFind(key);
        if (it != m_listIndex.cend())
            return *it;
        LevelDef level;
        auto ov = m_overrides.constFind(props.ls);
        if (ov != m_overrides.cend()) {
            auto def = m_listDefs.constFind(*ov);
            // An unknown override, list or level leaves the default LevelDef in place, which gives
            // a bullet.
            if (def != m_listDefs.cend() && props.ilvl < int(def->size()))
                level = (*def)[size_t(props.ilvl)];
        }
        // Format 255 has no marker, so the paragraph is no list; the -1 is cached for the key.
        if (level.nfc == 255) {
            m_listIndex.insert(key, -1);
            return -1;
        }
        QTextListFormat f;
        f.setIndent(props.ilvl + 1);
        switch (level.nfc) {
        case 0:
            f.setStyle(QTextListFormat::ListDecimal);
            break;
        case 1:
            f.setStyle(QTextListFormat::ListUpperRoman);
            break;
        case 2:
            f.setStyle(QTextListFormat::ListLowerRoman);
            break;
        case 3:
            f.setStyle(QTextListFormat::ListUpperAlpha);
            break;
        case 4:
            f.setStyle(QTextListFormat::ListLowerAlpha);
            break;
        case 23: {
            // The bullet character is the level text's second character, right after the length. A
            // few code points give a circle or a square; anything else gives a disc.
            const char16_t c = level.text.size() > 1 ? level.text.at(1).unicode() : 0x2022;
            if (c == u'o' || c == 0x25CB || c == 0xF06F)
                f.setStyle(QTextListFormat::ListCircle);
            else if (c == 0xF0A7 || c == 0x25A0 || c == 0x25AA || c == 0xF0A8 || c == 0xF06E)
                f.setStyle(QTextListFormat::ListSquare);
            else
                f.setStyle(QTextListFormat::ListDisc);
            break;
        }
        default:
            f.setStyle(QTextListFormat::ListDecimal);
            break;
        }
        if (level.nfc != 23 && level.text.size() > 1) {
            // "\'02\'00." : the length, then the text with the level numbers as codes 0 to 8
            const QString text = level.text.mid(1, level.text.at(0).unicode());
            qsizetype first = -1, last = -1;
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text.at(i).unicode() < 9) {
                    if (first < 0)
                        first = i;
                    last = i;
                }
            }
            if (first >= 0) {
                f.setNumberPrefix(text.left(first));
                f.setNumberSuffix(text.mid(last + 1));
            }
        }
        m_listFormats.push_back(f);
        const int index = int(m_listFormats.size()) - 1;
        m_listIndex.insert(key, index);
        return index;
    }
    if (props.pnKind) {
        const std::tuple<int, int, int> key{props.pnKind, props.pnStyle, props.pnLevel};
        if (m_lastWasPn && key == m_lastPnKey)
            return m_lastPnList;
        QTextListFormat f;
        f.setStyle(QTextListFormat::Style(props.pnStyle));
        f.setIndent(props.pnLevel);
        m_listFormats.push_back(f);
        m_lastPnList = int(m_listFormats.size()) - 1;
        m_lastPnKey = key;
        m_lastWasPn = true;
        return m_lastPnList;
    }
    m_lastWasPn = false;
    return -1;
}

// Builds a block format from the props, with twips turned into pixels by dividing by 15. It reuses
// the previous format when the props and the list flag match.
int Parser::blockFormat(const ParaProps &props, bool list)
{
    if (m_lastParaIndex >= 0 && list == m_lastParaList && props == m_lastPara)
        return m_lastParaIndex;
    QTextBlockFormat f;
    switch (props.align) {
    case 1:
        f.setAlignment(Qt::AlignRight);
        break;
    case 2:
        f.setAlignment(Qt::AlignHCenter);
        break;
    case 3:
        f.setAlignment(Qt::AlignJustify);
        break;
    default:
        break;
    }
    double left = props.li / TwipsPerPixel;
    double indent = props.fi / TwipsPerPixel;
    if (list) {
        // Qt draws the marker in the list's own indent, which the left indent already holds
        const int level = props.ls > 0 ? props.ilvl + 1 : props.pnLevel;
        // For example, \li720 on list level 1 with an indent width of 40 gives 48 - 40 = 8 px of
        // extra margin.
        left = std::max(0.0, left - level * m_doc->indentWidth());
        // A negative first-line indent (the hanging marker) is offset by 24 px and floored at 0.
        if (indent < 0)
            indent = std::max(0.0, indent + 24);
    }
    if (left != 0)
        f.setLeftMargin(left);
    if (indent != 0)
        f.setTextIndent(indent);
    if (props.ri)
        f.setRightMargin(props.ri / TwipsPerPixel);
    if (props.sb)
        f.setTopMargin(props.sb / TwipsPerPixel);
    if (props.sa)
        f.setBottomMargin(props.sa / TwipsPerPixel);
    // With \slmult, \sl240 means single spacing, so \sl360\slmult1 gives 150 %. Without \slmult a
    // positive \sl sets a minimum height and a negative one an exact height.
    if (props.sl > 0 && props.slMult)
        f.setLineHeight(props.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (props.sl > 0)
        f.setLineHeight(props.sl / TwipsPerPixel, QTextBlockFormat::MinimumHeight);
    else if (props.sl < 0)
        f.setLineHeight(-props.sl / TwipsPerPixel, QTextBlockFormat::FixedHeight);
    if (!props.tabs.isEmpty())
        f.setTabPositions(props.tabs);
    if (props.pageBreakBefore)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (props.outline >= 0)
        f.setHeadingLevel(props.outline + 1);
    m_blockFormats.push_back(f);
    m_lastPara = props;
    m_lastParaList = list;
    m_lastParaIndex = int(m_blockFormats.size()) - 1;
    return m_lastParaIndex;
}

// Closes the tables above the requested depth, then opens new empty tables, each as a Block in the
// current container, until the stack reaches that depth. Going from depth 0 to 2 opens one table
// in the body and another in that table's first cell.
void Parser::ensureDepth(int depth)
{
    depth = std::clamp(depth, 0, MaxTableDepth);
    while (int(m_levels.size()) > depth)
        closeTop();
    while (int(m_levels.size()) < depth) {
        std::vector<Block> &c = container();
        Block b;
        b.table = std::make_unique<Table>();
        Table *t = b.table.get();
        c.push_back(std::move(b));
        m_levels.push_back(Level{t});
    }
}

// Returns the block list that new paragraphs go into. That is the body, or the open cell of the
// innermost table, with a row and a cell opened there when needed.
std::vector<Block> &Parser::container()
{
    if (m_levels.empty())
        return m_body;
    Level &l = m_levels.back();
    if (!l.rowOpen) {
        l.table->rows.emplace_back();
        l.rowOpen = true;
        l.cellOpen = false;
    }
    Row &row = l.table->rows.back();
    // A row with no cells yet always gets one.
    if (!l.cellOpen || row.cells.empty()) {
        row.cells.emplace_back();
        l.cellOpen = true;
    }
    return row.cells.back().blocks;
}

// Leaves the cell open when the row already has MaxColumns cells, so further content piles into
// the last cell instead of adding columns.
void Parser::closeCell(int depth)
{
    if (int(m_levels.size()) < depth)
        return;
    Level &l = m_levels[size_t(depth - 1)];
    if (l.rowOpen && l.cellOpen && int(l.table->rows.back().cells.size()) < MaxColumns)
        l.cellOpen = false;
}

// Closes the nested tables above the depth, then gives the open row the row definition for that
// depth.
void Parser::finishRow(int depth)
{
    if (depth < 1 || int(m_levels.size()) < depth)
        return;
    while (int(m_levels.size()) > depth)
        closeTop();
    Level &l = m_levels.back();
    if (l.rowOpen) {
        // The row takes a copy of its RowDef, so a later \trowd cannot change it.
        l.table->rows.back().def = m_rowDefs[size_t(depth)];
        l.rowOpen = false;
        l.cellOpen = false;
    }
}

void Parser::closeTop()
{
    Level &l = m_levels.back();
    // A table that closes mid-row still gets its depth's row definition.
    if (l.rowOpen)
        l.table->rows.back().def = m_rowDefs[m_levels.size()];
    m_levels.pop_back();
}

// ---- emitting ----

void Parser::emitTo(QTextCursor &cursor)
{
    // The cursor's current block counts as fresh: the first paragraph takes it over instead of
    // adding a new one.
    m_fresh = true;
    // The list objects are created lazily, once per emit.
    m_lists.assign(m_listFormats.size(), nullptr);
    // Everything goes into one edit block, so the insertion is a single undo step.
    cursor.beginEditBlock();
    if (cursor.hasSelection())
        cursor.removeSelectedText();
    emitBlocks(cursor, m_body);
    cursor.endEditBlock();
}

void Parser::emitBlocks(QTextCursor &c, const std::vector<Block> &blocks)
{
    for (const Block &b : blocks) {
        if (b.table)
            emitTable(c, *b.table);
        else
            emitPara(c, b);
    }
}

// A fresh, empty block takes the paragraph's format. When the cursor is not fresh, a new block is
// inserted with that format.
void Parser::emitPara(QTextCursor &c, const Block &b)
{
    const QTextBlockFormat &bf = m_blockFormats[size_t(b.blockFormat)];
    if (m_fresh) {
        // A fresh block that already holds text, as when inserting mid-paragraph, keeps its
        // format, and the first paragraph's runs join it.
        if (c.block().length() <= 1)
            c.setBlockFormat(bf);
        if (b.runs.empty() && c.block().length() <= 1)
            c.setBlockCharFormat(m_charFormats[size_t(b.markFormat)]);
    } else {
        c.insertBlock(bf, m_charFormats[size_t(b.markFormat)]);
    }
    m_fresh = false;
    if (b.list >= 0) {
        // The first paragraph of a list creates the QTextList and the later ones join it, wherever
        // they stand in the document.
        QTextList *&list = m_lists[size_t(b.list)];
        if (!list)
            list = c.createList(m_listFormats[size_t(b.list)]);
        else
            list->add(c.block());
    }
    for (const Run &r : b.runs)
        c.insertText(r.text, m_charFormats[size_t(r.format)]);
}

// Lays the right edges of all rows on one column grid, places each cell on that grid with its
// merges, then builds the QTextTable and fills each cell recursively. When the rows have more than
// MaxColumns distinct edges, or none at all, cells are placed by index instead.
void Parser::emitTable(QTextCursor &c, const Table &t)
{
    if (t.rows.empty())
        return;
    // the column grid: every right edge of every row, unless there are too many of them
    struct Place
    {
        std::vector<const Cell *> cells; // a merged cell keeps what the cells it covers held
        int row, col, rows, cols, shade;
    };
    auto hasContent = [](const Cell *cell) {
        if (!cell)
            return false;
        for (const Block &b : cell->blocks)
            if (b.table || !b.runs.empty())
                return true;
        return false;
    };
    std::vector<int> edges;
    int left = MaxTwips;
    std::vector<std::vector<int>> rights(t.rows.size());
    size_t maxCells = 0;
    for (size_t r = 0; r < t.rows.size(); ++r) {
        const Row &row = t.rows[r];
        // an empty cell past the row's edges (some writers end a row with one) is no cell
        size_t used = row.cells.size();
        while (used > row.def.cells.size() && !hasContent(&row.cells[used - 1]))
            --used;
        // A row has as many cells as its definitions or its content, whichever is more, up to
        // MaxColumns. A cell past the definitions gets the width of the cell before it, or 1440
        // twips when there is none.
        const size_t n = std::min<size_t>(MaxColumns, std::max(used, row.def.cells.size()));
        maxCells = std::max(maxCells, n);
        int prev = row.def.left;
        left = std::min(left, prev);
        int lastWidth = 1440;
        for (size_t i = 0; i < n; ++i) {
            int right = i < row.def.cells.size() ? row.def.cells[i].right : prev + lastWidth;
            // Edges never go backwards. A right edge at or left of the previous one is moved to 1
            // twip past it.
            if (right <= prev)
                right = prev + 1;
            lastWidth = right - prev;
            prev = right;
            rights[r].push_back(right);
            edges.push_back(right);
        }
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    const bool byIndex = edges.size() > size_t(MaxColumns) || edges.empty();
    // Placing by index gives at least one column, even for rows that have no cells.
    const int cols = byIndex ? int(std::max<size_t>(maxCells, 1)) : int(edges.size());
    const int rows = int(t.rows.size());

    std::vector<Place> places;
    std::vector<int> vOwner(size_t(cols), -1);
    std::vector<char> used(size_t(rows) * size_t(cols), 0);
    bool border = false;
    for (int r = 0; r < rows; ++r) {
        const Row &row = t.rows[size_t(r)];
        border = border || row.def.border;
        int prevRight = row.def.left;
        int lastPlace = -1;
        for (size_t i = 0; i < rights[size_t(r)].size(); ++i) {
            const CellDef def = i < row.def.cells.size() ? row.def.cells[i] : CellDef{};
            border = border || def.border;
            const int right = rights[size_t(r)][i];
            int c0, c1;
            if (byIndex) {
                c0 = c1 = int(i);
            } else {
                // A cell covers the grid columns from the first edge past its left side through
                // its own right edge. For example, with edges 1000, 2000 and 3000, a cell from
                // 1000 to 3000 gives columns 1 to 2.
                c0 = int(std::upper_bound(edges.begin(), edges.end(), prevRight) - edges.begin());
                c1 = int(std::lower_bound(edges.begin(), edges.end(), right) - edges.begin());
            }
            prevRight = right;
            if (c0 >= cols || c1 < c0)
                continue;
            const Cell *cell = i < row.cells.size() ? &row.cells[i] : nullptr;
            // \clmrg widens the previous cell of the same row and hands that cell its content, if
            // it has any.
            if (def.hMerge && lastPlace >= 0 && places[size_t(lastPlace)].row == r) {
                Place &owner = places[size_t(lastPlace)];
                owner.cols = c1 - owner.col + 1;
                if (hasContent(cell))
                    owner.cells.push_back(cell);
                continue;
            }
            // \clvmrg extends the cell that a \clvmgf above it opened in the same column.
            if (def.vMerge && vOwner[size_t(c0)] >= 0
                && places[size_t(vOwner[size_t(c0)])].col == c0) {
                Place &owner = places[size_t(vOwner[size_t(c0)])];
                owner.rows = r - owner.row + 1;
                if (hasContent(cell))
                    owner.cells.push_back(cell);
                continue;
            }
            places.push_back(Place{{cell}, r, c0, 1, c1 - c0 + 1, def.shade});
            lastPlace = int(places.size()) - 1;
            for (int k = c0; k <= c1; ++k)
                vOwner[size_t(k)] = def.vFirst ? lastPlace : -1;
        }
    }

    QTextTableFormat tf;
    QList<QTextLength> widths;
    if (!byIndex) {
        int prev = left;
        for (int e : edges) {
            // Column widths are the distances between edges, measured from the leftmost row's left
            // side. A left side of 0 with edges 1440 and 2880 gives two 96 px columns.
            widths << QTextLength(QTextLength::FixedLength, std::max(1, e - prev) / TwipsPerPixel);
            prev = e;
        }
        tf.setColumnWidthConstraints(widths);
    }
    const RowDef &first = t.rows.front().def;
    // \trgaph is the space left and right of a cell's text; above and below there is none
    const double gap = std::min(first.gap / TwipsPerPixel, 48.0);
    tf.setCellPadding(0);
    tf.setCellSpacing(0);
    if (border) {
        tf.setBorder(1);
        tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        tf.setBorderCollapse(true);
    } else {
        tf.setBorder(0);
    }
    if (first.align == 2)
        tf.setAlignment(Qt::AlignHCenter);
    else if (first.align == 1)
        tf.setAlignment(Qt::AlignRight);
    if (first.left > 0)
        tf.setLeftMargin(first.left / TwipsPerPixel);

    if (!m_fresh && c.block().length() <= 1) {
        // An empty paragraph of the text stands before the table. Qt hides an empty block
        // before a table (the one it keeps there itself); a background, even none, shows it.
        QTextBlockFormat bf = c.blockFormat();
        bf.setBackground(QBrush());
        c.setBlockFormat(bf);
    }
    QTextTable *table = c.insertTable(rows, cols, tf);
    for (Place &p : places) {
        // a span over cells already taken by another is dropped
        bool free = true;
        // Spans are clipped to the table.
        p.rows = std::min(p.rows, rows - p.row);
        p.cols = std::min(p.cols, cols - p.col);
        for (int r = p.row; r < p.row + p.rows && free; ++r)
            for (int k = p.col; k < p.col + p.cols; ++k)
                free = free && !used[size_t(r) * size_t(cols) + size_t(k)];
        // A span that overlaps cells already taken shrinks to a single cell. If even that cell is
        // taken, its content moves to the nearest earlier place still kept, and rows 0 marks this
        // place as dropped.
        if (!free) {
            p.rows = p.cols = 1;
            if (used[size_t(p.row) * size_t(cols) + size_t(p.col)]) {
                // its place is taken: what it holds goes to the cell before it
                for (Place *q = &p; q != places.data();) {
                    --q;
                    if (q->rows > 0) {
                        q->cells.insert(q->cells.end(), p.cells.begin(), p.cells.end());
                        break;
                    }
                }
                p.cells.clear();
                p.rows = 0;
                continue;
            }
        }
        for (int r = p.row; r < p.row + p.rows; ++r)
            for (int k = p.col; k < p.col + p.cols; ++k)
                used[size_t(r) * size_t(cols) + size_t(k)] = 1;
        if (p.rows > 1 || p.cols > 1)
            table->mergeCells(p.row, p.col, p.rows, p.cols);
    }
    for (const Place &p : places) {
        if (p.rows == 0)
            continue;
        QTextTableCell cell = table->cellAt(p.row, p.col);
        const bool shaded
                = p.shade >= 0 && p.shade < int(m_colors.size()) && m_colors[size_t(p.shade)];
        // Shading applies only when the index names a real colour entry.
        if (shaded || gap > 0) {
            QTextTableCellFormat cf = cell.format().toTableCellFormat();
            if (gap > 0) {
                cf.setLeftPadding(gap);
                cf.setRightPadding(gap);
            }
            if (shaded)
                cf.setBackground(*m_colors[size_t(p.shade)]);
            cell.setFormat(cf);
        }
        // Each cell's content starts fresh in the cell's empty first block.
        c = cell.firstCursorPosition();
        m_fresh = true;
        for (const Cell *held : p.cells)
            if (held)
                emitBlocks(c, held->blocks);
    }
    // After the table the cursor moves to the block Qt keeps after it. That block counts as fresh,
    // so the next paragraph uses it.
    c = table->lastCursorPosition();
    c.movePosition(QTextCursor::NextBlock);
    m_fresh = true;
}

} // namespace

// Blanks and line breaks may come first; the rest is a literal prefix check, so both {\rtf1 and
// {\rtfx pass.
bool Reader::isRtf(const QByteArray &data)
{
    qsizetype i = 0;
    while (i < data.size()
           && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

// Replaces the document's content. Undo is off during the read, so the import leaves no undo
// history.
bool Reader::read(const QByteArray &rtf, QTextDocument *document)
{
    m_error.clear();
    m_warnings.clear();
    if (!isRtf(rtf)) {
        m_error = LxTr("текст не в формате RTF");
        return false;
    }
    const bool undo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);
    document->clear();
    QTextCursor cursor(document);
    const bool ok = insert(rtf, cursor);
    document->setUndoRedoEnabled(undo);
    return ok;
}

// Once the header check passes, the result is always true and problems end up in warnings. A
// selection under the cursor is replaced by the text.
bool Reader::insert(const QByteArray &rtf, QTextCursor &cursor)
{
    m_error.clear();
    m_warnings.clear();
    if (!isRtf(rtf)) {
        m_error = LxTr("текст не в формате RTF");
        return false;
    }
    Parser parser(rtf, cursor.document());
    parser.parse();
    parser.emitTo(cursor);
    m_warnings = parser.warnings;
    return true;
}

bool Reader::readFile(const QString &fileName, QTextDocument *document)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = FormatText(LxTr("Не удалось открыть файл %s: %s"),
                             {QDir::toNativeSeparators(fileName), file.errorString()});
        return false;
    }
    const QByteArray data = file.readAll();
    if (read(data, document))
        return true;
    // A read error gets the file name put in front of its message.
    m_error = FormatText(LxTr("Файл %s: %s"), {QDir::toNativeSeparators(fileName), m_error});
    return false;
}

} // namespace rtf
