// RTF as word processors write it: code pages, old and new lists, fields, skipped destinations;
// the join of several texts; files.

#include "docdump.h"

#include <velmrtf/join.h>
#include <velmrtf/plaintext.h>
#include <velmrtf/protection.h>
#include <velmrtf/reader.h>
#include <velmrtf/writer.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// Reads rtf and returns its plain text. A refused read is reported but still returns whatever the
// document holds, so the caller's comparison fails too.
QString textOf(const QByteArray &rtf)
{
    QTextDocument doc;
    rtf::Reader reader;
    EXPECT_TRUE(reader.read(rtf, &doc)) << reader.errorString().toStdString();
    return rtf::PlainText::of(&doc);
}

// One RTF spelling of a text and the plain text it must read as.
struct CyrillicCase
{
    const char *name;
    QByteArray rtf;
    QString text;
};

class Cyrillic : public ::testing::TestWithParam<CyrillicCase>
{};

TEST_P(Cyrillic, EveryRouteGivesTheSameLetters)
{
    EXPECT_EQ(textOf(GetParam().rtf), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
        Routes,
        Cyrillic,
        ::testing::Values(
                CyrillicCase{"HexUnderAnsicpg1251",
                             "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0 "
                             "Times;}}\\'cf\\'f0\\'e8\\'ea\\'e0\\'e7\\par}",
                             "Приказ\n"},
                CyrillicCase{"HexUnderFcharset204WithAnsicpg1252",
                             "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fcharset0 "
                             "Arial;}{\\f1\\fcharset204 "
                             "Times;}}\\f1\\'cf\\'f0\\'e8\\'ea\\'e0\\'e7\\par}",
                             "Приказ\n"},
                CyrillicCase{"UnicodeWithUc0",
                             "{\\rtf1\\ansi\\uc0\\u1055\\u1088\\u1080\\u1082\\u1072\\u1079\\par}",
                             "Приказ\n"},
                CyrillicCase{"UnicodeWithUc1AndFallbacks",
                             "{\\rtf1\\ansi\\uc1\\u1055?\\u1088\\'3f\\u1080 "
                             "?\\u1082?\\u1072?\\u1079?\\par}",
                             "Приказ\n"},
                CyrillicCase{"UnicodeWithUc2SkipsTwo",
                             "{\\rtf1\\ansi\\uc2\\u1055??\\u1088\\'f0\\'f0 ok\\par}",
                             "Пр ok\n"},
                CyrillicCase{"UnicodeSurrogatePair",
                             "{\\rtf1\\ansi\\uc1\\u-10179?\\u-8704?\\par}",
                             QString::fromUtf8("😀\n")},
                CyrillicCase{"RawEightBitBytes",
                             "{\\rtf1\\ansi\\ansicpg1251 \xcf\xf0\xe8\xea\xe0\xe7\\par}",
                             "Приказ\n"},
                CyrillicCase{"Fcharset0DecodesAsWestern",
                             "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 "
                             "Times;}{\\f1\\fcharset0 "
                             "Arial;}}caf\\f1\\'e9\\f0\\'e9\\par}",
                             "caféй\n"},
                CyrillicCase{"ShiftJisPairs",
                             "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0\\'82\\'a2\\par}",
                             QString::fromUtf8("あい\n")},
                CyrillicCase{"CyrillicFontName",
                             "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 "
                             "\\'d8\\'f0\\'e8\\'f4\\'f2;}}"
                             "\\f0 x\\par}",
                             "x\n"}),
        [](const auto &info) { return std::string(info.param.name); });

// The font name is written in hex escapes under a charset 204 font. It is decoded with that
// charset and kept as the family name, neither dropped nor left as raw bytes.
TEST(Reading, AFontNamedInCyrillicKeepsItsName)
{
    QTextDocument doc;
    rtf::Reader().read("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 "
                       "\\'d8\\'f0\\'e8\\'f4\\'f2;}}\\f0 x\\par}",
                       &doc);
    EXPECT_EQ(doc.begin().begin().fragment().charFormat().fontFamilies().toStringList(),
              QStringList{"Шрифт"});
}

// One Word-style list with two levels, then old \pn paragraph numbering. The two level-0
// paragraphs on \ls1 share list1 even with a level-1 paragraph, on list2, between them, and \pard
// plain leaves the list. The two \pntext paragraphs share list3; the second carries the first
// one's \pn on because no \pard comes between them. The \pndec paragraph starts a separate list4.
TEST(Reading, WordStyleListsAndOldStyleListsBecomeLists)
{
    const QByteArray rtf
            = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}{\\f1\\fcharset2 Symbol;}}"
              "{\\*\\listtable{\\list\\listtemplateid7{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-"
              "3913 ?;}"
              "{\\levelnumbers;}\\f1\\fi-360\\li720}{\\listlevel\\levelnfc4{\\leveltext\\'02\\'01);"
              "}"
              "{\\levelnumbers\\'01;}\\fi-360\\li1440}{\\listname ;}\\listid42}}"
              "{\\*\\listoverridetable{\\listoverride\\listid42\\listoverridecount0\\ls1}}"
              "\\pard\\ls1\\ilvl0\\fi-360\\li720{\\listtext\\f1 \\'b7\\tab}one\\par"
              "\\pard\\ls1\\ilvl1\\fi-360\\li1440{\\listtext a)\\tab}sub\\par"
              "\\pard\\ls1\\ilvl0\\fi-360\\li720{\\listtext\\f1 \\'b7\\tab}two\\par"
              "\\pard plain\\par"
              "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}\\fi-"
              "720\\li720 old one\\par"
              "{\\pntext\\f1\\'b7\\tab}old two\\par"
              "\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec{\\pntxta .}}numbered\\par}";
    QTextDocument doc;
    ASSERT_TRUE(rtf::Reader().read(rtf, &doc));
    EXPECT_EQ(dumpDocument(&doc).toStdString(),
              "P(lm8 list1:-1:1) {Times,12}[one]\n"
              "P(lm16 list2:-5:2|)) {Times,12}[sub]\n"
              "P(lm8 list1:-1:1) {Times,12}[two]\n"
              "P() {Times,12}[plain]\n"
              "P(lm8 list3:-1:1) {Times,12}[old one]\n"
              "P(lm8 list3:-1:1) {Times,12}[old two]\n"
              "P(list4:-4:1|.) {Times,12}[numbered]\n");
}

