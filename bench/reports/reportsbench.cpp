// Measures the report engine and the export on a large database (made by run.sh):
//   (a) a 2,000-row, 6-column report to PDF against the baseline: the same select fetched
//       through the data layer plus a bare QPainter loop drawing the same cells (a framed
//       rectangle and a wrapped text each) on a QPdfWriter of the same resolution and font;
//   (b) the same report with 20,000 rows against 2,000;
//   (c) the register (all its rows) to XLSX, its rows fetched anew, against a fetch of its
//       select through the data layer with every column read; and how much the process grows
//       while the file is written.
// Every figure is the best of a few runs in this process; the ratios are printed.
//
//     reportsbench <database> [runs]

#include <benchhost.h>
#include <fmstudentlist.h>
#include <lxlib/lxerror.h>
#include <studentgrid.h>
#include <velmapplication.h>
#include <velmdm/tdm.h>
#include <velmfb/database.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmlib/gridexport.h>
#include <velmlib/gridutils.h>
#include <velmreports/xrpengine.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const char kReport[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<report title="Bench" margins="20 15 10 15">
  <inputs><input name="N" type="integer"/></inputs>
  <sources>
    <query name="S">select first :N S.STUDENTID, S.FIO, S.GROUPNUM, S.BIRTHDATE,
      S.RECORDBOOKNUM, S.ENTRYSCORE from STUDENTS S order by S.STUDENTID</query>
  </sources>
  <body>
    <table source="S">
      <column field="STUDENTID" width="20"/>
      <column field="FIO" width="70"/>
      <column field="GROUPNUM" width="20"/>
      <column field="BIRTHDATE" width="25" format="dd.mm.yyyy"/>
      <column field="RECORDBOOKNUM" width="25"/>
      <column field="ENTRYSCORE" width="20" format="0.00"/>
    </table>
  </body>
  <footer><text>Страница {PAGE} из {PAGES}</text></footer>
</report>)";

const char kSelect[] = "select first :N S.STUDENTID, S.FIO, S.GROUPNUM, S.BIRTHDATE, "
                       "S.RECORDBOOKNUM, S.ENTRYSCORE from STUDENTS S order by S.STUDENTID";

double mm(double value)
{
    return value / 25.4 * 1200;
}

// The baseline: fetch the rows and draw each cell with one rectangle and one text.
int bareLoop(fb::Database &db, int rows, const QString &file)
{
    fb::Transaction tr(db);
    fb::Query query(tr, QString::fromLatin1(kSelect));
    query.setParam(QStringLiteral("N"), rows);
    query.execute();
    QPdfWriter writer(file);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, {}));
    QPainter painter(&writer);
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPixelSize(167);
    font.setHintingPreference(QFont::PreferNoHinting);
    painter.setFont(font);
    const double widths[] = {mm(20), mm(70), mm(20), mm(25), mm(25), mm(20)};
    const double pad = mm(0.8);
    const double rowHeight = QFontMetricsF(font).height() + 2 * pad;
    const double top = mm(15);
    const double bottom = writer.height() - mm(25);
    double y = top;
    int count = 0;
    while (query.next()) {
        if (y + rowHeight > bottom) {
            writer.newPage();
            y = top;
        }
        double x = mm(20);
        for (int column = 0; column < 6; ++column) {
            const QRectF cell(x, y, widths[column], rowHeight);
            painter.drawRect(cell);
            painter.drawText(cell.adjusted(pad, pad, -pad, -pad),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                             query.value(column).toString());
            x += widths[column];
        }
        y += rowHeight;
        ++count;
    }
    return count;
}

void report(fb::Database &db, const QString &reportFile, int rows, const QString &file)
{
    const auto document = TXrpEngine::Run(reportFile, {{"N", rows}}, db);
    document->WritePdf(file);
}

// A fetch of the select with every column read.
int fetch(fb::Database &db, const QString &sql)
{
    fb::Transaction tr(db);
    fb::Query query(tr, sql);
    query.execute();
    int rows = 0;
    const int columns = query.fieldCount();
    QVariant value;
    while (query.next()) {
        for (int column = 0; column < columns; ++column)
            value = query.value(column);
        ++rows;
    }
    return rows;
}

// The process's resident size in MB (VmRSS of /proc/self/status).
double residentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    TBenchHost host(argc, argv, "reportsbench", 3);
    if (const int failed = host.Start())
        return failed;
    TVelmApplication &application = host.Application();
    const QString &database = host.Database();
    const int runs = host.Runs();
    try {
        fb::Database &db = *DM->DB();
        const QString reportFile = host.FilePath("bench.xrp");
        {
            QFile file(reportFile);
            file.open(QIODevice::WriteOnly);
            file.write(kReport);
        }
        const QString pdf = host.FilePath("out.pdf");
        // (a) and (b), taking turns so that a busy machine slows each alike.
        double base2k = 1e18, report2k = 1e18, report20k = 1e18;
        for (int run = 0; run < runs; ++run) {
            base2k = std::min(base2k, Best(1, nullptr, [&] { bareLoop(db, 2000, pdf); }));
            report2k = std::min(report2k,
                                Best(1, nullptr, [&] { report(db, reportFile, 2000, pdf); }));
            report20k = std::min(report20k,
                                 Best(1, nullptr, [&] { report(db, reportFile, 20000, pdf); }));
        }
        std::printf("(a) 2,000 rows x 6 columns to PDF\n");
        PrintRow("baseline: fetch + bare QPainter loop", base2k);
        PrintRow("report engine", report2k, base2k);
        std::printf("(b) 20,000 rows against 2,000\n");
        PrintRow("report engine, 20,000 rows", report20k, report2k);

        // (c) The register to XLSX.
        TfmStudentList *window = application.MainWindow();
        QTableView *grid = window->Grid();
        fb::DataSet *students = window->Students();
        const QString sql = students->expandedSelectSql();
        const QString xlsx = host.FilePath("register.xlsx");
        double raw = 1e18, exported = 1e18, fetchPart = 1e18;
        int rows = 0;
        double before = 0, after = 0;
        for (int run = 0; run < runs; ++run) {
            raw = std::min(raw, Best(1, nullptr, [&] { rows = fetch(db, sql); }));
            window->OpenList(false);
            QElapsedTimer timer;
            timer.start();
            FetchAllRows(grid->model());
            fetchPart = std::min(fetchPart, timer.nsecsElapsed() / 1e6);
            before = residentMb();
            ExportGrid(grid, xlsx, nullptr);
            exported = std::min(exported, timer.nsecsElapsed() / 1e6);
            after = residentMb();
        }
        std::printf("(c) the register, %d rows x %d columns, to XLSX\n",
                    rows,
                    grid->model()->columnCount());
        PrintRow("baseline: fetch of its select, every column read", raw);
        PrintRow("fetch into the register + XLSX", exported, raw);
        PrintRow("  of which the register's fetch", fetchPart, raw);
        std::printf("%-52s %9.1f MB (resident %.0f MB before, file %.1f MB)\n",
                    "process growth while the XLSX is written",
                    after - before,
                    before,
                    QFileInfo(xlsx).size() / 1048576.0);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "reportsbench: %s\n", ErrorMessage(error).toLocal8Bit().constData());
        application.Unprepare();
        return 1;
    }
    application.Unprepare();
    return 0;
}
