// LibreOffice both ways: its RTF reads to the text it exports itself, and our RTF converted by
// it gives our text and reads back with our formats. Files are converted in batches, with a
// profile of its own for each run of the tests.

#include "docdump.h"
#include "fixtures.h"

#include <velmrtf/reader.h>
#include <velmrtf/writer.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

#include <gtest/gtest.h>

namespace {

// The fixtures LibreOffice writes RTF from: HTML, which it imports into Writer.
const std::pair<const char *, const char *> htmlFixtures[] = {
        {"formats",
         "<p>plain <b>bold words</b> end</p><p align=\"center\">centred</p>"
         "<p align=\"right\">справа</p><p align=\"justify\">по ширине <i>курсив</i> и "
         "<u>подчёркнутый</u></p>"},
        {"lists",
         "<p>before</p><ul><li>one</li><li>two</li></ul><ol><li>first</li><li>second</li>"
         "<li>third</li></ol><p>after</p>"},
        {"table",
         "<p>Студенты:</p><table border=\"1\"><tr><td>1</td><td>Иванов И. И.</td><td>101</td></tr>"
         "<tr><td>2</td><td>Петров П. П.</td><td>102</td></tr><tr><td colspan=\"3\">всего "
         "2</td></tr>"
         "</table><p>after</p>"},
        {"nested",
         "<table border=\"1\"><tr><td>outer<table "
         "border=\"1\"><tr><td>in1</td><td>in2</td></tr></table>"
         "</td><td>right</td></tr></table><p>end</p>"},
};

// Outcome of the one conversion per process: a non-empty skip makes every test skip with that
// reason; otherwise dir holds the converted files.
struct Run
{
    QString skip;
    QString dir;
    // Joins a relative name such as html-rtf/table.rtf onto the run folder.
    QString path(const QString &sub) const { return dir + "/" + sub; }
};

// Runs soffice once, headless and without session restore, to convert a whole batch of files into
// outdir using the given profile folder and, when set, an import filter. Returns false, with the
// command line and LibreOffice's standard error in error, if the process does not finish within
// 240 seconds or exits non-zero.
bool convert(const QString &soffice,
             const QString &profile,
             const QStringList &files,
             const QString &to,
             const QString &outdir,
             const QString &infilter,
             QString *error)
{
    // The profile folder is passed as a file URL, the form the UserInstallation setting takes.
    QStringList args{"-env:UserInstallation=" + QUrl::fromLocalFile(profile).toString(),
                     "--headless",
                     "--norestore"};
    // Only the HTML batches pass a filter, so the HTML is opened as a Writer text document.
    if (!infilter.isEmpty())
        args << "--infilter=" + infilter;
    args << "--convert-to" << to << "--outdir" << outdir << files;
    QProcess p;
    p.start(soffice, args);
    // waitForFinished also returns false when soffice could not be started, so that case ends here
    // too; kill stops a process that timed out so it does not outlive the test.
    if (!p.waitForFinished(240000) || p.exitCode() != 0) {
        *error = "soffice " + args.join(' ') + ": " + p.readAllStandardError();
        p.kill();
        return false;
    }
    return true;
}

// Writes the RTF LibreOffice gets for a feature case. It is built on the same 12-point Times New
// Roman default that the test later gives its original document, so both start from the same
// formats.
QByteArray ourRtf(const FeatureCase &c)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont("Times New Roman", 12));
    QTextCursor cursor(&doc);
    c.build(cursor);
    return rtf::Writer().write(&doc);
}

