// Measures the data exchange on a database of demo students:
//  - the export of every student (the packet written by SQL2XML, the package by Compress)
//    against the same select fetched raw, the packet's bytes written by a plain loop and
//    zipped the same way;
//  - the import of that packet into an empty database (TFIBImport, umExists; the reference
//    rows taken in beforehand) against a raw loop running the same prepared exists and insert
//    statements with the same values; each run is rolled back;
//  - the peak memory (VmHWM) after exporting and importing a tenth of the students and after
//    all of them: the writer and the reader hold one row at a time.
// The sides take turns; every figure is the best of the runs.
//
//     replbench <database> <empty database> [runs] [export|import]
//
// Naming a side measures it alone (without the memory figures).

#include "dmrepl.h"
#include "replconsole.h"
#include "repljob.h"

#include <lxlib/lxerror.h>
#include <velmfb/database.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmpacket/fibimport.h>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Running sum of booleans from the raw loops; main reads it for its exit status, so the values
// those loops fetch are put to use.
qint64 g_sink = 0;

// Every console call is a no-op, so neither side's timing includes progress or message output.
class QuietConsole : public IReplConsole
{
public:
    void Clear() override {}
    void OutMessage(const QString &, int, int, int) override {}
    void StartProgress() override {}
    void ShowPercent(int) override {}
};

// A positive limit selects only the first rows, e.g. 150 gives "select first 150 ..."; zero or
// less selects the whole table. Both forms order by STUDENTID, so every packet lists students in
// the same order.
QString studentsSql(int limit)
{
    return limit > 0 ? QStringLiteral("select first %1 S.* from STUDENTS S order by S.STUDENTID")
                               .arg(limit)
                     : QStringLiteral("select S.* from STUDENTS S order by S.STUDENTID");
}

// Reads the VmHWM line, e.g. "VmHWM:   123456 kB" → mid(6) and trim give "123456 kB" → first word
// 123456. Returns 0 if the file can't be opened or has no such line. VmHWM never goes down, so the
// smaller figure must be read first.
qint64 peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLongLong();
    return 0;
}

// Row count reported by SQL2XML, plus the elapsed time of the export in milliseconds.
struct Export
{
    int rows = 0;
    double ms = 0;
};

// SQL2XML and Compress as the export script calls them; the packet is copied to keep.
Export exportStudents(fb::Database &db,
                      const QString &tempRoot,
                      const QString &package,
                      const QString &keep,
                      int limit)
{
    TReplJob job = *TReplJob::Find(QStringLiteral("rpExportStudents"));
    TReplEnvironment env;
    env.hostDatabase = &db;
    env.tempRoot = tempRoot;
    QuietConsole console;
    QElapsedTimer timer;
    // The timer starts before TDMRepl is built, so setting it up and the final rollback both count
    // in the export figure.
    timer.start();
    TDMRepl repl(job, env, console);
    // The export only reads, so the source transaction is rolled back at the end.
    repl.Tran().start();
    Export result;
    result.rows = repl.SQL2XML(
            studentsSql(limit), QStringLiteral("students.xml"), QStringLiteral("OWNER"));
    // The *.xml pattern matches the packet that SQL2XML just wrote into the repl's temp dir.
    repl.Compress(package, repl.TempDir() + QStringLiteral("/*.xml"));
    repl.Tran().rollback();
    result.ms = double(timer.nsecsElapsed()) / 1e6;
    // The timed runs pass an empty keep, so the copy happens only in the setup calls and never in
    // a measured run. QFile::copy won't overwrite an existing file, which is why the old copy is
    // removed first.
    if (!keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(repl.TempDir() + QStringLiteral("/students.xml"), keep);
    }
    return result;
}

