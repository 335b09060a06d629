// Measures the database layer against raw Firebird OO-API loops on the same embedded database:
// inserting 100,000 rows with one prepared statement in one transaction, and fetching 100,000
// rows x 12 columns reading every column (DataSet, the item model, and the model's first screen).
//
// Raw and layer runs alternate (raw, layer, raw, layer...) so that a change of load on the
// machine hits both sides alike. CPU time is the process's (getrusage, every thread: the
// embedded engine works in this process) and is what the targets compare; wall time is shown
// beside it. Each insert run fills its own table, so no run pays for another's garbage.
//
// Both fetch sides turn every column into the value a program uses (integers, doubles, QDate,
// QTime, local QDateTime, QString decoded with the connection's character set), so the ratio
// is the layer's own cost per row.
//
//     fbbench [rows] [pairs]

#include <velmfb/charset.h>
#include <velmfb/dataset.h>
#include <velmfb/datasetmodel.h>
#include <velmfb/query.h>
#include <velmfb/testing/testdatabase.h>
#include <velmfb/transaction.h>

#include <firebird/Interface.h>
#include <ibase.h>

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace Firebird;

namespace {

// Twelve columns in a fixed order. The raw loops address parameters and fields by position 0 to 11
// in this order, and the Checksum covers every column.
const char *createTable
        = "create table %1 (ID integer not null primary key, SM smallint, BI bigint, DB double "
          "precision, NM numeric(15,2), DT date, TS timestamp, TM time, CH char(10), V1 "
          "varchar(40), V2 varchar(100), BL boolean)";
// Positional markers for the raw OO-API loops.
const char *insertSql = "insert into %1 values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
// The same insert with named parameters for Query. The names match the columns so that setParam
// can set them in any order.
const char *namedInsertSql = "insert into %1 values (:ID, :SM, :BI, :DB, :NM, :DT, :TS, :TM, "
                             ":CH, :V1, :V2, :BL)";

// ISC_DATE counts days from 17 November 1858 (Julian day 2400001).
constexpr qint64 iscDateBase = 2400001;

// The cost of one run. cpuMs is user plus system time of the whole process, which includes the
// embedded engine's threads.
struct Cost
{
    double cpuMs = 0;
    double userMs = 0; // the part outside the kernel (the kernel's is mostly page writing)
    double wallMs = 0;
};

// Process CPU time so far, in milliseconds, split into user and kernel parts.
struct CpuTime
{
    double user = 0;
    double system = 0;
};

// getrusage with RUSAGE_SELF counts every thread of the process. Seconds and microseconds are both
// turned into milliseconds.
CpuTime cpuNow()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return {u.ru_utime.tv_sec * 1e3 + u.ru_utime.tv_usec / 1e3,
            u.ru_stime.tv_sec * 1e3 + u.ru_stime.tv_usec / 1e3};
}

// CPU is read before the wall timer starts and after the work ends. cpuMs is the sum of the user
// and system differences, and userMs is the user difference alone.
Cost measure(const std::function<void()> &work)
{
    QElapsedTimer wall;
    const CpuTime before = cpuNow();
    wall.start();
    work();
    const CpuTime after = cpuNow();
    return {after.user + after.system - before.user - before.system,
            after.user - before.user,
            wall.nsecsElapsed() / 1e6};
}

// The runs of one side. cpu, user and wall are averages over the runs, and bestCpu is the smallest
// CPU time.
struct Series
{
    std::vector<Cost> runs;
    double cpu() const
    {
        double sum = 0;
        for (const Cost &c : runs)
            sum += c.cpuMs;
        return sum / double(runs.size());
    }
    double user() const
    {
        double sum = 0;
        for (const Cost &c : runs)
            sum += c.userMs;
        return sum / double(runs.size());
    }
    double wall() const
    {
        double sum = 0;
        for (const Cost &c : runs)
            sum += c.wallMs;
        return sum / double(runs.size());
    }
    double bestCpu() const
    {
        double best = 1e18;
        for (const Cost &c : runs)
            best = std::min(best, c.cpuMs);
        return best;
    }
};

