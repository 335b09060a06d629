// Our writer then our reader gives the same document, feature by feature.

#include "docdump.h"
#include "fixtures.h"

#include <velmrtf/protection.h>
#include <velmrtf/reader.h>
#include <velmrtf/writer.h>

#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Parameterised over the feature cases; each case's build function fills a fresh document through
// a cursor.
class RoundTrip : public ::testing::TestWithParam<FeatureCase>
{};

// Builds the case, writes it, and checks four things: the output is 7-bit, it reads back without
// error or warning, the dump of the read document equals the original's, and writing the read
// document again gives the same bytes.
TEST_P(RoundTrip, WriteThenReadGivesTheSameDocument)
{
    QTextDocument original;
    original.setDefaultFont(QFont("Times New Roman", 12));
    QTextCursor cursor(&original);
    GetParam().build(cursor);

    const QByteArray rtf = rtf::Writer().write(&original);
    // Every non-ASCII character must arrive escaped, so any byte of 0x80 or above fails the case.
    for (char ch : rtf)
        ASSERT_TRUE((unsigned char)ch < 0x80) << "the written text is not 7-bit";

    QTextDocument back;
    back.setDefaultFont(QFont("Times New Roman", 12));
    rtf::Reader reader;
    ASSERT_TRUE(reader.read(rtf, &back)) << reader.errorString().toStdString();
    EXPECT_TRUE(reader.warnings().isEmpty()) << reader.warnings().join("; ").toStdString();
    // On a mismatch the RTF itself is printed to help locate the feature.
    EXPECT_EQ(dumpDocument(&original).toStdString(), dumpDocument(&back).toStdString())
            << rtf.toStdString();

    // and once more: the second generation writes the same RTF as the first
    EXPECT_EQ(rtf.toStdString(), rtf::Writer().write(&back).toStdString());
}

// Each test is named after its case's name, so those names have to be unique and valid test names.
INSTANTIATE_TEST_SUITE_P(Features,
                         RoundTrip,
                         ::testing::ValuesIn(featureCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// "keep " fills positions 0 to 5, so the selection from 5 to 19 is exactly the 14 protected bold
// characters. Inserting them at 1 between the brackets must leave the cursor after them at 15. The
// probe at 3 reads the format of the character before it (protected bold), while the probe at 1
// reads '[', which must stay unprotected.
TEST(RoundTripFragment, TheSelectionIsWrittenWithItsFormatsAndInsertedAtACursor)
{
    QTextDocument source;
    QTextCursor c(&source);
    QTextCharFormat prot;
    rtf::Protection::setProtected(prot, true);
    c.insertText("keep ");
    c.insertText("protected bold", fmt([](auto &f) {
                     f.setFontWeight(QFont::Bold);
                     rtf::Protection::setProtected(f, true);
                 }));
    c.insertText(" tail");
    c.setPosition(5);
    c.setPosition(19, QTextCursor::KeepAnchor);
    const QByteArray rtf = rtf::Writer().write(c);

    QTextDocument target;
    QTextCursor t(&target);
    t.insertText("[]");
    t.setPosition(1);
    ASSERT_TRUE(rtf::Reader().insert(rtf, t));
    EXPECT_EQ(target.toPlainText(), "[protected bold]");
    EXPECT_EQ(t.position(), 15);
    QTextCursor probe(&target);
    probe.setPosition(3);
    EXPECT_TRUE(rtf::Protection::isProtected(probe.charFormat()));
    EXPECT_EQ(probe.charFormat().fontWeight(), QFont::Bold);
    probe.setPosition(1);
    EXPECT_FALSE(rtf::Protection::isProtected(probe.charFormat()));
}

} // namespace