// Only the field result and plain body text survive. The fldinst, font table, style sheet, info,
// generator, header, bookmark, a \* destination with an unknown word (nested group included) and
// hidden \v text are all dropped. A group opened by an unknown word without \* keeps its text,
// giving 'herekept' with no space between.
TEST(Reading, FieldsGiveTheirResultAndUnknownDestinationsAreSkipped)
{
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}{\\stylesheet{\\s1 "
                           "Heading;}}{\\info{\\title T}}"
                           "{\\*\\generator Writer;}{\\header head\\par}"
                           "see {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt the link}} "
                           "{\\*\\bkmkstart b1}here{\\*\\unknowndest junk {nested} junk}"
                           "{\\v hidden}{\\unknownword kept}\\par}";
    EXPECT_EQ(textOf(rtf), "see the link herekept\n");
}

// \s1 applies its style's paragraph and character formats: centred, 240 twips before, bold Arial
// at 16 points from \fs32 half-points. In the second paragraph, \s0 gives 'body' plain text, but
// the later \s1 still sets the whole paragraph's style, while its character formats apply only
// from 'still body' on. An undefined \s7 falls back to plain.
TEST(Reading, AParagraphStyleGivesItsFormatting)
{
    const QByteArray rtf
            = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times;}{\\f1 Arial;}}"
              "{\\stylesheet{\\ql\\fs24 Normal;}{\\s1\\qc\\sb240\\b\\f1\\fs32 heading 1;}"
              "{\\*\\cs10\\additive Default Paragraph Font;}}"
              "\\pard\\plain\\s1 Title\\par\\pard\\plain\\s0 body \\s1 still body\\par"
              "\\pard\\plain\\s7 no such style\\par}";
    QTextDocument doc;
    ASSERT_TRUE(rtf::Reader().read(rtf, &doc));
    EXPECT_EQ(dumpDocument(&doc).toStdString(),
              "P(centre tm16) {Arial,16,b}[Title]\n"
              "P(centre tm16) {Times,12}[body ] {Arial,16,b}[still body]\n"
              "P() {Times,12}[no such style]\n");
}