// Prints one comparison: the average CPU and wall time of both sides, then each pair's CPU times,
// then the ratios. For example, raw 200 ms and layer 220 ms give a CPU ratio of 1.10. A null
// target omits the target text.
void report(const char *what,
            const Series &raw,
            const char *layerName,
            const Series &layer,
            const char *target)
{
    std::printf("%-7s raw OO API cpu %8.1f ms wall %8.1f ms | %-7s cpu %8.1f ms wall %8.1f ms\n",
                what,
                raw.cpu(),
                raw.wall(),
                layerName,
                layer.cpu(),
                layer.wall());
    std::printf("        cpu per run:");
    // The pairs are printed by raw's index, so both series must hold the same number of runs, one
    // per pair.
    for (size_t i = 0; i < raw.runs.size(); ++i)
        std::printf(" %.0f/%.0f", raw.runs[i].cpuMs, layer.runs[i].cpuMs);
    std::printf(" ms (raw/layer)\n");
    std::printf("        cpu ratio %.2f (best runs %.2f, user time only %.2f), wall ratio "
                "%.2f%s%s\n",
                layer.cpu() / raw.cpu(),
                layer.bestCpu() / raw.bestCpu(),
                layer.user() / raw.user(),
                layer.wall() / raw.wall(),
                target ? "  target: cpu ratio <= " : "",
                target ? target : "");
}

// Any error in the status is printed with the engine's own formatting and ends the process with
// exit code 2, so no raw loop continues on a failed call.
void check(CheckStatusWrapper &status)
{
    if (status.getState() & IStatus::STATE_ERRORS) {
        char buffer[1024];
        fb_get_master_interface()->getUtilInterface()->formatStatus(buffer, sizeof buffer, &status);
        std::fprintf(stderr, "raw: %s\n", buffer);
        std::exit(2);
    }
}

// One row to insert as a program holds it.
struct InputRow
{
    int id;
    short sm;
    qint64 bi;
    double db;
    double nm;
    QDate dt;
    QDateTime ts;
    QTime tm;
    QString ch;
    QString v1;
    QString v2;
    bool bl;
};

// Builds the rows once, outside every timing. For r = 13 the row is SM 13, BI 13,013,039, DB 13/7,
// NM 13.25, DT 2020-02-14, TS 2021-03-04 13:13:05, V2 "13" and BL true. Every row shares the same
// V1 text.
std::vector<InputRow> inputRows(int rows)
{
    std::vector<InputRow> result;
    result.reserve(size_t(rows));
    const QString v1 = QStringLiteral("Иванов Пётр Сергеевич");
    for (int r = 0; r < rows; ++r)
        result.push_back({r,
                          short(r % 1000),
                          qint64(r) * 1000003,
                          r / 7.0,
                          r + 0.25,
                          QDate(2020, 1 + r % 12, 1 + r % 28),
                          QDateTime(QDate(2021, 3, 4), QTime(r % 24, r % 60, 5)),
                          QTime(10, 11, 12),
                          QStringLiteral("ABC"),
                          v1,
                          QString::number(r),
                          r % 2 == 1});
    return result;
}

// The prepared insert of a raw loop: statement, input layout and buffer.
struct RawInsert
{
    // The statement, metadata and transaction are released by commit, not by a destructor, so
    // commit must be the last call.
    IMaster *master = fb_get_master_interface();
    CheckStatusWrapper status{master->getStatus()};
    IUtil *util = master->getUtilInterface();
    ITransaction *tra = nullptr;
    IStatement *stmt = nullptr;
    IMessageMetadata *meta = nullptr;
    std::vector<unsigned char> buffer;
    // Byte offset of each of the 12 parameters in the buffer, read once from the input metadata.
    unsigned o[12] = {};

