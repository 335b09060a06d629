// Measures the personal card on the host's register over a large database (made by run.sh):
//   (a) the card loading the register's current student, against its own select
//       ("select * from STUDENTS where STUDENTID = ?") run and read directly;
//   (b) the card following the register to the next student (its after-scroll handling),
//       against the same select for that student;
//   (c) "apply to all" for 1,000 selected students (the save of multiple mode: its journal rows
//       and the UPDATE, committed), against the same UPDATE run directly and committed; the
//       register's refresh that follows a save is timed on its own.
// Each side runs in turns with its baseline; every figure is the best of the runs.
//
//     dossierbench <database> [runs]

#include <benchhost.h>
#include <dossier.h>
#include <fmstudentlist.h>
#include <lxlib/lxerror.h>
#include <studentgrid.h>
#include <velmapplication.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>
#include <velmplugin/velmorivelmdataevents.h>
#include <velmtypelib/ivelmdata.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Moves = 200;
constexpr int Selected = 1000;

// The card's select for one student, prepared once and read as the card reads it (every column).
class RawSelect
{
public:
    explicit RawSelect(fb::Transaction &tran)
        : m_query(tran, QStringLiteral("select * from STUDENTS where STUDENTID = ?STUDENTID"))
    {}
    void run(const QVariant &id)
    {
        m_query.setParam(QStringLiteral("STUDENTID"), id);
        m_query.execute();
        if (m_query.next())
            for (int i = 0; i < m_query.fieldCount(); ++i)
                (void)m_query.value(i);
        m_query.close();
    }

private:
    fb::Query m_query;
};

} // namespace

int main(int argc, char *argv[])
{
    TBenchHost host(argc, argv, "dossierbench", 5);
    if (const int failed = host.Start())
        return failed;
    TVelmApplication &application = host.Application();
    const QString &database = host.Database();
    const int runs = host.Runs();
    try {
        TfmStudentList *main = application.MainWindow();
        fb::DataSet *students = main->Students();
        IVelmData *data = application.Data();
        TDossier card(&application);
        card.Confirm = [](const QString &) { return true; };
        card.ShowError = [](const QString &message) {
            std::fprintf(stderr, "dossierbench: %s\n", qPrintable(message));
        };
        fb::Transaction tran(*DM->DB());
        RawSelect rawSelect(tran);

        // (a) Loading the current student, Moves times, against the select run as often.
        double open = 1e18, rawOpen = 1e18;
        for (int run = 0; run < runs; ++run) {
            open = std::min(open, Best(1, nullptr, [&] {
                                for (int i = 0; i < Moves; ++i)
                                    card.Show();
                            }));
            const QVariant id = data->GetData(QStringLiteral("STUDENTID"));
            rawOpen = std::min(rawOpen, Best(1, nullptr, [&] {
                                   tran.ensureStarted();
                                   for (int i = 0; i < Moves; ++i)
                                       rawSelect.run(id);
                                   tran.commit();
                               }));
        }

        // (b) Following the register: only the card's handling of the event is timed.
        TVelmorIVelmDataEvents sink;
        double follow = 0;
        sink.OnAfterScroll = [&] {
            QElapsedTimer timer;
            timer.start();
            card.OnAfterScroll();
            follow += timer.nsecsElapsed() / 1e6;
        };
        sink.Connect(data);
        double bestFollow = 1e18, rawFollow = 1e18;
        for (int run = 0; run < runs; ++run) {
            QVariantList ids;
            for (int i = 1; i <= Moves; ++i)
                ids << students->value(i, QStringLiteral("STUDENTID"));
            // The students' rows are read once untimed, so neither side pays for the disk.
            const auto readAll = [&] {
                tran.ensureStarted();
                for (const QVariant &id : ids)
                    rawSelect.run(id);
                tran.commit();
            };
            readAll();
            students->first();
            follow = 0;
            for (int i = 1; i <= Moves; ++i)
                students->setCurrentRow(i);
            bestFollow = std::min(bestFollow, follow);
            rawFollow = std::min(rawFollow, Best(1, nullptr, readAll));
        }
        sink.Disconnect();

        // (c) Apply to all for the first Selected rows of the register.
        QItemSelectionModel *selection = main->Grid()->selectionModel();
        const QAbstractItemModel *model = main->Grid()->model();
        const auto select = [&] {
            students->first();
            students->fetchMore(Selected);
            selection->clearSelection();
            selection->select(QItemSelection(model->index(0, 0), model->index(Selected - 1, 0)),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
            card.Show();
            if (card.Mode() != TDossierMode::Multiple || data->GetSelCount() != Selected)
                throw LxError(QStringLiteral("%1 students are not selected").arg(Selected));
        };
        select();
        const QString ids = data->GetSelectedList(QStringLiteral("STUDENTID"), QStringLiteral(","));
        double apply = 1e18, rawApply = 1e18, refresh = 1e18;
        for (int run = 0; run < runs; ++run) {
            card.SetValue(QStringLiteral("NOTE"), QStringLiteral("Примечание %1").arg(run));
            apply = std::min(apply, Best(1, nullptr, [&] { card.Save(); }));
            refresh = std::min(refresh, Best(1, nullptr, [&] { data->Refresh(true); }));
            rawApply = std::min(rawApply, Best(1, nullptr, [&] {
                                    tran.ensureStarted();
                                    fb::Query update(tran,
                                                     QStringLiteral("UPDATE STUDENTS SET NOTE = "
                                                                    "?NOTE WHERE STUDENTID in ( ")
                                                             + ids + QStringLiteral(" )"));
                                    update.setParam(QStringLiteral("NOTE"),
                                                    QStringLiteral("Прямо %1").arg(run));
                                    update.execute();
                                    tran.commit();
                                }));
            select();
        }

        std::printf("dossierbench: %s, best of %d runs\n", qPrintable(database), runs);
        PrintRow("(a) select of one student, x200", rawOpen);
        PrintRow("(a) card loads the current student, x200", open, rawOpen);
        PrintRow("(b) select of the next student, x200", rawFollow);
        PrintRow("(b) card follows the register, x200", bestFollow, rawFollow);
        PrintRow("(c) UPDATE of 1,000 students, committed", rawApply);
        PrintRow("(c) apply to all, 1,000 students (with refresh)", apply, rawApply);
        PrintRow("(c) of which the register's full refresh", refresh);
        PrintRow("(c) apply to all without the refresh", apply - refresh, rawApply);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "dossierbench: %s\n", qPrintable(ErrorMessage(error)));
        return 1;
    }
    return 0;
}