// \plain resets character formats to the default font f0 at 12 points. This drops the Arial, the
// bold, the 20-point size from \fs40 and the highlight from colour table entry 1. The first space
// after \plain ends the control word and the second is text. \page puts a page break before the
// next paragraph.
TEST(Reading, PlainPageBreakAndHighlight)
{
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}{\\f1 "
                           "Arial;}}{\\colortbl;\\red255\\green255\\blue0;}"
                           "\\f1\\b\\fs40\\highlight1 big\\plain  plain\\page next\\par}";
    QTextDocument doc;
    ASSERT_TRUE(rtf::Reader().read(rtf, &doc));
    EXPECT_EQ(dumpDocument(&doc).toStdString(),
              "P() {Arial,20,b,bg#ffff00}[big] {Times,12}[ plain]\n"
              "P(pagebreak) {Times,12}[next]\n");
}

// A 5x3 image is saved as PNG and as JPEG. The PNG, in hex under \shppict, has goal sizes of 150
// and 90 twips, 10 and 6 at 15 twips a pixel, and its \nonshppict alternative adds no second
// image. The JPEG comes through \bin with its exact byte count and no goal, so it keeps 5x3. The
// \emfblip data is not a decodable image and adds nothing.
TEST(Reading, PicturesInHexAndInBinaryAreShown)
{
    QImage img(5, 3, QImage::Format_RGB32);
    img.fill(Qt::green);
    QByteArray png, jpeg;
    QBuffer b1(&png), b2(&jpeg);
    b1.open(QIODevice::WriteOnly);
    b2.open(QIODevice::WriteOnly);
    img.save(&b1, "PNG");
    img.save(&b2, "JPEG");
    const QByteArray rtf
            = "{\\rtf1\\ansi a{\\*\\shppict{\\pict\\pngblip\\picwgoal150\\pichgoal90 " + png.toHex()
              + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}b{\\pict\\jpegblip\\bin"
              + QByteArray::number(jpeg.size()) + " " + jpeg + "}c{\\pict\\emfblip 0102}\\par}";
    QTextDocument doc;
    ASSERT_TRUE(rtf::Reader().read(rtf, &doc));
    EXPECT_EQ(dumpDocument(&doc).toStdString(),
              "P() {Sans Serif,12}[a] [image 5x3 at 10x6] {Sans Serif,12}[b] [image 5x3 at 5x3] "
              "{Sans Serif,12}[c]\n")
            << rtf.left(300).toStdString();
}

// Each text starts a new paragraph after the one before; an empty QByteArray adds nothing, and the
// same section can come twice.
TEST(Join, EachTextBeginsAParagraphAfterThePrevious)
{
    const QByteArray heading = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\qc\\b ORDER\\par}";
    const QByteArray section
            = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\protect 1. Move\\protect0  "
              "students:\\par\\trowd\\cellx1000\\cellx2000\\intbl A\\cell B\\cell\\row}";
    const QByteArray last = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}Signed\\par}";
    QTextDocument doc;
    rtf::Join join;
    ASSERT_TRUE(join.join({heading, section, QByteArray(), section, last}, &doc));
    EXPECT_EQ(rtf::PlainText::of(&doc),
              "ORDER\n1. Move students:\nA\tB\n1. Move students:\nA\tB\nSigned\n");
    // the formats of each text stay its own
    EXPECT_EQ(doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_FALSE(doc.begin().next().blockFormat().alignment() & Qt::AlignHCenter);
    // The section's first run, '1. Move', lies between \protect and \protect0, so its protection
    // survives the join.
    EXPECT_TRUE(rtf::Protection::isProtected(doc.begin().next().begin().fragment().charFormat()));

    // joinToRtf gives one RTF of its own that reads back to the same text.
    const QByteArray joined = join.joinToRtf({heading, section, last});
    EXPECT_EQ(textOf(joined), "ORDER\n1. Move students:\nA\tB\nSigned\n");
}

// The second text is not RTF, so join returns false and the error gives its place as text 2 of 2.
// The first text, already read, stays in the document.
TEST(Join, AnInvalidTextStopsTheJoinWithItsPlace)
{
    QTextDocument doc;
    rtf::Join join;
    EXPECT_FALSE(join.join({"{\\rtf1 one\\par}", "plain words"}, &doc));
    EXPECT_EQ(join.errorString(), "Текст 2 из 2: текст не в формате RTF");
    // toPlainText has no trailing newline, unlike PlainText::of.
    EXPECT_EQ(doc.toPlainText(), "one");
}

