/*
 * Tests TSaneScanner and TLxScanner against SANE's virtual "test" backend, which useTestBackend
 * selects through SANE_CONFIG_DIR before any SANE call is made. The fixture opens test:0 and puts
 * its options back to a grey, 8-bit, solid-black state before each test. Scans go through Scan
 * with a progress callback, and a false return from that callback stops the scan. Device errors
 * come out as ESaneError, whose message holds the sane_strstatus text. The last test drives
 * TLxScanner::Acquire through its modal settings and progress dialogs with zero-delay timers, and
 * checks that the caller's picture changes only when a scan succeeds.
 */
#include <lxlib/lxscanner.h>
#include <lxlib/sanescanner.h>
#include <lxlib/scansettingsdialog.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sane/sane.h>

namespace {

// SANE reads its configuration once per process: a folder whose dll.conf names only SANE's
// "test" backend (two virtual devices, test:0 and test:1), set before the first call.
void useTestBackend()
{
    // Static, so the folder and its dll.conf outlive this function for the whole process. SANE
    // reads them at its first call, which comes after this function has returned.
    static QTemporaryDir dir;
    // Set only after the variable is exported, so a failed ASSERT below returns early and a later
    // call tries again.
    static bool done = false;
    if (done)
        return;
    QFile conf(dir.filePath("dll.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("test\n");
    conf.close();
    qputenv("SANE_CONFIG_DIR", QDir::toNativeSeparators(dir.path()).toLocal8Bit());
    done = true;
}

// The test backend keeps a device's options from one opening to the next.
void resetTestDevice(TSaneScanner &scanner)
{
    // Each option reset here is one that some test below changes, so no setting leaks into the
    // next opening of test:0.
    scanner.SetOption("read-return-value", "Default");
    scanner.SetOption("read-limit", false);
    scanner.SetOption("read-delay", false);
    scanner.SetOption("hand-scanner", false);
    scanner.SetMode("Gray");
    scanner.SetOption("depth", 8);
    scanner.SetOption("test-picture", "Solid black");
}

class SaneScannerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        useTestBackend();
        // Runs before every fixture test body, so each test starts with test:0 open and reset.
        scanner.Open("test:0");
        resetTestDevice(scanner);
    }

    TSaneScanner scanner;
};

} // namespace

TEST_F(SaneScannerTest, TheTestBackendsDevicesAreListed)
{
    QStringList names;
    for (const auto &device : TSaneScanner::Devices())
        names << device.name;
    EXPECT_EQ(names, QStringList({"test:0", "test:1"}));
    EXPECT_TRUE(TLxScanner::IsTwainDriverAvailable());
    EXPECT_TRUE(scanner.Modes().contains("Color"));
    EXPECT_TRUE(scanner.Resolutions().contains(300));
}

TEST_F(SaneScannerTest, ScansGreyAndColourFramesOfEveryDepth)
{
    // threePass is applied only in colour mode. For a hand scanner the height is not fixed, so the
    // picture size is not checked for that case.
    const struct
    {
        const char *name;
        QString mode;
        int depth;
        bool threePass;
        bool handScanner;
        QString picture;
        QRgb pixel;
    } cases[] = {
            {"grey 8", "Gray", 8, false, false, "Solid white", qRgb(255, 255, 255)},
            {"grey 16", "Gray", 16, false, false, "Solid white", qRgb(255, 255, 255)},
            {"lineart", "Gray", 1, false, false, "Solid black", qRgb(0, 0, 0)},
            {"colour 8", "Color", 8, false, false, "Solid white", qRgb(255, 255, 255)},
            {"colour 16", "Color", 16, false, false, "Solid black", qRgb(0, 0, 0)},
            {"three-pass", "Color", 8, true, false, "Solid white", qRgb(255, 255, 255)},
            {"hand scanner", "Gray", 8, false, true, "Solid black", qRgb(0, 0, 0)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so a previous case's three-pass or hand-scanner setting does not
        // carry over.
        resetTestDevice(scanner);
        scanner.SetMode(c.mode);
        scanner.SetOption("depth", c.depth);
        // In grey cases the three-pass option is left untouched.
        if (c.mode == "Color")
            scanner.SetOption("three-pass", c.threePass);
        scanner.SetOption("hand-scanner", c.handScanner);
        scanner.SetOption("test-picture", c.picture);
        scanner.SetResolution(50);
        QList<int> reported;
        const QImage image = scanner.Scan([&](int percent) {
            reported << percent;
            return true;
        });
        ASSERT_FALSE(image.isNull());
        // 80 / 25.4 × 50 = 157.5 and 100 / 25.4 × 50 = 196.9, both truncated to whole pixels.
        if (!c.handScanner) // 80 by 100 mm at 50 dots per inch
            EXPECT_EQ(image.size(), QSize(157, 196));
        EXPECT_GT(image.height(), 10);
        // Checks the centre pixel of a solid picture, so 16-bit and 1-bit frames must come back as
        // plain 8-bit black or white.
        EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), c.pixel);
        // Every completed scan is expected to report 100 as its last progress value.
        EXPECT_EQ(reported.last(), 100);
    }
}

TEST_F(SaneScannerTest, ACancelledScanGivesNothingAndTheDeviceScansAgain)
{
    scanner.SetResolution(300);
    int calls = 0;
    // On its first call the callback returns false (calls becomes 1, which is not greater than 1),
    // and that cancels the scan. The null image and calls == 1 show that progress is not asked for
    // again after the cancel.
    EXPECT_TRUE(scanner.Scan([&](int) { return ++calls > 1; }).isNull());
    EXPECT_EQ(calls, 1);
    // 80 / 25.4 × 300 = 944.9 and 100 / 25.4 × 300 = 1181.1, truncated. A full-size scan right
    // after the cancel shows the device was left able to scan.
    EXPECT_EQ(scanner.Scan().size(), QSize(944, 1181));
}