    // Starts a transaction with the engine's default parameters, prepares the insert in dialect 3,
    // and sizes a zeroed buffer to the message length plus 8 bytes of slack. Every null indicator
    // is set to 0 once, so no parameter is ever sent as null.
    RawInsert(fb::Database &db, const QString &table)
    {
        IAttachment *att = db.attachment();
        tra = att->startTransaction(&status, 0, nullptr);
        check(status);
        const QByteArray sql = QString(insertSql).arg(table).toUtf8();
        stmt = att->prepare(&status, tra, 0, sql.constData(), 3, 0);
        check(status);
        meta = stmt->getInputMetadata(&status);
        buffer.assign(meta->getMessageLength(&status) + 8, 0);
        for (unsigned i = 0; i < 12; ++i) {
            o[i] = meta->getOffset(&status, i);
            *reinterpret_cast<short *>(buffer.data() + meta->getNullOffset(&status, i)) = 0;
        }
    }
    void execute()
    {
        // Sends the buffer as it stands; the caller must have filled every parameter first.
        stmt->execute(&status, tra, meta, buffer.data(), nullptr, nullptr);
        check(status);
    }
    void commit()
    {
        meta->release();
        stmt->free(&status);
        tra->commit(&status);
        check(status);
    }
    // VARCHAR layout: a 2-byte length followed by the bytes themselves.
    void varchar(int i, const QByteArray &bytes)
    {
        unsigned char *p = buffer.data() + o[i];
        *reinterpret_cast<unsigned short *>(p) = ushort(bytes.size());
        std::memcpy(p + 2, bytes.constData(), size_t(bytes.size()));
    }
    // CHAR layout: a fixed width padded with spaces and cut at length. For example, "ABC" into 10
    // bytes becomes ABC followed by seven spaces.
    void chars(int i, const QByteArray &bytes, int length)
    {
        unsigned char *p = buffer.data() + o[i];
        std::memset(p, ' ', size_t(length));
        std::memcpy(p, bytes.constData(), size_t(std::min<qsizetype>(bytes.size(), length)));
    }
    // A typed reference to parameter i in the buffer; the caller must use the type the metadata
    // gives that column.
    template<typename T>
    T &at(int i)
    {
        return *reinterpret_cast<T *>(buffer.data() + o[i]);
    }
};

// Inserts rows through the OO API computing each value from the row number: the lowest cost
// of the engine's own work, for reference.
void rawInsertFromNumbers(fb::Database &db, const QString &table, int rows)
{
    RawInsert ins(db, table);
    IUtil *util = ins.util;
    // The constant name is encoded once, outside the loop, so this reference loop pays no per-row
    // conversion for it.
    const QByteArray v1 = db.charset().encode(QStringLiteral("Иванов Пётр Сергеевич"));
    for (int r = 0; r < rows; ++r) {
        ins.at<int>(0) = r;
        ins.at<short>(1) = short(r % 1000);
        ins.at<qint64>(2) = qint64(r) * 1000003;
        ins.at<double>(3) = r / 7.0;
        // NUMERIC(15,2) is sent as an integer scaled by 100: r + 0.25 becomes r * 100 + 25, for
        // example 725 for r = 7.
        ins.at<qint64>(4) = qint64(r) * 100 + 25;
        // Dates and times are encoded by the engine's IUtil, as the other raw loop does with
        // values from the rows.
        ins.at<ISC_DATE>(5) = util->encodeDate(2020, 1 + r % 12, 1 + r % 28);
        auto &ts = ins.at<ISC_TIMESTAMP>(6);
        ts.timestamp_date = util->encodeDate(2021, 3, 4);
        ts.timestamp_time = util->encodeTime(r % 24, r % 60, 5, 0);
        ins.at<ISC_TIME>(7) = util->encodeTime(10, 11, 12, 0);
        ins.chars(8, "ABC", 10);
        ins.varchar(9, v1);
        ins.varchar(10, QByteArray::number(r));
        ins.at<FB_BOOLEAN>(11) = r % 2 ? FB_TRUE : FB_FALSE;
        ins.execute();
    }
    ins.commit();
}

