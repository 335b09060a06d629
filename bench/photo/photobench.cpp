// Measures the photograph's paths:
//   (a) the photo editor's preview refresh (crop, JPEG compress, decode, draw) for each step of
//       the frame dragged over a 12-megapixel picture, at the fitted zoom and at 50 per cent,
//       against Qt's own JPEG encode of the same crop;
//   (b) the register's photo column: a repaint of the grid for each of 100 students with
//       photographs scrolled through, the first pass (pictures decoded) and a second one, against
//       the same repaints with the column hidden.
// The database is copied first: the bench gives 100 students of the register a photograph.
// Every figure is the best of the runs.
//
//     photobench <database> [runs]

#include <benchhost.h>
#include <demophoto.h>
#include <fmimageeditor.h>
#include <fmstudentlist.h>
#include <lxlib/lxerror.h>
#include <lxlib/uedbr.h>
#include <lxlib/zimage.h>
#include <studentgrid.h>
#include <studentregister.h>
#include <velmapplication.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QImageWriter>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int Moves = 40;
constexpr int Photos = 100;

// A 4000 by 3000 picture with detail everywhere, so that JPEG has work to do.
QImage twelveMegapixels()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x * 7 + y) & 255, (y * 5 + (x >> 3)) & 255, ((x ^ y) * 3) & 255);
    }
    return image;
}

QByteArray qtEncode(const QImage &crop, int quality)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setQuality(quality);
    writer.write(crop);
    return data;
}

// The frame's positions of one drag: a diagonal over the displayed picture.
QList<QPoint> dragPath(const QSize &control)
{
    QList<QPoint> path;
    const int w = qMax(0, control.width() - TImageEditor::FrameWidth);
    const int h = qMax(0, control.height() - TImageEditor::FrameHeight);
    for (int i = 0; i < Moves; ++i)
        path << QPoint(w * i / Moves, h * i / Moves);
    return path;
}