// Times three stages together: the same select with every value touched, the packet bytes written,
// and those bytes zipped as one entry.
double exportBaseline(fb::Database &db,
                      const QByteArray &bytes,
                      const QString &file,
                      const QString &package)
{
    QElapsedTimer timer;
    timer.start();
    {
        fb::Transaction tr(db);
        tr.start();
        fb::Query query(tr, studentsSql(0));
        query.execute();
        while (query.next())
            for (int i = 0; i < query.fieldCount(); ++i)
                g_sink += query.value(i).isValid();
        tr.rollback();
    }
    {
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        // Writes in 64 KiB chunks, e.g. 150,000 bytes go out as 65,536 + 65,536 + 18,928.
        for (qsizetype at = 0; at < bytes.size(); at += 65536)
            out.write(bytes.constData() + at, std::min<qsizetype>(65536, bytes.size() - at));
    }
    {
        QuaZip zip(package);
        zip.open(QuaZip::mdCreate);
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        QuaZipFile entry(&zip);
        entry.open(QIODevice::WriteOnly, QuaZipNewInfo(QStringLiteral("students.xml"), file));
        // The whole raw file is read back into memory and written to the archive as a single
        // entry.
        entry.write(in.readAll());
        entry.close();
        zip.close();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// The reference rows of the source, taken into the empty database for good.
void copyGuides(fb::Database &source, fb::Database &target, const QString &tempRoot)
{
    // Each reference table is exported with SQL2XML and imported into the target inside one target
    // transaction. That transaction is committed, so these rows survive every rolled-back student
    // import that follows.
    TReplJob job = *TReplJob::Find(QStringLiteral("rpExportGuides"));
    TReplEnvironment env;
    env.hostDatabase = &source;
    env.tempRoot = tempRoot;
    QuietConsole console;
    TDMRepl repl(job, env, console);
    repl.Tran().start();
    fb::Transaction tr(target);
    TFIBImport import(&target, &tr);
    QString error;
    import.OnError = [&](const QString &message) { error = message;
};
for (const char *table : {"GUIDE_EDUYEAR",
                          "GUIDE_DEPARTMENT",
                          "GUIDE_SPECIALITY",
                          "GUIDE_EDUFORM",
                          "GUIDE_EDUBASIS",
                          "GUIDE_STATUS",
                          "GUIDE_MOVEMENT",
                          "GUIDE_REASON",
                          "GUIDE_COUNTRY",
                          "GUIDE_REGION",
                          "GUIDE_FAMILYSTATUS",
                          "GUIDE_DIRECTIONPLACETYPE",
                          "GUIDE_DIRECTIONPLACE",
                          "GUIDE_APPOINTMENT",
                          "GUIDE_POST",
                          "GUIDE_HOSPITALTYPE",
                          "GUIDE_HOSPITALSTATUS",
                          "GUIDE_MINISTRY"}) {
    const QString name = QLatin1String(table);
    const int rows = repl.SQL2XML(
            QStringLiteral("select * from ") + name, name + QStringLiteral(".xml"), {});
    // An empty source table gets no import call at all.
    if (rows == 0)
        continue;
    import.SetTableName(name);
    // Execute gets the row count reported by SQL2XML. If it fails, the exception skips the commit
    // below.
    if (!import.Execute(repl.TempDir() + u'/' + name + QStringLiteral(".xml"), rows))
        throw LxError(error);
}
if (tr.isActive())
    tr.commit();
// The source side only read data, so its transaction is discarded.
repl.Tran().rollback();
} // namespace

// Only Execute is timed. The rollback leaves the target without students, so every run starts from
// the same state. The two out-pointers are optional; when given, they receive the SQL texts that
// the import built.
double importStudents(
        fb::Database &db, const QString &packet, int rows, QString *existsSql, QString *insertSql)
{
    fb::Transaction tr(db);
    tr.start();
    TFIBImport import(&db, &tr);
    import.SetTableName(QStringLiteral("STUDENTS"));
    QString error;
    import.OnError = [&](const QString &message) { error = message;
};
QElapsedTimer timer;
timer.start();
const bool ok = import.Execute(packet, rows);
const double ms = double(timer.nsecsElapsed()) / 1e6;
// The rollback comes before the ok check, so a failed run also leaves no rows behind.
tr.rollback();
if (!ok)
    throw LxError(error);
if (existsSql)
    *existsSql = import.ExistsSQL();
if (insertSql)
    *insertSql = import.InsertSQL();
return ms;
}

// The rows as the insert takes them, read from the source database beforehand.
struct Values
{
    QStringList columns;
    // Every row of the table is held here at once; main reads these values only after it has taken
    // both memory figures.
    std::vector<QVariantList> rows;
};

Values readValues(fb::Database &db, const QString &insertSql)
{
    Values values;
    // Takes the text between the first '(' and the next ')', e.g. "insert into STUDENTS
    // (STUDENTID, FIO) values (...)" gives the columns STUDENTID and FIO.
    const QString list = insertSql.section(u'(', 1, 1).section(u')', 0, 0);
    for (const QString &column : list.split(u','))
        values.columns << column.trimmed();
    fb::Transaction tr(db);
    tr.start();
    // The columns are selected in the insert's own order and sorted as the packet is, so row.at(i)
    // lines up with column i.
    fb::Query query(tr,
                    QStringLiteral("select %1 from STUDENTS order by STUDENTID")
                            .arg(values.columns.join(u',')));
    query.execute();
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.fieldCount(); ++i)
            row << query.value(i);
        values.rows.push_back(row);
    }
    tr.rollback();
    return values;
}