// Inserts the rows a program holds through the OO API: every value converted by hand (texts
// with the connection's character set, dates and times through the engine's IUtil). The
// baseline for Query, which is given the same rows.
void rawInsert(fb::Database &db, const QString &table, const std::vector<InputRow> &rows)
{
    RawInsert ins(db, table);
    IUtil *util = ins.util;
    const fb::Charset &charset = db.charset();
    // Converts a QDate into the engine's day count through IUtil.
    auto date = [&](const QDate &d) {
        return util->encodeDate(unsigned(d.year()), unsigned(d.month()), unsigned(d.day()));
    };
    // ISC_TIME counts tenths of a millisecond, so milliseconds are multiplied by 10; 250 ms
    // becomes 2,500.
    auto time = [&](const QTime &t) {
        return util->encodeTime(unsigned(t.hour()),
                                unsigned(t.minute()),
                                unsigned(t.second()),
                                unsigned(t.msec()) * 10);
    };
    for (const InputRow &row : rows) {
        ins.at<int>(0) = row.id;
        ins.at<short>(1) = row.sm;
        ins.at<qint64>(2) = row.bi;
        ins.at<double>(3) = row.db;
        // Rounding rather than truncating keeps a value such as 13.25 at exactly 1,325 despite
        // binary floating point.
        ins.at<qint64>(4) = std::llround(row.nm * 100);
        ins.at<ISC_DATE>(5) = date(row.dt);
        auto &ts = ins.at<ISC_TIMESTAMP>(6);
        ts.timestamp_date = date(row.ts.date());
        ts.timestamp_time = time(row.ts.time());
        ins.at<ISC_TIME>(7) = time(row.tm);
        // Every text is encoded with the connection's character set each row, which is the same
        // conversion the layer must do.
        ins.chars(8, charset.encode(row.ch), 10);
        ins.varchar(9, charset.encode(row.v1));
        ins.varchar(10, charset.encode(row.v2));
        ins.at<FB_BOOLEAN>(11) = row.bl ? FB_TRUE : FB_FALSE;
        ins.execute();
    }
    ins.commit();
}

// The layer's side of the insert: one Query prepared in one transaction, with the 12 named
// parameters set from the same rows and executed per row, then a single commit.
void layerInsert(fb::Database &db, const QString &table, const std::vector<InputRow> &rows)
{
    fb::Transaction tr(db);
    fb::Query q(tr, QString(namedInsertSql).arg(table));
    for (const InputRow &row : rows) {
        q.setParam("ID", row.id);
        q.setParam("SM", row.sm);
        q.setParam("BI", row.bi);
        q.setParam("DB", row.db);
        q.setParam("NM", row.nm);
        q.setParam("DT", row.dt);
        q.setParam("TS", row.ts);
        q.setParam("TM", row.tm);
        q.setParam("CH", row.ch);
        q.setParam("V1", row.v1);
        q.setParam("V2", row.v2);
        q.setParam("BL", row.bl);
        q.execute();
    }
    tr.commit();
}

// What a program keeps of a fetched row; summed so that no read is optimised away.
struct Checksum
{
    qint64 ints = 0;
    double reals = 0;
    qint64 dates = 0;
    qint64 texts = 0;