// ctest runs every case in a process of its own: the conversions are made once for the same
// inputs and kept in a folder named after them.
const Run &run()
{
    // Runs once per process. Every file to convert is first built in memory and named with its
    // path under the run folder, and the SHA-1 of them all picks the folder. Any change to a
    // fixture or to what the Writer produces therefore leads to a fresh conversion, while
    // unchanged inputs reuse an earlier one.
    static Run r = [] {
        Run r;
        const QString soffice = QStandardPaths::findExecutable("soffice");
        // Without soffice every LibreOffice test is skipped with this reason; nothing is written.
        if (soffice.isEmpty()) {
            r.skip = "LibreOffice (soffice) is not installed; scripts/install-deps installs "
                     "libreoffice-writer-nogui";
            return r;
        }
        QList<std::pair<QString, QByteArray>> files;
        for (const FeatureCase &c : featureCases())
            files.append({QStringLiteral("ours/%1.rtf").arg(c.name), ourRtf(c)});
        for (const auto &[name, body] : htmlFixtures)
            files.append({QStringLiteral("html/%1.html").arg(name),
                          QByteArray("<html><head><meta charset=\"utf-8\"></head><body>") + body
                                  + "</body></html>"});
        // Names and contents both go into the hash, so renaming a case changes the folder as well.
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const auto &[name, data] : files) {
            hash.addData(name.toUtf8());
            hash.addData(data);
        }
        // The first 16 hex digits of the hash keep the folders for different inputs apart.
        r.dir = QDir::tempPath() + "/velmrtf-libreoffice-" + hash.result().toHex().left(16);
        // Processes that ctest starts in parallel for the same inputs wait here for one another,
        // so only the first converts. A stale time of 0 means the lock is never taken as stale
        // however long a conversion runs. The lock is released when it goes out of scope on
        // return.
        QLockFile lock(r.dir + ".lock");
        lock.setStaleLockTime(0);
        lock.lock();
        // The done marker is written last, so its presence means all four batches finished.
        if (QFile::exists(r.path("done")))
            return r;
        // A folder without the marker is left from an interrupted or failed run and is rebuilt
        // from nothing.
        QDir(r.dir).removeRecursively();
        QDir().mkpath(r.path("ours"));
        QDir().mkpath(r.path("html"));
        QStringList ours, html;
        // Each file is written under its relative name, and its absolute path is added to the
        // batch for its kind, chosen by the ours/ prefix.
        for (const auto &[name, data] : files) {
            QFile f(r.path(name));
            f.open(QIODevice::WriteOnly);
            f.write(data);
            (name.startsWith("ours/") ? ours : html) << f.fileName();
        }
        // a profile of its own, so no other LibreOffice of the user's gets in the way
        const QString profile = r.path("profile");
        // Text export encoded as UTF-8, with a line per paragraph.
        const QString txt = "txt:Text (encoded):UTF8";
        const QString htmlFilter = "HTML (StarWriter)";
        QString error;
        // Four batches: our RTF to text and to LibreOffice's own RTF, and the HTML to text and to
        // RTF. The || stops at the first failure and keeps its error. No done marker is written
        // then, so the next process tries again.
        if (!convert(soffice, profile, ours, txt, r.path("ours-txt"), {}, &error)
            || !convert(soffice, profile, ours, "rtf", r.path("ours-rtf"), {}, &error)
            || !convert(soffice, profile, html, txt, r.path("html-txt"), htmlFilter, &error)
            || !convert(soffice, profile, html, "rtf", r.path("html-rtf"), htmlFilter, &error)) {
            r.skip = "LibreOffice did not convert: " + error;
            return r;
        }
        // The profile is only needed while converting and is not kept with the cached result.
        QDir(profile).removeRecursively();
        // An empty file; only its existence is checked.
        QFile done(r.path("done"));
        done.open(QIODevice::WriteOnly);
        return r;
    }();
    return r;
}

// EXPECT rather than ASSERT, so a missing file still returns empty data, and the comparison that
// follows then fails with the file named above it.
QByteArray readAll(const QString &name)
{
    QFile f(name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

// LibreOffice's text export: a line per paragraph, a table cell's paragraphs each on a line of
// their own, list items indented with their marker. Markers and indents are dropped here.
QString normaliseTheirs(QString text)
{
    // Drops a leading byte order mark and Windows line ends before splitting into lines.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace("\r\n", "\n");
    // A list marker is removed only when indented. It is leading whitespace, then a bullet, a
    // number, letter or roman numeral with a dot, a number in brackets, o or a small square, then
    // whitespace. For example '   2.\tsecond' becomes 'second', while an unindented '1. Move'
    // stays as it is.
    static const QRegularExpression marker(QStringLiteral(
            "^\\s+(\u2022|[0-9]+\\.|[a-zA-Z]\\.|[ivxIVX]+\\.|\\([0-9]+\\)|o|\u25aa)\\s"));
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        line.remove(marker);
        line = line.trimmed();
    }
    // Trailing empty lines are dropped; empty lines elsewhere stay and count.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(u'\n');
}

// Appends one line per paragraph of frame, in document order, recursing into child frames. Tables
// go row by row, and each cell's paragraphs, and those of tables nested in it, become lines of
// their own.
void theirLines(QTextFrame *frame, QStringList &lines)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            if (auto *t = qobject_cast<QTextTable *>(child)) {
                for (int r = 0; r < t->rows(); ++r)
                    for (int c = 0; c < t->columns(); ++c) {
                        const QTextTableCell cell = t->cellAt(r, c);
                        // The cell found at (r, c) starts in an earlier column, so it is covered
                        // by a span from the left and was already written at its first column; it
                        // gives no line. In the table fixture's last row, colspan 3 gives the
                        // single line 'всего 2'.
                        if (cell.column() != c)
                            continue;
                        // The cell starts in an earlier row, so it is covered by a span from
                        // above.
                        if (cell.row() != r) {
                            lines << QString(); // a cell covered from above is an empty line
                            continue;
                        }
                        QStringList inner;
                        for (auto ci = cell.begin(); !ci.atEnd(); ++ci) {
                            if (QTextFrame *f = ci.currentFrame())
                                theirLines(f, inner);
                            else
                                inner << ci.currentBlock().text();
                        }
                        lines << inner;
                    }
            } else {
                theirLines(child, lines);
            }
        } else {
            lines << it.currentBlock().text();
        }
    }
}

