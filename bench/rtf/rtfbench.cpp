// The text of an order for 500 students (a heading, protected wording, a paragraph per student
// with the name in bold, a 500-row table, signatures) read and written by our RTF reader and
// writer against Qt's own HTML reader and writer of the same document (setHtml, toHtml), and
// the join of an order's 40 sections against reading the joined text whole. Measure a Release
// build: the Debug one compares our unoptimised code with Qt's optimised one.
//
// Sides alternate (ours, Qt's, ours, ...) so a change of load on the machine hits both alike;
// each figure is the best CPU time (user + system, getrusage) of the runs.
//
//     rtfbench [students] [runs]

#include <velmrtf/join.h>
#include <velmrtf/plaintext.h>
#include <velmrtf/protection.h>
#include <velmrtf/reader.h>
#include <velmrtf/writer.h>

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Returns the CPU time the whole process has used so far, user plus system, in milliseconds:
// seconds times 1e3 plus microseconds divided by 1e3. For example, 2 s user and 0 s system with
// 500,000 and 250,000 µs give 2000 + 750 = 2750 ms. Only the difference between two calls means
// anything, and it counts every thread of the process.
double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3
           + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// Exactly ten entries, because the code picks from this array with i % 10 and n % 10; changing the
// count means changing those moduli too.
const char *const surnames[] = {"Иванов",
                                "Петрова",
                                "Сидоренко",
                                "Коваль",
                                "Шевченко",
                                "Бондаренко",
                                "Ткаченко",
                                "Кравчук",
                                "Олийнык",
                                "Мельник"};
// Also ten entries: a first name comes from (i / 10) % 10 and a patronymic stem from (i / 7) % 10.
const char *const names[] = {"Андрей",
                             "Мария",
                             "Олег",
                             "Ирина",
                             "Тарас",
                             "Наталья",
                             "Сергей",
                             "Юлия",
                             "Богдан",
                             "Оксана"};