// Both statements are prepared before the timer starts. Each row then runs the exists lookup by
// STUDENTID and the insert, whatever the lookup returned, and the whole run is rolled back
// untimed.
double importBaseline(fb::Database &db,
                      const Values &values,
                      const QString &existsSql,
                      const QString &insertSql)
{
    fb::Transaction tr(db);
    tr.start();
    fb::Query exists(tr, existsSql);
    fb::Query insert(tr, insertSql);
    exists.prepare();
    insert.prepare();
    // Position of STUDENTID among the insert's columns; it supplies the exists statement's
    // parameter.
    const int key = int(values.columns.indexOf(QStringLiteral("STUDENTID")));
    QElapsedTimer timer;
    timer.start();
    for (const QVariantList &row : values.rows) {
        exists.setParam("STUDENTID", row.at(key));
        exists.execute();
        g_sink += exists.next();
        // Closes the cursor so the same prepared statement can run again for the next row.
        exists.close();
        for (int i = 0; i < values.columns.size(); ++i)
            insert.setParam(values.columns.at(i), row.at(i));
        insert.execute();
    }
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    tr.rollback();
    return ms;
}

// With a positive baseline, a ratio is appended, e.g. 300 ms against 200 ms prints 1.50x.
void printRow(const char *what, double ms, double baseline = 0)
{
    if (baseline > 0)
        std::printf("%-44s %10.1f ms  %5.2fx\n", what, ms, ms / baseline);
    else
        std::printf("%-44s %10.1f ms\n", what, ms);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: replbench <database> <empty database> [runs] [export|import]\n");
        return 2;
    }
    // Runs default to 3. A value of 0 or less, or a word that atoi can't parse, still gives 1.
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    // Only "import" turns export off, and only "export" turns import off; any other fourth
    // argument keeps both.
    const QByteArray only = argc > 4 ? QByteArray(argv[4]) : QByteArray();
    const bool exporting = only != "import";
    const bool importing = only != "export";
    try {
        fb::Database db;
        fb::ConnectParams params;
        params.databaseName = QString::fromLocal8Bit(argv[1]);
        params.userName = QStringLiteral("SYSDBA");
        params.password = QStringLiteral("masterkey");
        db.connect(params);
        fb::Database empty;
        params.databaseName = QString::fromLocal8Bit(argv[2]);
        empty.connect(params);
        QTemporaryDir dir;
        // The reference rows are committed into the empty database before any student import runs.
        copyGuides(db, empty, dir.path());
        const QString packet = dir.filePath(QStringLiteral("students.xml"));
        const QString package = dir.filePath(QStringLiteral("students.pkg"));

        const int total = [&] {
            fb::Transaction tr(db);
            return fb::Query::scalar(tr, QStringLiteral("select count(*) from STUDENTS")).toInt();
        }();

        // Memory first, before the baselines hold their rows: a tenth, then everything.
        const bool memory = exporting && importing;
        Export tenth;
        qint64 peakTenth = 0;
        if (memory) {
            // The tenth is exported to the packet path and imported, so peakTenth covers one
            // writer and one reader at that size. With fewer than 10 students, total / 10 is 0,
            // which exports everyone.
            tenth = exportStudents(db, dir.path(), package, packet, total / 10);
            importStudents(empty, packet, tenth.rows, nullptr, nullptr);
            peakTenth = peakKb();
        }
        // Overwrites the tenth's packet. Every later import, and the bytes of the raw export, come
        // from this full packet.
        const Export all = exportStudents(db, dir.path(), package, packet, 0);
        QString existsSql, insertSql;
        // An untimed warm-up import whose only other use is to capture the SQL texts for the raw
        // loop.
        if (importing)
            importStudents(empty, packet, all.rows, &existsSql, &insertSql);
        // Read before the packet bytes and the Values are loaded, so this peak reflects only the
        // export and import.
        const qint64 peakAll = peakKb();

        QFile file(packet);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        file.close();
        const Values values = importing ? readValues(db, insertSql) : Values();

        // The huge start value makes the first run's figure the minimum.
        double exportMs = 1e18, exportRaw = 1e18, importMs = 1e18, importRaw = 1e18;
        const QString rawFile = dir.filePath(QStringLiteral("raw.xml"));
        const QString rawPackage = dir.filePath(QStringLiteral("raw.pkg"));
        for (int i = 0; i < runs; ++i) {
            const auto ours = [&] {
                if (exporting)
                    exportMs = std::min(exportMs,
                                        exportStudents(db, dir.path(), package, QString(), 0).ms);
                if (importing)
                    importMs = std::min(importMs,
                                        importStudents(empty, packet, all.rows, nullptr, nullptr));
            };
            const auto raw = [&] {
                if (exporting)
                    exportRaw = std::min(exportRaw, exportBaseline(db, bytes, rawFile, rawPackage));
                if (importing)
                    importRaw = std::min(importRaw,
                                         importBaseline(empty, values, existsSql, insertSql));
            };
            // The order alternates: with 3 runs it goes ours, raw / raw, ours / ours, raw, so
            // neither side always runs first.
            if (i % 2 == 0) {
                ours();
                raw();
            } else {
                raw();
                ours();
            }
        }
        // MB here means 1,048,576 bytes.
        std::printf("%d students, packet %.1f MB\n", all.rows, double(bytes.size()) / 1048576.0);
        if (exporting) {
            printRow("export: select raw, bytes written, zipped", exportRaw);
            printRow("export: SQL2XML and Compress", exportMs, exportRaw);
        }
        if (importing) {
            printRow("import: same statements, same values", importRaw);
            printRow("import: TFIBImport (umExists)", importMs, importRaw);
        }
        if (memory)
            std::printf("peak memory after %d rows: %lld kB; after %d rows: %lld kB (+%lld kB)\n",
                        tenth.rows,
                        peakTenth,
                        all.rows,
                        peakAll,
                        peakAll - peakTenth);
        // g_sink sums booleans and can't go negative, so this returns 0.
        return g_sink < 0 ? 1 : 0;
    } catch (const std::exception &error) {
        std::fprintf(stderr, "replbench: %s\n", qPrintable(ErrorMessage(error)));
        return 1;
    }
}