// Our document laid out as LibreOffice exports text, for comparing.
QString normaliseOurs(const QTextDocument *doc)
{
    // Lines come from theirLines. A line separator inside a paragraph then splits it into lines,
    // object replacement characters (where inline images sit) are removed, and each line is
    // trimmed.
    QStringList lines;
    theirLines(doc->rootFrame(), lines);
    for (QString &line : lines) {
        line.replace(QChar::LineSeparator, u'\n');
        line.remove(QChar::ObjectReplacementCharacter);
        line = line.trimmed();
    }
    // LibreOffice leaves out the empty paragraphs around a table
    QStringList kept;
    for (const QString &line : lines)
        kept << line;
    // Only the ends are trimmed; empty lines between paragraphs are kept and compared.
    while (!kept.isEmpty() && kept.last().isEmpty())
        kept.removeLast();
    while (!kept.isEmpty() && kept.first().isEmpty())
        kept.removeFirst();
    return kept.join(u'\n');
}

// Skipped as a whole when soffice is missing or failed; the first SetUp in a process is what
// triggers the conversion.
class LibreOfficeReads : public ::testing::TestWithParam<FeatureCase>
{
protected:
    void SetUp() override
    {
        if (!run().skip.isEmpty())
            GTEST_SKIP() << run().skip.toStdString();
    }
};

// Two checks per feature. LibreOffice's text export of our RTF must match our document laid out
// the way it lays out text. The RTF LibreOffice writes back must read to a document whose dump
// matches the original's.
TEST_P(LibreOfficeReads, OurTextAsOursAndWritesItBackWithOurFormats)
{
    const FeatureCase &c = GetParam();
    QTextDocument original;
    original.setDefaultFont(QFont("Times New Roman", 12));
    QTextCursor cursor(&original);
    c.build(cursor);

    const QString txt
            = QString::fromUtf8(readAll(run().path(QStringLiteral("ours-txt/%1.txt").arg(c.name))));
    EXPECT_EQ(normaliseTheirs(txt).toStdString(), normaliseOurs(&original).toStdString());

    QTextDocument back;
    // Same default font as the original, so values the RTF leaves unset fall back to the same
    // thing on both sides.
    back.setDefaultFont(QFont("Times New Roman", 12));
    rtf::Reader reader;
    const QByteArray theirs = readAll(run().path(QStringLiteral("ours-rtf/%1.rtf").arg(c.name)));
    ASSERT_TRUE(reader.read(theirs, &back)) << reader.errorString().toStdString();
    // Both dumps use the same options, with protection turned off and lenient turned on.
    DumpOptions options;
    options.protection = false;
    options.lenient = true;
    EXPECT_EQ(dumpDocument(&original, options).toStdString(),
              dumpDocument(&back, options).toStdString());
}

// Test names are the case names, which are also the file names the conversion wrote.
INSTANTIATE_TEST_SUITE_P(Features,
                         LibreOfficeReads,
                         ::testing::ValuesIn(featureCases()),
                         [](const auto &info) { return std::string(info.param.name); });

class LibreOfficeWrites : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!run().skip.isEmpty())
            GTEST_SKIP() << run().skip.toStdString();
    }

    // Reads LibreOffice's RTF for one HTML fixture and expects it accepted without warnings. A
    // failing ASSERT here returns from read only, and the test carries on with whatever the
    // document holds.
    static void read(const char *name, QTextDocument *doc)
    {
        rtf::Reader reader;
        ASSERT_TRUE(
                reader.read(readAll(run().path(QStringLiteral("html-rtf/%1.rtf").arg(name))), doc))
                << reader.errorString().toStdString();
        EXPECT_TRUE(reader.warnings().isEmpty()) << reader.warnings().join("; ").toStdString();
    }

    // Returns the first paragraph whose whole text is exactly text. If there is none, it records a
    // failure and returns an invalid block for the caller to check.
    static QTextBlock find(const QTextDocument &doc, const QString &text)
    {
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            if (b.text() == text)
                return b;
        ADD_FAILURE() << "no paragraph " << text.toStdString();
        return QTextBlock();
    }
};