    // Adds a value by its type. Int, LongLong and Bool go to ints; dates, times and timestamps to
    // dates; a string adds its length. Any other type, including an invalid value, adds nothing.
    void add(const QVariant &v)
    {
        switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            ints += v.toLongLong();
            break;
        case QMetaType::Double:
            reals += v.toDouble();
            break;
        case QMetaType::QDate:
            dates += v.toDate().toJulianDay();
            break;
        case QMetaType::QTime:
            dates += v.toTime().msecsSinceStartOfDay();
            break;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            dates += dt.date().toJulianDay() + dt.time().msecsSinceStartOfDay();
            break;
        }
        case QMetaType::QString:
            texts += v.toString().size();
            break;
        default:
            break;
        }
    }
    bool operator==(const Checksum &o) const
    {
        // The comparison is exact, reals included, so both sides must produce the same values.
        return ints == o.ints && reals == o.reals && dates == o.dates && texts == o.texts;
    }
};

// ISC_DATE 0 is Julian day 2,400,001, so adding the base gives the Julian day that QDate expects.
QDate rawDate(const unsigned char *p)
{
    return QDate::fromJulianDay(*reinterpret_cast<const ISC_DATE *>(p) + iscDateBase);
}

QTime rawTime(const unsigned char *p)
{
    // Tenths of a millisecond divided by 10 give milliseconds; 2,500 becomes 250 ms.
    return QTime::fromMSecsSinceStartOfDay(int(*reinterpret_cast<const ISC_TIME *>(p) / 10));
}

// Fetches every row through the OO API and reads every column: the baseline for DataSet.
Checksum rawFetch(fb::Database &db, const QString &table)
{
    // The raw side of the fetch: a read-committed transaction like the layer's, one cursor over
    // the whole table, and each column decoded by hand into the value a program would hold.
    CheckStatusWrapper status(fb_get_master_interface()->getStatus());
    IAttachment *att = db.attachment();
    // The layer's default transaction: read committed, record versions, no wait.
    const unsigned char tpb[] = {isc_tpb_version3,
                                 isc_tpb_write,
                                 isc_tpb_read_committed,
                                 isc_tpb_rec_version,
                                 isc_tpb_nowait};
    ITransaction *tra = att->startTransaction(&status, sizeof tpb, tpb);
    const QByteArray sql = ("select * from " + table).toUtf8();
    IStatement *stmt = att->prepare(&status, tra, 0, sql.constData(), 3, 0);
    check(status);
    IMessageMetadata *meta = stmt->getOutputMetadata(&status);
    // The fetch buffer is the message length plus 8 bytes of slack, and it is overwritten by each
    // fetchNext.
    std::vector<unsigned char> buffer(meta->getMessageLength(&status) + 8);
    IResultSet *rs = stmt->openCursor(&status, tra, nullptr, nullptr, meta, 0);
    check(status);
    // Value and null-indicator offsets are read once, before the loop, for all 12 columns.
    unsigned o[12], n[12];
    for (unsigned i = 0; i < 12; ++i) {
        o[i] = meta->getOffset(&status, i);
        n[i] = meta->getNullOffset(&status, i);
    }
    const fb::Charset &charset = db.charset();
    const unsigned char *b = buffer.data();
    // A non-zero null indicator means the column is null in the current row.
    auto isNull = [&](int i) { return *reinterpret_cast<const short *>(b + n[i]) != 0; };
    // Decodes a VARCHAR from its 2-byte length and the bytes that follow it.
    auto varchar = [&](int i) {
        return charset.decode(reinterpret_cast<const char *>(b + o[i] + 2),
                              *reinterpret_cast<const unsigned short *>(b + o[i]));
    };
    Checksum sum;
    // The loop stops at the first result that is not OK. The check after it separates a failure
    // from the end of the data.
    while (rs->fetchNext(&status, buffer.data()) == IStatus::RESULT_OK) {
        if (isNull(0))
            continue; // never: only the checksum's sake
        sum.ints += *reinterpret_cast<const int *>(b + o[0]);
        sum.ints += isNull(1) ? 0 : *reinterpret_cast<const qint16 *>(b + o[1]);
        sum.ints += isNull(2) ? 0 : *reinterpret_cast<const qint64 *>(b + o[2]);
        sum.reals += isNull(3) ? 0 : *reinterpret_cast<const double *>(b + o[3]);
        // Scaled back by 100, so 1,325 becomes 13.25, as the layer returns the value.
        sum.reals += isNull(4) ? 0 : double(*reinterpret_cast<const qint64 *>(b + o[4])) / 100;
        sum.dates += isNull(5) ? 0 : rawDate(b + o[5]).toJulianDay();
        if (!isNull(6)) {
            // An ISC_TIMESTAMP holds the date first and then the time, so the time is read at an
            // offset of sizeof(ISC_DATE).
            const QDateTime ts(rawDate(b + o[6]), rawTime(b + o[6] + sizeof(ISC_DATE)));
            sum.dates += ts.date().toJulianDay() + ts.time().msecsSinceStartOfDay();
        }
        sum.dates += isNull(7) ? 0 : rawTime(b + o[7]).msecsSinceStartOfDay();
        if (!isNull(8)) {
            const char *text = reinterpret_cast<const char *>(b + o[8]);
            // CHAR(10) arrives padded with spaces. Trailing spaces are dropped before decoding, so
            // "ABC" counts 3, which keeps this side's text total equal to the layer's.
            qsizetype size = 10;
            while (size > 0 && text[size - 1] == ' ')
                --size;
            sum.texts += charset.decode(text, size).size();
        }
        sum.texts += isNull(9) ? 0 : varchar(9).size();
        sum.texts += isNull(10) ? 0 : varchar(10).size();
        // A boolean adds 1 or 0.
        sum.ints += isNull(11) ? 0 : *reinterpret_cast<const FB_BOOLEAN *>(b + o[11]) != 0;
    }
    check(status);
    rs->close(&status);
    meta->release();
    stmt->free(&status);
    tra->commit(&status);
    check(status);
    return sum;
}