void previewBench(int runs)
{
    TfmImageEditor window;
    window.show();
    window.Editor().SetPicture(twelveMegapixels());
    const struct
    {
        const char *label;
        int bar; // 0: fitted
    } zooms[] = {{"fitted zoom", 0}, {"zoom 50%", 50}};
    for (const auto &z : zooms) {
        if (z.bar == 0)
            window.Editor().Fit();
        else
            window.Editor().SetZoomBar(z.bar);
        window.Image()->SetSelPos({0, 0});
        window.ApplyZoom();
        const QList<QPoint> path = dragPath(window.Editor().ControlSize());
        const double preview = Best(runs, nullptr, [&] {
            for (const QPoint &at : path) {
                // What a mouse step does: the frame moves, the editor follows, the picture with
                // its frame and the preview are drawn.
                window.Image()->SetSelPos(at);
                window.Editor().SetFramePos(at);
                window.RefreshPreview();
                window.Image()->repaint();
            }
        });
        const double picture = Best(runs, nullptr, [&] {
            for (const QPoint &at : path) {
                window.Image()->SetSelPos(at);
                window.Image()->repaint();
            }
        });
        QByteArray compressed;
        const double decode = Best(runs, nullptr, [&] {
            for (const QPoint &at : path) {
                window.Editor().SetFramePos(at);
                if (compressed.isEmpty())
                    compressed = window.Editor().CompressedCrop();
                QImage back;
                back.loadFromData(compressed, "JPEG");
            }
        });
        const double encode = Best(runs, nullptr, [&] {
            for (const QPoint &at : path) {
                window.Editor().SetFramePos(at);
                (void)qtEncode(window.Editor().CropView(), window.Editor().Quality());
            }
        });
        const QSize crop = window.Editor().Crop().size();
        std::printf("(a) %s: zoom %.3f, crop %dx%d, %d moves\n",
                    z.label,
                    window.Editor().Zoom(),
                    crop.width(),
                    crop.height(),
                    int(path.size()));
        PrintRow("    preview refresh per move", preview / path.size(), encode / path.size());
        PrintRow("    baseline: Qt JPEG encode of the crop per move", encode / path.size());
        PrintRow("    of the refresh: the picture control's repaint", picture / path.size());
        PrintRow("    for comparison: a full decode of the crop's JPEG", decode / path.size());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // The bench writes photographs: it works on a copy of the database.
    QTemporaryDir copyDir;
    QByteArray copyPath;
    if (argc >= 2) {
        copyPath = copyDir.filePath(QStringLiteral("photobench.fdb")).toLocal8Bit();
        if (!QFile::copy(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(copyPath))) {
            std::fprintf(stderr, "photobench: cannot copy %s\n", argv[1]);
            return 1;
        }
        argv[1] = copyPath.data();
    }
    TBenchHost host(argc, argv, "photobench", 5);
    if (const int failed = host.Start())
        return failed;
    TVelmApplication &application = host.Application();
    const int runs = host.Runs();
    try {
        previewBench(runs);

        TfmStudentList *main = application.MainWindow();
        main->resize(1280, 900);
        main->show();
        fb::DataSet *students = main->Students();
        const int rows = qMin(Photos, students->rowCount());
        {
            fb::Transaction tran(*DM->DB());
            tran.start();
            fb::Query update(
                    tran,
                    QStringLiteral("update STUDENTS set PHOTO = ?PHOTO where STUDENTID = ?ID"));
            for (int row = 0; row < rows; ++row) {
                const QString fio = students->value(row, QStringLiteral("FIO")).toString();
                update.setParam(QStringLiteral("PHOTO"),
                                DemoPhoto::make(fio.left(2), row % 2, row));
                update.setParam(QStringLiteral("ID"),
                                students->value(row, QStringLiteral("STUDENTID")));
                update.execute();
            }
            tran.commit();
        }
        // The photo column as the column choice would add it.
        const QString fields = main->Register()->Fields();
        main->Register()->Open(fields + QStringLiteral(",PHOTO"), true, true);
        QApplication::processEvents();
        TStudentGrid *grid = main->Grid();
        int photoColumn = -1;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            if (grid->model()
                        ->headerData(c, Qt::Horizontal, Qt::UserRole)
                        .toString()
                        .compare(QStringLiteral("PHOTO"), Qt::CaseInsensitive)
                == 0)
                photoColumn = c;
        if (photoColumn < 0) {
            std::fprintf(stderr, "photobench: the register has no photo column:");
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                std::fprintf(stderr,
                             " %s",
                             qPrintable(grid->model()
                                                ->headerData(c, Qt::Horizontal, Qt::UserRole)
                                                .toString()));
            std::fprintf(stderr, "\n");
            return 1;
        }
        grid->setColumnHidden(photoColumn, false);
        grid->horizontalHeader()->moveSection(grid->horizontalHeader()->visualIndex(photoColumn),
                                              1);
        QApplication::processEvents();

        const auto scrollThrough = [&](double *worst) {
            grid->scrollToTop();
            for (int row = 0; row < rows; ++row) {
                grid->verticalScrollBar()->setValue(row);
                QElapsedTimer timer;
                timer.start();
                grid->viewport()->repaint();
                *worst = std::max(*worst, timer.nsecsElapsed() / 1e6);
            }
        };
        double coldWorst = 0, warmWorst = 0, plainWorst = 0;
        const double cold = Best(1, nullptr, [&] { scrollThrough(&coldWorst); });
        const double warm = Best(runs, nullptr, [&] { scrollThrough(&warmWorst); });
        grid->setColumnHidden(photoColumn, true);
        const double plain = Best(runs, nullptr, [&] { scrollThrough(&plainWorst); });
        std::printf("(b) register scrolled through %d students with photos, per repaint\n", rows);
        PrintRow("    first pass (pictures decoded)", cold / rows, plain / rows);
        PrintRow("    worst single repaint, first pass", coldWorst);
        PrintRow("    again (decoded pictures cached)", warm / rows, plain / rows);
        PrintRow("    worst single repaint", warmWorst);
        PrintRow("    baseline: photo column hidden", plain / rows);
        application.Unprepare();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "photobench: %s\n", error.what());
        return 1;
    }
    return 0;
}
