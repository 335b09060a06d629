// Measures the student register window over a large database (made by run.sh):
//   (a) opening the window until its first screen is painted, and switching it to history mode
//       until the grid is painted again;
//   (b) selecting the whole grid and counting the selection (which fetches every row) against
//       the baseline: the same select opened and fetched through Firebird's OO API, every
//       column read (and a bare data set doing the same, for comparison);
//   (c) the colour lookup each painted cell makes, against a plain hash lookup of the same key,
//       and a repaint of the first screen;
//   (d) the F9 count in history mode against the same count in current mode;
//   (e) a colour change as the colour settings window makes it (the user's document changed,
//       ScreenRefresh) against the plain repaint of (c).
// Every figure is the best of a few runs in this process; (b) prints the ratio to the baseline.
//
//     registerbench <database> [runs]

#include <benchhost.h>
#include <fmstudentlist.h>
#include <lxlib/lxerror.h>
#include <studentgrid.h>
#include <studentregister.h>
#include <usercolorsettings.h>
#include <velmapplication.h>
#include <velmdm/tdm.h>
#include <velmfb/charset.h>
#include <velmfb/counttransform.h>
#include <velmfb/database.h>
#include <velmfb/dataset.h>
#include <velmfb/transaction.h>
#include <velmlib/colorgridutils.h>
#include <velmlib/gridutils.h>

#include <firebird/Interface.h>
#include <ibase.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QTableView>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Waits until the widget has been painted after the call (or 60 s went by).
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget)
        : m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    ~PaintWatch() override { m_widget->removeEventFilter(this); }

    void wait()
    {
        QElapsedTimer limit;
        limit.start();
        while (!m_painted && limit.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!m_painted)
            std::fprintf(stderr, "registerbench: the grid was not painted within a minute\n");
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }

private:
    QWidget *m_widget;
    bool m_painted = false;
};

void paintedAfter(QTableView *grid, const std::function<void()> &work)
{
    PaintWatch watch(grid->viewport());
    work();
    watch.wait();
}

// The first chunk of the register's current select (its text and parameters) in a bare data set.
double rawFirstChunk(fb::Transaction &tran, const fb::DataSet &register_, int runs)
{
    const QString sql = register_.expandedSelectSql();
    return Best(runs, nullptr, [&] {
        fb::DataSet dataSet(tran);
        dataSet.setSelectSql(sql);
        if (dataSet.hasParam("CurDate"))
            dataSet.setParam("CurDate", register_.param("CurDate"));
        tran.ensureStarted();
        dataSet.open();
        dataSet.fetchMore(256);
        tran.commit();
    });
}