// One section of an order: its wording, a paragraph per student and a table of them.
void section(QTextCursor &c, int first, int students)
{
    // Bold and the protected format are copies of plain. All three share family and size and
    // differ only by weight or the protection mark.
    QTextCharFormat plain;
    plain.setFontFamilies({"Times New Roman"});
    plain.setFontPointSize(12);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat prot = plain;
    rtf::Protection::setProtected(prot, true);

    QTextBlockFormat heading;
    heading.setAlignment(Qt::AlignHCenter);
    heading.setBottomMargin(8);
    c.setBlockFormat(heading);
    // The section number is first / 500 + 1. The order's single section (first 0) is § 1. In the
    // 40-section join, first = s * 12 never reaches 500 (the largest is 468), so every section
    // there is also § 1.
    c.insertText(
            QStringLiteral("§ %1. О переводе студентов на следующий курс").arg(first / 500 + 1),
            bold);
    QTextBlockFormat body;
    body.setAlignment(Qt::AlignJustify);
    body.setTextIndent(36);
    // The heading format went onto the block the cursor was already in. The wording starts a new
    // justified, indented block so the heading keeps its centring.
    c.insertBlock(body);
    c.insertText(QStringLiteral("На основании решения учёного совета "), prot);
    c.insertText(QStringLiteral("ПРИКАЗЫВАЮ:"), bold);
    c.insertText(
            QStringLiteral(" перевести на следующий курс студентов, выполнивших учебный план:"),
            prot);
    QTextListFormat numbered;
    numbered.setStyle(QTextListFormat::ListDecimal);
    QTextList *list = nullptr;
    // Each student gets a new block. The first one creates the numbered list and each later one is
    // added to it, so all the student paragraphs number 1, 2, 3… in one list. Calling createList
    // every time would start a separate list for each paragraph.
    for (int i = first; i < first + students; ++i) {
        c.insertBlock(body);
        if (!list)
            list = c.createList(numbered);
        else
            list->add(c.block());
        // For i = 23 this takes surnames[3], names[2] and names[3] with "ович" appended. The same
        // i always gives the same name.
        c.insertText(QStringLiteral("%1 %2 %3ович")
                             .arg(surnames[i % 10], names[(i / 10) % 10], names[(i / 7) % 10]),
                     bold);
        // Course is 1 + i % 5 (1..5) and group is 100 + i % 37 (100..136). The chained arg calls
        // fill %1 and then %2. The table below uses the same formulas, so a paragraph and its
        // table row agree.
        c.insertText(QStringLiteral(", студент %1 курса группы %2, форма обучения дневная, "
                                    "за счёт государственного бюджета;")
                             .arg(1 + i % 5)
                             .arg(100 + i % 37),
                     plain);
    }
    // A block with the default format, outside the numbered list, so the table does not follow a
    // list item.
    c.insertBlock(QTextBlockFormat());
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setCellPadding(2);
    tf.setCellSpacing(0);
    // Five fixed widths, one for each of the five columns created below. The count must stay equal
    // to the column count.
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 40),
                                  QTextLength(QTextLength::FixedLength, 260),
                                  QTextLength(QTextLength::FixedLength, 70),
                                  QTextLength(QTextLength::FixedLength, 50),
                                  QTextLength(QTextLength::FixedLength, 200)});
    // Row 0 is the heading and rows 1..students hold the students, so 500 students make 501 rows.
    QTextTable *table = c.insertTable(students + 1, 5, tf);
    const QStringList head{"№", "Фамилия, имя, отчество", "Группа", "Курс", "Основание"};
    for (int k = 0; k < 5; ++k)
        table->cellAt(0, k).firstCursorPosition().insertText(head[k], bold);
    for (int i = 0; i < students; ++i) {
        const int n = first + i;
        // Rows are numbered n + 1, so the first student is № 1. The basis number n % 12 + 1 runs
        // from 1 to 12.
        const QStringList row{QString::number(n + 1),
                              QStringLiteral("%1 %2").arg(surnames[n % 10], names[(n / 10) % 10]),
                              QString::number(100 + n % 37),
                              QString::number(1 + n % 5),
                              QStringLiteral("решение совета № %1").arg(n % 12 + 1)};
        for (int k = 0; k < 5; ++k)
            table->cellAt(i + 1, k).firstCursorPosition().insertText(row[k], plain);
    }
    // After filling the cells, the cursor is moved to the document's end, past the table, so the
    // closing line is not written into the last cell.
    c.movePosition(QTextCursor::End);
    // That block gets the default format before the closing protected line is written into it.
    c.setBlockFormat(QTextBlockFormat());
    c.insertText(QStringLiteral("Основание: представления деканов."), prot);
}

// The default font is set before any text goes in, so the signature line, inserted without a
// character format, also comes out in Times New Roman 12.
void order(QTextDocument &doc, int students)
{
    doc.setDefaultFont(QFont("Times New Roman", 12));
    QTextCursor c(&doc);
    section(c, 0, students);
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("Ректор\tИ. И. Иванов"));
}

// Both figures start at 1e300 so the first run's time always replaces them through std::min. main
// guarantees at least one run.
struct Pair
{
    double ours = 1e300;
    double theirs = 1e300;
};

// In every run, our side is timed first and then Qt's, each as a cpuMs difference. Only the
// smallest time of each side is kept.
Pair measure(int runs, const std::function<void()> &ours, const std::function<void()> &theirs)
{
    Pair best;
    for (int r = 0; r < runs; ++r) {
        double t = cpuMs();
        ours();
        best.ours = std::min(best.ours, cpuMs() - t);
        t = cpuMs();
        theirs();
        best.theirs = std::min(best.theirs, cpuMs() - t);
    }
    return best;
}

// The ratio is ours / theirs. With a target of 1.5, 30 ms against 20 ms gives 1.50, which is not
// flagged, while 31 ms gives 1.55, which is flagged. A target of 0 never flags.
void report(const char *what, const char *theirName, Pair p, double target)
{
    const double ratio = p.ours / p.theirs;
    std::printf("%-28s %9.1f ms   %-10s %9.1f ms   ratio %5.2f%s\n",
                what,
                p.ours,
                theirName,
                p.theirs,
                ratio,
                target > 0 && ratio > target ? "   over the target" : "");
}

} // namespace