// A missing file and a file that is not RTF both fail with the path in the error, and in both
// cases the document keeps its old text.
TEST(Files, AReadErrorNamesTheFile)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("missing.rtf");
    QTextDocument doc;
    doc.setPlainText("kept");
    rtf::Reader reader;
    EXPECT_FALSE(reader.readFile(missing, &doc));
    EXPECT_TRUE(reader.errorString().contains(missing)) << reader.errorString().toStdString();
    EXPECT_EQ(doc.toPlainText(), "kept");

    const QString text = dir.filePath("text.rtf");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just words");
    f.close();
    EXPECT_FALSE(reader.readFile(text, &doc));
    // The not-RTF message is the same as for bytes, prefixed with the file name.
    EXPECT_EQ(reader.errorString(), "Файл " + text + ": текст не в формате RTF");
    EXPECT_EQ(doc.toPlainText(), "kept");
}

// With the folder made read-only, writeFile cannot create the file it writes first, so it must
// fail, name the file and leave the old contents in place.
TEST(Files, AFailedSaveLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("order.rtf");
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\\rtf1 old\\par}");
    f.close();
    QTextDocument doc;
    doc.setPlainText("new");
    // a folder that cannot take the temporary file
    ASSERT_TRUE(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    rtf::Writer writer;
    const bool saved = writer.writeFile(name, &doc);
    // Write permission is restored before any assertion, so the temporary folder can still be
    // removed.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Root ignores the permission bits, so the failure cannot be provoked and the case is skipped.
    if (saved)
        GTEST_SKIP() << "the folder stays writable (running as root)";
    EXPECT_TRUE(writer.errorString().contains(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "{\\rtf1 old\\par}");
}

} // namespace

namespace {

// A replacement of the characters from `from` to `to` (an insertion when the two are equal), and
// whether canReplace must allow it.
struct EditCase
{
    const char *name;
    int from, to;
    bool allowed;
};

class ProtectionRules : public ::testing::TestWithParam<EditCase>
{};

// "free [PROT] free" then a protected paragraph, a free one and two protected paragraphs:
//  0    5    10   15      positions; [5, 9) "PROT" is protected
TEST_P(ProtectionRules, AnEditIsAllowedOnlyWhenNoProtectedCharacterChanges)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat prot;
    rtf::Protection::setProtected(prot, true);
    c.insertText("free ");                    // 0..4
    c.insertText("PROT", prot);               // 5..8
    c.insertText(" free", QTextCharFormat()); // 9..13, paragraph end 14
    c.insertBlock();
    c.insertText("WHOLE", prot); // 15..19, end 20
    c.insertBlock();
    c.insertText("x", QTextCharFormat()); // 21, end 22
    c.insertBlock();
    c.insertText("AB", prot); // 23..24, end 25
    c.insertBlock();
    c.insertText("CD", prot); // 26..27
    const EditCase &e = GetParam();
    EXPECT_EQ(rtf::Protection::canReplace(&doc, e.from, e.to), e.allowed);
}

// Boundaries decide most cases. Typing at 5, just before PROT, or at 9, just after it, is allowed,
// but typing at 7 inside it is not. Typing between two protected paragraphs, at 25 or 26, is
// refused, while typing at 20, after WHOLE with a free paragraph following, is allowed. Removing
// the paragraph end at 14 joins free text onto WHOLE and is allowed; removing the one at 25 joins
// two protected paragraphs and is refused.
INSTANTIATE_TEST_SUITE_P(
        Edits,
        ProtectionRules,
        ::testing::Values(EditCase{"TypeInFreeText", 2, 2, true},
                          EditCase{"TypeBeforeAProtectedRun", 5, 5, true},
                          EditCase{"TypeAfterAProtectedRun", 9, 9, true},
                          EditCase{"TypeInsideAProtectedRun", 7, 7, false},
                          EditCase{"DeleteTheLastFreeCharacterBefore", 4, 5, true},
                          EditCase{"DeleteTheFirstProtectedCharacter", 5, 6, false},
                          EditCase{"ReplaceASelectionOverlapping", 3, 6, false},
                          EditCase{"JoinAFreeParagraphToAProtectedOne", 14, 15, true},
                          EditCase{"SplitInsideAProtectedParagraph", 17, 17, false},
                          EditCase{"NewParagraphAfterAProtectedOne", 20, 20, true},
                          EditCase{"JoinTwoProtectedParagraphs", 25, 26, false},
                          EditCase{"InsertBetweenTwoProtectedParagraphs", 25, 25, false},
                          EditCase{"InsertAtTheStartOfTheSecond", 26, 26, false},
                          EditCase{"DeleteAFreeParagraphBetweenProtected", 21, 22, true},
                          EditCase{"EverythingAtOnce", 0, 27, false}),
        [](const auto &info) { return std::string(info.param.name); });

} // namespace