// Opens a select through Firebird's OO API and reads every column of every row into the values a
// program would keep: the baseline of fetching the whole register. Returns the rows read.
int rawSelectAll(fb::Database &database, const QString &sql)
{
    using namespace Firebird;
    CheckStatusWrapper status(fb_get_master_interface()->getStatus());
    const auto check = [&status] {
        if (!(status.getState() & IStatus::STATE_ERRORS))
            return;
        char text[1024];
        fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text, &status);
        std::fprintf(stderr, "registerbench: raw: %s\n", text);
        std::exit(2);
    };
    IAttachment *attachment = database.attachment();
    // The register's transaction: read committed, record versions, no wait.
    const unsigned char tpb[] = {isc_tpb_version3,
                                 isc_tpb_read,
                                 isc_tpb_read_committed,
                                 isc_tpb_rec_version,
                                 isc_tpb_nowait};
    ITransaction *transaction = attachment->startTransaction(&status, sizeof tpb, tpb);
    check();
    const fb::Charset &charset = database.charset();
    const QByteArray text = charset.encode(sql);
    IStatement *statement = attachment->prepare(&status, transaction, 0, text.constData(), 3, 0);
    check();
    IMessageMetadata *meta = statement->getOutputMetadata(&status);
    const unsigned count = meta->getCount(&status);
    std::vector<unsigned char> buffer(meta->getMessageLength(&status) + 8);
    IResultSet *cursor = statement->openCursor(&status, transaction, nullptr, nullptr, meta, 0);
    check();
    std::vector<unsigned> types(count), offsets(count), nullOffsets(count), scales(count);
    for (unsigned i = 0; i < count; ++i) {
        types[i] = meta->getType(&status, i);
        offsets[i] = meta->getOffset(&status, i);
        nullOffsets[i] = meta->getNullOffset(&status, i);
        scales[i] = unsigned(-meta->getScale(&status, i));
    }
    const unsigned char *row = buffer.data();
    QVariantList values(count);
    int rows = 0;
    while (cursor->fetchNext(&status, buffer.data()) == IStatus::RESULT_OK) {
        for (unsigned i = 0; i < count; ++i) {
            const unsigned char *cell = row + offsets[i];
            if (*reinterpret_cast<const short *>(row + nullOffsets[i])) {
                values[i] = QVariant();
                continue;
            }
            switch (types[i]) {
            case SQL_VARYING:
                values[i] = charset.decode(reinterpret_cast<const char *>(cell + 2),
                                           *reinterpret_cast<const unsigned short *>(cell));
                break;
            case SQL_TEXT:
                values[i] = charset.decode(reinterpret_cast<const char *>(cell),
                                           meta->getLength(&status, i))
                                    .trimmed();
                break;
            case SQL_SHORT:
                values[i] = int(*reinterpret_cast<const short *>(cell));
                break;
            case SQL_LONG:
                values[i] = *reinterpret_cast<const int *>(cell);
                break;
            case SQL_INT64:
                values[i] = scales[i] ? QVariant(double(*reinterpret_cast<const qint64 *>(cell))
                                                 / std::pow(10.0, scales[i]))
                                      : QVariant(*reinterpret_cast<const qint64 *>(cell));
                break;
            case SQL_DOUBLE:
                values[i] = *reinterpret_cast<const double *>(cell);
                break;
            case SQL_TYPE_DATE:
                values[i]
                        = QDate::fromJulianDay(*reinterpret_cast<const ISC_DATE *>(cell) + 2400001);
                break;
            default: // blobs and the rest: their raw bytes
                values[i] = QByteArray(reinterpret_cast<const char *>(cell), 8);
                break;
            }
        }
        ++rows;
    }
    cursor->close(&status);
    statement->free(&status);
    transaction->commit(&status);
    check();
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    TBenchHost host(argc, argv, "registerbench", 3);
    if (const int failed = host.Start())
        return failed;
    TVelmApplication &application = host.Application();
    const QString &database = host.Database();
    const int runs = host.Runs();
    try {
        TfmStudentList *main = application.MainWindow();
        paintedAfter(main->Grid(), [&] { main->show(); });

        // (a) The window opened afresh until its first screen is painted, as at start.
        std::unique_ptr<TfmStudentList> window;
        const double open = Best(
                runs,
                [&] { window.reset(); },
                [&] {
                    window = std::make_unique<TfmStudentList>(&application);
                    paintedAfter(window->Grid(), [&] { window->show(); });
                });
        QTableView *grid = window->Grid();
        fb::DataSet *students = window->Students();
        fb::Transaction tran(students->transaction().database());
        const double rawOpen = rawFirstChunk(tran, *students, runs);
        const double history = Best(
                runs,
                [&] { window->SetLastData(true); },
                [&] { paintedAfter(grid, [&] { window->SetLastData(false); }); });
        const double rawHistory = rawFirstChunk(tran, *students, runs);
        window->SetLastData(true);

        // (b) Select all and count on the open register against a raw fetch of its select. The
        // three take turns, so a busy machine slows each of them alike.
        const QString sql = students->expandedSelectSql();
        int counted = 0, fetched = 0;
        const auto reopen = [&] { window->OpenList(false); };
        double selectCount = 1e18, selectCountPaint = 1e18, raw = 1e18, fetchOnly = 1e18,
               dataSetAll = 1e18;
        for (int run = 0; run < runs; ++run) {
            // The register's side opens its select too, as the baseline does.
            selectCount = std::min(selectCount, Best(1, nullptr, [&] {
                                       reopen();
                                       SelectWholeGrid(grid);
                                       counted = SelectedRowCount(grid);
                                   }));
            selectCountPaint = std::min(selectCountPaint, Best(1, nullptr, [&] {
                                            paintedAfter(grid, [&] {
                                                reopen();
                                                SelectWholeGrid(grid);
                                                counted = SelectedRowCount(grid);
                                            });
                                        }));
            raw = std::min(raw,
                           Best(1, nullptr, [&] { fetched = rawSelectAll(tran.database(), sql); }));
            dataSetAll = std::min(dataSetAll, Best(1, nullptr, [&] {
                                      fb::DataSet dataSet(tran);
                                      dataSet.setSelectSql(sql);
                                      tran.ensureStarted();
                                      QElapsedTimer timer;
                                      dataSet.open();
                                      timer.start();
                                      dataSet.fetchAll();
                                      fetchOnly = std::min(fetchOnly, timer.nsecsElapsed() / 1e6);
                                      tran.commit();
                                  }));
        }

        std::printf("register of %d students, %d columns, best of %d runs\n",
                    fetched,
                    students->fieldCount(),
                    runs);
        PrintRow("(a) open window, first screen painted", open);
        PrintRow("    raw: its select, open + first chunk", rawOpen);
        PrintRow("(a) switch to history mode, painted", history);
        PrintRow("    raw: its select, open + first chunk", rawHistory);
        PrintRow("(b) baseline: raw OO API open + fetch all", raw);
        PrintRow("    DataSet open + fetchAll", dataSetAll, raw);
        PrintRow("    of which fetchAll", fetchOnly);
        PrintRow("(b) reopen + SelectWholeGrid + SelectedRowCount", selectCount, raw);
        PrintRow("(b) the same until the grid is painted", selectCountPaint, raw);

        // (d) The F9 count of the register in current mode and in history mode at today.
        const double countCurrent = Best(runs, nullptr, [&] { window->CountRecords(); });
        window->SetLastData(false);
        const double countHistory = Best(runs, nullptr, [&] { window->CountRecords(); });
        window->SetLastData(true);
        PrintRow("(d) F9 count, current mode", countCurrent);
        PrintRow("(d) F9 count, history mode", countHistory, countCurrent);

        // (f) Three conditions of the filter (a faculty from its lookup, names starting with two
        // letters, admission dates between two dates): the register's first screen and its F9
        // count against the same select with the same WHERE and bound values run directly.
        // Each run takes milliseconds, so more of them keep a busy machine's noise out of the
        // best.
        {
            const int filterRuns = std::max(runs, 11);
            TStudentRegister *register_ = window->Register();
            const QString fields = register_->Fields();
            register_->Open(fields + QStringLiteral(",ADMISSIONDATE"), true, true);
            TRegisterFilter &filter = register_->Filter();
            filter.Clear();
            filter.AddCondition(QStringLiteral("DEPARTMENT"),
                                TRegisterFilter::Op::Equals,
                                {QStringLiteral("Лечебный факультет")});
            filter.AddCondition(
                    QStringLiteral("FIO"), TRegisterFilter::Op::Starts, {QStringLiteral("ив")});
            filter.AddCondition(QStringLiteral("ADMISSIONDATE"),
                                TRegisterFilter::Op::Between,
                                {QStringLiteral("01.09.2019"), QStringLiteral("31.08.2023")});
            const QString filtered = [&] {
                filter.SetFiltered(true);
                register_->ApplyFilter();
                return students->expandedSelectSql();
            }();
            QVariantHash params = register_->FilterSql().params;
            params.insert(QStringLiteral("CurDate"), register_->StatusDate());
            const auto unfiltered = [&] {
                filter.SetFiltered(false);
                register_->ApplyFilter();
            };
            // The measures take turns, as in (b): a machine that is busy for a while slows
            // each of them alike. The unfiltered register is painted before each run of the
            // register's side, so that the run paints only its own screen.
            double applied = 1e18, reopened = 1e18, direct = 1e18, count = 1e18, directCount = 1e18;
            qint64 rows = 0;
            for (int run = 0; run < filterRuns; ++run) {
                applied = std::min(applied,
                                   Best(
                                           1,
                                           [&] { paintedAfter(grid, unfiltered); },
                                           [&] {
                                               paintedAfter(grid, [&] {
                                                   filter.SetFiltered(true);
                                                   register_->ApplyFilter();
                                               });
                                           }));
                // The register alone: the reopening without the grid's paint.
                reopened = std::min(reopened, Best(1, unfiltered, [&] {
                                        filter.SetFiltered(true);
                                        register_->ApplyFilter();
                                    }));
                direct = std::min(direct, Best(1, nullptr, [&] {
                                      fb::DataSet dataSet(tran);
                                      dataSet.setSelectSql(filtered);
                                      for (auto it = params.cbegin(); it != params.cend(); ++it)
                                          if (dataSet.hasParam(it.key()))
                                              dataSet.setParam(it.key(), it.value());
                                      tran.ensureStarted();
                                      dataSet.open();
                                      dataSet.fetchMore(256);
                                      tran.commit();
                                  }));
                count = std::min(count, Best(1, nullptr, [&] {
                                     window->CountRecords();
                                     rows = window->CountResult();
                                 }));
                directCount = std::min(directCount, Best(1, nullptr, [&] {
                                           tran.ensureStarted();
                                           fb::CountTransform::count(tran, filtered, params);
                                           tran.commit();
                                       }));
            }
            std::printf("(f) filter of three conditions: %lld students\n", rows);
            PrintRow("    direct: same select, open + first chunk", direct);
            PrintRow("(f) apply the filter, first screen painted", applied, direct);
            PrintRow("    of which the reopening, unpainted", reopened, direct);
            PrintRow("    direct: its count", directCount);
            PrintRow("(f) F9 count with the filter", count, directCount);
            filter.Clear();
            filter.SetFiltered(false);
            register_->Open(fields, true, true);
        }

        // (c) Each painted cell asks for its colours by grid kind and field.
        const int calls = 1000000;
        const QString kind = QStringLiteral("StudentList");
        const QString fields[] = {QStringLiteral("FIO"), QStringLiteral("GROUPNUM")};
        QFont font;
        QColor background, foreground;
        const double colours = Best(runs, nullptr, [&] {
            for (int i = 0; i < calls; ++i)
                GetColorSettings(kind, fields[i & 1], font, background, foreground);
        });
        const QHash<QString, int> plain{{fields[0], 1}, {fields[1], 2}};
        int sink = 0;
        const double hashed = Best(runs, nullptr, [&] {
            for (int i = 0; i < calls; ++i)
                sink += plain.value(fields[i & 1]);
        });
        const double repaint = Best(runs, nullptr, [&] { grid->viewport()->repaint(); });
        std::printf("%-46s %9.1f ns %8.2fx\n",
                    "(c) GetColorSettings per call",
                    colours * 1e6 / calls,
                    colours / std::max(hashed, 1e-9));
        std::printf("%-46s %9.1f ns\n", "    baseline: QHash lookup", hashed * 1e6 / calls);
        PrintRow("(c) repaint of the first screen", repaint);
        {
            TUserColorSettings settings;
            int flip = 0;
            const double changed = Best(runs, nullptr, [&] {
                TUserColorSettings::Setting setting = settings.Shown(0, 0);
                setting.background = (++flip & 1) ? 0xF0F0FF : 0xE8FFE8;
                settings.Apply(0, 0, setting);
                application.ScreenRefresh();
            });
            settings.Undo();
            PrintRow("(e) colour change with ScreenRefresh", changed, repaint);
        }
        if (sink == 42)
            std::printf("\n"); // keeps the baseline loop from being optimised away
        if (counted != fetched) {
            std::fprintf(stderr,
                         "registerbench: counted %d rows, the select has %d\n",
                         counted,
                         fetched);
            return 1;
        }
        window.reset();
        application.Unprepare();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "registerbench: %s\n", error.what());
        return 1;
    }
    return 0;
}