int main(int argc, char **argv)
{
    // With no platform set, Qt runs offscreen, so no display is needed. A value already set is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // atoi returns 0 for text that is not a number, and std::max raises that to 1. So "rtfbench
    // abc" measures one student and "0" runs once.
    const int students = argc > 1 ? std::max(1, atoi(argv[1])) : 500;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const double target = 1.5;

    QTextDocument doc;
    order(doc, students);
    // The RTF and HTML are each produced once, outside any timing. The read sides below read these
    // exact texts.
    const QByteArray rtfText = rtf::Writer().write(&doc);
    const QString html = doc.toHtml();
    // A QString stores UTF-16 code units of two bytes each, so this shows the HTML's size in
    // memory, not an encoded file size.
    std::printf("order for %d students: %lld blocks, RTF %lld bytes, HTML %lld bytes\n",
                students,
                (long long)doc.blockCount(),
                (long long)rtfText.size(),
                (long long)html.size() * 2);

    // both sides must read what was written, or the figures mean nothing
    QTextDocument check;
    // The check compares plain text only, so formatting lost by the reader would not stop the
    // benchmark.
    rtf::Reader().read(rtfText, &check);
    if (rtf::PlainText::of(&check) != rtf::PlainText::of(&doc)) {
        std::fprintf(stderr, "rtfbench: the RTF does not read back to the same text\n");
        return 1;
    }

    // The timed writes store their results here, replacing the previous run's result, so releasing
    // the old buffer happens inside the timed call on both sides.
    QByteArray sink;
    QString htmlSink;
    report("write: Writer::write",
           "toHtml",
           measure(
                   runs,
                   [&] { sink = rtf::Writer().write(&doc); },
                   [&] { htmlSink = doc.toHtml(); }),
           target);
    report("read: Reader::read",
           "setHtml",
           measure(
                   runs,
                   [&] {
                       // Each read side builds and destroys a fresh document inside the timed
                       // call, so both sides pay that cost alike.
                       QTextDocument d;
                       rtf::Reader().read(rtfText, &d);
                   },
                   [&] {
                       QTextDocument d;
                       d.setHtml(html);
                   }),
           target);

    // An order of 40 sections of a dozen students each, joined for the order view.
    QList<QByteArray> sections;
    // Forty documents of twelve students each, numbered from s * 12, so the students run from 0 to
    // 479. Each document has the same default font as the order.
    for (int s = 0; s < 40; ++s) {
        QTextDocument part;
        part.setDefaultFont(QFont("Times New Roman", 12));
        QTextCursor c(&part);
        section(c, s * 12, 12);
        sections << rtf::Writer().write(&part);
    }
    QTextDocument joined;
    rtf::Join().join(sections, &joined);
    // Each section has at least 14 blocks outside its table: the heading, the wording and its
    // twelve students. A join holding fewer than 40 * 14 = 560 blocks has lost at least one
    // section.
    if (joined.blockCount() < 40 * 14) {
        std::fprintf(stderr, "rtfbench: the join lost sections\n");
        return 1;
    }
    // The joined result is written once as RTF and once as HTML, so both comparison sides read the
    // same content the join produces.
    const QByteArray whole = rtf::Writer().write(&joined);
    const QString wholeHtml = joined.toHtml();
    // Target 0: the join rows are printed for comparison and never flagged.
    report("join of 40 sections",
           "read whole",
           measure(
                   runs,
                   [&] {
                       QTextDocument d;
                       rtf::Join().join(sections, &d);
                   },
                   [&] {
                       QTextDocument d;
                       rtf::Reader().read(whole, &d);
                   }),
           0);
    report("join of 40 sections",
           "setHtml",
           measure(
                   runs,
                   [&] {
                       QTextDocument d;
                       rtf::Join().join(sections, &d);
                   },
                   [&] {
                       QTextDocument d;
                       d.setHtml(wholeHtml);
                   }),
           0);
    std::printf("target: reading and writing within %.1fx of Qt's HTML in CPU time\n", target);
    return 0;
}