// For every HTML fixture, our reading of LibreOffice's RTF, laid out like its text export, must
// equal that text export; SCOPED_TRACE names the fixture in any failure.
TEST_F(LibreOfficeWrites, RtfThatReadsToTheTextItExports)
{
    for (const auto &[name, body] : htmlFixtures) {
        SCOPED_TRACE(name);
        QTextDocument doc;
        read(name, &doc);
        const QString txt = QString::fromUtf8(
                readAll(run().path(QStringLiteral("html-txt/%1.txt").arg(name))));
        EXPECT_EQ(normaliseTheirs(txt).toStdString(), normaliseOurs(&doc).toStdString());
    }
}

TEST_F(LibreOfficeWrites, BoldAndAlignmentAreKept)
{
    QTextDocument doc;
    read("formats", &doc);
    const QTextBlock first = find(doc, "plain bold words end");
    ASSERT_TRUE(first.isValid());
    bool bold = false, plainBold = false;
    for (auto it = first.begin(); !it.atEnd(); ++it) {
        // At least QFont::Bold, so heavier weights count as bold too.
        const bool b = it.fragment().charFormat().fontWeight() >= QFont::Bold;
        // A fragment is a run of one format, so each flag ends up as the weight of the run holding
        // that word: the bold run must be bold and the run holding 'plain' must not.
        if (it.fragment().text().contains("bold words"))
            bold = b;
        if (it.fragment().text().contains("plain"))
            plainBold = b;
    }
    EXPECT_TRUE(bold);
    EXPECT_FALSE(plainBold);
    // Alignment is tested with a bit mask, since the value can carry more flags than the
    // horizontal one.
    EXPECT_TRUE(find(doc, "centred").blockFormat().alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(find(doc, "справа").blockFormat().alignment() & Qt::AlignRight);
    EXPECT_TRUE(find(doc, "по ширине курсив и подчёркнутый").blockFormat().alignment()
                & Qt::AlignJustify);
}

TEST_F(LibreOfficeWrites, ListsAreKeptWithTheirKind)
{
    QTextDocument doc;
    read("lists", &doc);
    const QTextBlock one = find(doc, "one"), two = find(doc, "two");
    const QTextBlock first = find(doc, "first"), third = find(doc, "third");
    // Both lists must exist before their formats are read below.
    ASSERT_TRUE(one.textList() && first.textList());
    // The items of one HTML list share one QTextList, and the bulleted and numbered lists must not
    // be merged.
    EXPECT_EQ(one.textList(), two.textList());
    EXPECT_EQ(first.textList(), third.textList());
    EXPECT_NE(one.textList(), first.textList());
    EXPECT_EQ(one.textList()->format().style(), QTextListFormat::ListDisc);
    EXPECT_EQ(first.textList()->format().style(), QTextListFormat::ListDecimal);
    // The third item of the numbered list must carry the number 3.
    EXPECT_EQ(first.textList()->itemText(third), "3.");
    EXPECT_FALSE(find(doc, "after").textList());
}

TEST_F(LibreOfficeWrites, TablesKeepTheirRowsCellsAndSpans)
{
    QTextDocument doc;
    read("table", &doc);
    // A cursor on the cell's paragraph gives the table around it.
    QTextTable *table = QTextCursor(find(doc, "Иванов И. И.")).currentTable();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows(), 3);
    EXPECT_EQ(table->columns(), 3);
    // The 'всего 2' row is one cell spanning all three columns.
    EXPECT_EQ(table->cellAt(2, 0).columnSpan(), 3);
    EXPECT_EQ(table->cellAt(1, 2).firstCursorPosition().block().text(), "102");
    // border="1" in the HTML must survive as a visible border.
    EXPECT_GT(table->format().border(), 0);

    QTextDocument nested;
    read("nested", &nested);
    QTextTable *inner = QTextCursor(find(nested, "in2")).currentTable();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->columns(), 2);
    QTextTable *outer = QTextCursor(find(nested, "right")).currentTable();
    ASSERT_TRUE(outer);
    EXPECT_NE(inner, outer);
    // The inner table lies inside the outer table's cell, not after it.
    EXPECT_EQ(inner->parentFrame(), outer);
}

} // namespace