TEST_F(SaneScannerTest, ADeviceFailureCarriesSanesStatusText)
{
    // The texts are taken from sane_strstatus rather than written out, so the expectation matches
    // SANE's own wording.
    const QString ioError = QString::fromLocal8Bit(sane_strstatus(SANE_STATUS_IO_ERROR));
    const QString invalid = QString::fromLocal8Bit(sane_strstatus(SANE_STATUS_INVAL));
    // Makes the backend's read return this status during the scan.
    scanner.SetOption("read-return-value", "SANE_STATUS_IO_ERROR");
    try {
        scanner.Scan();
        ADD_FAILURE() << "scanned";
    } catch (const ESaneError &error) {
        EXPECT_TRUE(error.message().contains(ioError)) << error.message().toStdString();
    }
    TSaneScanner other;
    // The test backend has no device of this name, so opening it throws.
    EXPECT_THROW(other.Open("test:9"), ESaneError);
    // An unknown option name throws rather than being ignored.
    EXPECT_THROW(scanner.SetOption("no-such-option", 1), ESaneError);
    try {
        // "Infrared" is not one of the mode choices, so SANE refuses the value with
        // SANE_STATUS_INVAL, and its text must appear in the message.
        scanner.SetOption("mode", "Infrared");
        ADD_FAILURE() << "accepted";
    } catch (const ESaneError &error) {
        EXPECT_TRUE(error.message().contains(invalid)) << error.message().toStdString();
    }
}

namespace {

// Answers the next modal dialog: the settings dialog with OK, or cancels it.
void answerNextDialog(bool accept, const QString &mode = {})
{
    // A zero-delay timer fires once the modal dialog's own event loop runs, so the answer arrives
    // while Acquire is blocked. Call this before Acquire.
    QTimer::singleShot(0, [accept, mode] {
        // An ASSERT here returns only from the lambda: the failure is recorded, and the dialog is
        // not answered.
        auto *dialog = qobject_cast<TScanSettingsDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        if (!mode.isEmpty())
            dialog->ModeBox()->setCurrentText(mode);
        accept ? dialog->accept() : dialog->reject();
    });
}

} // namespace

TEST(LxScanner, AcquireReplacesThePictureOnlyWhenTheScanSucceeds)
{
    useTestBackend();
    TLxScanner twain;
    // Expected to leave test:0, the first device the backend lists, as the data source.
    twain.InitTWAIN();
    EXPECT_EQ(twain.DataSource(), "test:0");
    // Counts OnScanReady signals; only the one successful Acquire below is expected to emit it.
    QSignalSpy ready(&twain, &TLxScanner::OnScanReady);
    QImage bitmap(10, 10, QImage::Format_RGB32);
    bitmap.fill(Qt::red);

    // Rejecting the settings dialog makes Acquire return false and leaves the 10×10 red bitmap as
    // it was.
    answerNextDialog(false);
    EXPECT_FALSE(twain.Acquire(bitmap));
    EXPECT_EQ(bitmap.size(), QSize(10, 10));

    // Acquire uses its own scanner, not the fixture's, so it is opened and reset here. "Color
    // pattern" makes the result differ from the red bitmap.
    twain.Scanner().Open("test:0");
    resetTestDevice(twain.Scanner());
    twain.Scanner().SetOption("test-picture", "Color pattern");
    answerNextDialog(true, "Color");
    EXPECT_TRUE(twain.Acquire(bitmap));
    EXPECT_EQ(ready.count(), 1);
    // The mode picked in the dialog is applied to the scanner.
    EXPECT_EQ(twain.Scanner().Mode(), "Color");
    EXPECT_GT(bitmap.width(), 100);

    // The progress dialog's Cancel.
    const QImage before = bitmap;
    // A large colour scan: the backend's reader is still writing when Cancel is pressed.
    twain.Scanner().SetMode("Color");
    // At 600 dpi the scan takes long enough for the timer to see the progress dialog before the
    // scan ends.
    twain.Scanner().SetResolution(600);
    answerNextDialog(true);
    QTimer canceller;
    // Runs on every event-loop pass and cancels the first visible progress dialog whose value is
    // above 0. Stopping the timer keeps later passes from cancelling again.
    QObject::connect(&canceller, &QTimer::timeout, [&canceller] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *progress = qobject_cast<QProgressDialog *>(w);
            if (progress && progress->isVisible() && progress->value() > 0) {
                progress->cancel();
                canceller.stop();
            }
        }
    });
    canceller.start(0);
    // A cancelled scan returns false, leaves the bitmap equal to the copy taken before it, and
    // emits no OnScanReady.
    EXPECT_FALSE(twain.Acquire(bitmap));
    EXPECT_EQ(bitmap, before);
    EXPECT_EQ(ready.count(), 1);

    // A device failing in the scan: the message, the old picture.
    twain.Scanner().SetOption("read-return-value", "SANE_STATUS_IO_ERROR");
    answerNextDialog(true);
    // The failure leaves Acquire as an ESaneError rather than a false return, and the bitmap keeps
    // the earlier picture.
    EXPECT_THROW(twain.Acquire(bitmap), ESaneError);
    EXPECT_EQ(bitmap, before);
}
