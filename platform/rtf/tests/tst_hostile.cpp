// Bad RTF from files, the clipboard and the database: a clear error, or read as far as it goes;
// never a crash, a hang or memory without bound.

#include <velmrtf/plaintext.h>
#include <velmrtf/reader.h>
#include <velmrtf/writer.h>

#include <QElapsedTimer>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// Concatenates piece `times` times over; a count of zero or less gives an empty array.
QByteArray repeat(const QByteArray &piece, int times)
{
    QByteArray out;
    // Reserving the whole size first keeps the 100000- and 200000-fold repetitions below from
    // regrowing the buffer on each append.
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// One bad input with the outcome it must have: whether read accepts it and, if so, the plain text
// and warning it must give.
struct HostileCase
{
    const char *name;
    QByteArray rtf;
    // The value Reader::read must return; a refused input must also leave the document untouched.
    bool accepted;
    QString text;        // the plain text read, when accepted
    const char *warning; // a part of the expected warning, or empty for none
};

class Hostile : public ::testing::TestWithParam<HostileCase>
{};

// Each case is read into a document that already holds text, and the read must finish within five
// seconds and return the expected verdict. A refused input must leave the old text and give the
// one fixed error message. An accepted one must give the expected plain text and warnings, and the
// result must survive a write and a second read.
TEST_P(Hostile, IsReadAsFarAsItGoesOrRefused)
{
    const HostileCase &c = GetParam();
    QTextDocument doc;
    // Seeded so the refused branch can show that a failed read left the document as it was.
    doc.setPlainText("old");
    rtf::Reader reader;
    QElapsedTimer timer;
    timer.start();
    const bool ok = reader.read(c.rtf, &doc);
    // The bound covers the read alone, so an input that makes the reader loop or crawl shows up as
    // a failed expectation and not just as a slow suite.
    EXPECT_LT(timer.elapsed(), 5000);
    // ASSERT, so a wrong verdict stops the case here; the reader's error text is printed to
    // explain it.
    ASSERT_EQ(ok, c.accepted) << reader.errorString().toStdString();
    if (!ok) {
        // Every refused case, whether empty, plain words or HTML, expects this same message.
        EXPECT_EQ(reader.errorString(), "текст не в формате RTF");
        EXPECT_EQ(doc.toPlainText(), "old");
        return;
    }
    // Compared as std::string so gtest prints the UTF-8 text readably on a mismatch.
    EXPECT_EQ(rtf::PlainText::of(&doc).toStdString(), c.text.toStdString());
    // A non-empty warning must appear as a substring of all warnings joined with '|'. An empty one
    // means the reader must stay silent, as for TooManyClosingBraces, where text after the outer
    // group is dropped without a warning.
    if (*c.warning)
        EXPECT_TRUE(reader.warnings().join(u'|').contains(QString::fromUtf8(c.warning)))
                << reader.warnings().join(u'|').toStdString();
    else
        EXPECT_TRUE(reader.warnings().isEmpty()) << reader.warnings().join(u'|').toStdString();
    // whatever was read can be written and read again
    QTextDocument again;
    // A fresh Writer and Reader are used, so nothing from the first read carries over; the written
    // RTF must read back to the same plain text.
    EXPECT_TRUE(rtf::Reader().read(rtf::Writer().write(&doc), &again));
    EXPECT_EQ(rtf::PlainText::of(&again).toStdString(), c.text.toStdString());
}

// Warning fragment shared by inputs that end before their groups close, including
// DeepDestinations, whose single closing brace leaves almost all of its groups open.
const char *const cut = "обрывается";

INSTANTIATE_TEST_SUITE_P(
        Inputs,
        Hostile,
        ::testing::Values(
                HostileCase{"Empty", "", false, {}, ""},
                HostileCase{"NotRtf", "Приказ № 1", false, {}, ""},
                HostileCase{"HtmlInstead", "<html><body>x</body></html>", false, {}, ""},
                HostileCase{"OnlyTheHeader", "{\\rtf", true, "\n", cut},
                HostileCase{"CutShort", "{\\rtf1\\ansi abc\\par de", true, "abc\nde\n", cut},
                HostileCase{"CutInsideAHexEscape", "{\\rtf1 ab\\'c", true, "ab\n", cut},
                HostileCase{"CutAfterABackslash", "{\\rtf1 ab\\", true, "ab\n", cut},
                HostileCase{"UnclosedGroups", "{\\rtf1 {\\b a {\\i b", true, "a b\n", cut},
                HostileCase{"TooManyClosingBraces", "{\\rtf1 a}}}} b", true, "a\n", ""},
                HostileCase{"DeepNesting",
                            "{\\rtf1 " + repeat("{", 100000) + "x" + repeat("}", 100000)
                                    + " y\\par}",
                            true,
                            " y\n",
                            "глубже"},
                HostileCase{"DeepNestingNeverClosed",
                            "{\\rtf1 a" + repeat("{\\b ", 100000),
                            true,
                            "a\n",
                            "глубже"},
                HostileCase{"DeepDestinations",
                            "{\\rtf1 " + repeat("{\\*\\x ", 100000) + "}",
                            true,
                            "\n",
                            cut},
                HostileCase{"HugeBin", "{\\rtf1 a\\bin99999999999999 xyz}", true, "a\n", "bin"},
                HostileCase{"HugeBinInAPicture",
                            "{\\rtf1 a{\\pict\\pngblip\\bin2147483647 xyz}}",
                            true,
                            "a\n",
                            "bin"},
                HostileCase{
                        "HugeNumbers",
                        "{\\rtf1 "
                        "\\fs99999999999999999999\\li-99999999999\\fi99999999999\\sl-999999999999"
                        "\\cf99999999999\\f-99999999999\\uc99999999999 a\\u99999999999 bcd\\par}",
                        true,
                        "a\n",
                        ""},
                HostileCase{"HugeUnicodeSkipCountEndsAtTheGroup",
                            "{\\rtf1 {\\uc99999999\\u1055 abc}def\\par}",
                            true,
                            "Пdef\n",
                            ""},
                HostileCase{"UndefinedFontsAndColours",
                            "{\\rtf1 \\f7\\cf9\\highlight4\\cb3 text\\par}",
                            true,
                            "text\n",
                            ""},
                HostileCase{"MoreCellsThanCellx",
                            "{\\rtf1 \\trowd\\cellx1000\\intbl a\\cell b\\cell c\\cell\\row\\pard "
                            "z\\par}",
                            true,
                            "a\tb\tc\nz\n",
                            ""},
                HostileCase{"FewerCellsThanCellx",
                            "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl "
                            "a\\cell\\row\\pard z\\par}",
                            true,
                            "a\t\t\nz\n",
                            ""},
                HostileCase{"CellxGoingBackwards",
                            "{\\rtf1 \\trowd\\cellx3000\\cellx1000\\cellx-5\\intbl a\\cell b\\cell "
                            "c\\cell\\row}",
                            true,
                            "a\tb\tc\n",
                            ""},
                HostileCase{"RowsWithTheirOwnEdges",
                            "{\\rtf1 \\trowd\\cellx1000\\cellx3000\\intbl a\\cell b\\cell\\row"
                            "\\trowd\\cellx2000\\cellx3000\\intbl c\\cell d\\cell\\row}",
                            true,
                            "a\tb\nc\td\n",
                            ""},
                HostileCase{"ThousandColumns",
                            "{\\rtf1 \\trowd" + repeat("\\cellx10", 1) + repeat("\\cellx99", 999)
                                    + "\\intbl " + repeat("x\\cell ", 1000) + "\\row}",
                            true,
                            QString(repeat("x\t", 62) + repeat("x ", 937) + "x\n"),
                            ""},
                HostileCase{"ManyDistinctEdges",
                            [] {
                                // Builds 100 rows, each with its own first edge from 100 to 199
                                // and a shared last edge at 5000; every row must still read as a
                                // and b in two cells.
                                QByteArray s = "{\\rtf1 ";
                                for (int r = 0; r < 100; ++r)
                                    s += "\\trowd\\cellx" + QByteArray::number(100 + r)
                                         + "\\cellx5000\\intbl a\\cell b\\cell\\row";
                                return s + "}";
                            }(),
                            true,
                            QString(repeat("a\tb\n", 100)),
                            ""},
                HostileCase{"CellsOutsideATable",
                            "{\\rtf1 a\\cell b\\row c\\nestcell d\\nestrow e\\par}",
                            true,
                            "a\tb\nc\t\nde\n",
                            ""},
                HostileCase{"AbsurdNesting",
                            "{\\rtf1 \\intbl\\itap99999999 deep\\nestcell\\nestrow\\pard z\\par}",
                            true,
                            "deep\nz\n",
                            ""},
                HostileCase{"MergeFlagsWithoutAFirstCell",
                            "{\\rtf1 \\trowd\\clvmrg\\cellx1000\\clmrg\\cellx2000\\intbl a\\cell "
                            "b\\cell\\row}",
                            true,
                            "a b\n",
                            ""},
                HostileCase{"GarbagePicture",
                            "{\\rtf1 a{\\pict\\pngblip 89504e47zz0d0a1a0a}b\\par}",
                            true,
                            "ab\n",
                            ""},
                HostileCase{"ListOfAnUndefinedOverride",
                            "{\\rtf1 \\ls77\\ilvl99 item\\par}",
                            true,
                            "item\n",
                            ""},
                HostileCase{"NulAndControlBytes",
                            QByteArray("{\\rtf1 a\0b\x01\x1f c\\par}", 20),
                            true,
                            "ab c\n",
                            ""}),
        [](const auto &info) { return std::string(info.param.name); });

// Two small formatted groups repeated 200000 times make 400000 groups of one letter each.
// characterCount counts every character plus the document's final paragraph separator, so 400001
// means all letters were kept, in a single paragraph.
TEST(HostileMemory, AMillionGroupsOfFormattedTextReadWithoutTrouble)
{
    const QByteArray rtf = "{\\rtf1 " + repeat("{\\b x}{\\i y}", 200000) + "}";
    QTextDocument doc;
    ASSERT_TRUE(rtf::Reader().read(rtf, &doc));
    EXPECT_EQ(doc.characterCount(), 400001);
}

} // namespace