// Opens the table, fetches every row, then reads each cell by row and column into the checksum.
Checksum dataSetFetch(fb::Database &db, const QString &table)
{
    fb::Transaction tr(db);
    fb::DataSet ds(tr);
    ds.setSelectSql("select * from " + table);
    ds.open();
    ds.fetchAll();
    Checksum sum;
    const int columns = ds.fieldCount();
    for (int r = 0; r < ds.rowCount(); ++r)
        for (int c = 0; c < columns; ++c)
            sum.add(ds.value(r, c));
    return sum;
}

// Fetches through the item model in its own batches until it reports no more rows, then reads
// every cell through data().
Checksum modelFetch(fb::Database &db, const QString &table)
{
    fb::Transaction tr(db);
    fb::DataSet ds(tr);
    ds.setSelectSql("select * from " + table);
    ds.open();
    fb::DataSetModel model(&ds);
    while (model.canFetchMore())
        model.fetchMore();
    Checksum sum;
    const int columns = model.columnCount();
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < columns; ++c)
            sum.add(model.data(model.index(r, c)));
    return sum;
}

// Times, by wall clock only, opening the ordered select and fetching until the model has 40 rows,
// plus reading 40 rows × 12 columns. The timing stops before the plausibility check.
double firstScreen(fb::Database &db, const QString &table)
{
    fb::Transaction tr(db);
    fb::DataSet ds(tr);
    ds.setSelectSql("select * from " + table + " order by ID");
    QElapsedTimer t;
    t.start();
    ds.open();
    fb::DataSetModel model(&ds);
    // Fetching stops once 40 rows are there, so only the model's first batches are read, not the
    // table.
    while (model.rowCount() < 40 && model.canFetchMore())
        model.fetchMore();
    int cells = 0;
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            cells += model.data(model.index(r, c)).isValid();
    const double ms = t.nsecsElapsed() / 1e6;
    // A warning is printed if no cell was valid or if 100,000 or more rows were fetched, which
    // would mean more than the first screen was read.
    if (cells == 0 || ds.fetchedCount() >= 100000)
        std::printf("first screen: unexpected state (%d cells, %d fetched)\n",
                    cells,
                    ds.fetchedCount());
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Defaults are 100,000 rows and 3 pairs; pairs is raised to at least 1.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int pairs = std::max(1, argc > 2 ? std::atoi(argv[2]) : 3);
    fb::TestDatabase db("bench.fdb");
    QString script;
    // Three tables per pair, for example 9 tables for 3 pairs, so each insert run fills an empty
    // table of its own.
    for (int p = 0; p < pairs; ++p)
        for (const char *name : {"T_NUMBERS_%1", "T_RAW_%1", "T_LAYER_%1"})
            script += QString(createTable).arg(QString(name).arg(p)) + ";\n";
    db.run(script);

    std::printf("rows: %d x 12 columns, embedded database, %d raw/layer pairs alternating\n",
                rows,
                pairs);
    // The input rows are built once, outside every measurement.
    const std::vector<InputRow> input = inputRows(rows);
    Series rawNumbers, rawIns, layerIns;
    // Within each pair the order is the reference loop, then the raw insert, then Query.
    for (int p = 0; p < pairs; ++p) {
        const QString suffix = QString::number(p);
        rawNumbers.runs.push_back(
                measure([&] { rawInsertFromNumbers(db.database(), "T_NUMBERS_" + suffix, rows); }));
        rawIns.runs.push_back(measure([&] { rawInsert(db.database(), "T_RAW_" + suffix, input); }));
        layerIns.runs.push_back(
                measure([&] { layerInsert(db.database(), "T_LAYER_" + suffix, input); }));
    }
    // The target printed with the insert comparison is a CPU ratio of at most 1.15.
    report("insert", rawIns, "Query", layerIns, "1.15");
    std::printf("        (raw loop computing the values from the row number: cpu %.1f ms, "
                "wall %.1f ms; Query's cpu ratio to it %.2f)\n",
                rawNumbers.cpu(),
                rawNumbers.wall(),
                layerIns.cpu() / rawNumbers.cpu());

    // Each checksum keeps the last run's value. Every fetch reads T_RAW_0, which the first pair's
    // raw insert filled.
    Checksum s1, s2, s3;
    Series rawRead, dsRead, rawRead2, modelRead;
    // DataSet alternates with its own raw runs.
    for (int p = 0; p < pairs; ++p) {
        rawRead.runs.push_back(measure([&] { s1 = rawFetch(db.database(), "T_RAW_0"); }));
        dsRead.runs.push_back(measure([&] { s2 = dataSetFetch(db.database(), "T_RAW_0"); }));
    }
    // A second alternating series gives the model a raw baseline of its own.
    for (int p = 0; p < pairs; ++p) {
        rawRead2.runs.push_back(measure([&] { s1 = rawFetch(db.database(), "T_RAW_0"); }));
        modelRead.runs.push_back(measure([&] { s3 = modelFetch(db.database(), "T_RAW_0"); }));
    }
    // A mismatch is only printed; the exit code stays 0.
    if (!(s1 == s2) || !(s1 == s3))
        std::printf("checksums differ: raw %lld/%g/%lld/%lld, DataSet %lld/%g/%lld/%lld, "
                    "model %lld/%g/%lld/%lld\n",
                    s1.ints,
                    s1.reals,
                    s1.dates,
                    s1.texts,
                    s2.ints,
                    s2.reals,
                    s2.dates,
                    s2.texts,
                    s3.ints,
                    s3.reals,
                    s3.dates,
                    s3.texts);
    report("fetch", rawRead, "DataSet", dsRead, "1.15");
    report("fetch", rawRead2, "model", modelRead, nullptr);

    double screen = 1e18;
    // The best wall time over as many attempts as there are pairs.
    for (int p = 0; p < pairs; ++p)
        screen = std::min(screen, firstScreen(db.database(), "T_RAW_0"));
    std::printf("model first screen (open + 40 rows x 12 columns): %.2f ms wall (target < 50 ms)\n",
                screen);
    return 0;
}
