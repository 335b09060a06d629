#include <lxlib/lxapplication.h>

#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <csignal>

#include <gtest/gtest.h>

namespace {

// The embedded database engine swallowed SIGTERM, so a logout of the desktop session left the
// program running; the signal now closes the windows through the normal shutdown.
TEST(LxApplication, TerminationSignalsCloseTheWindows)
{
    LxApplication::CloseOnTerminationSignals();
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        QWidget window;
        window.show();
        ASSERT_TRUE(window.isVisible());
        ::raise(signalNumber);
        EXPECT_EQ(LxApplication::TerminationSignal(), signalNumber);
        QElapsedTimer timer;
        timer.start();
        while (window.isVisible() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_FALSE(window.isVisible()) << "signal " << signalNumber;
    }
}

// A modal dialog (the login dialog) runs a loop of its own: the signal ends it as a cancel, and
// the main loop ends too.
TEST(LxApplication, ATerminationSignalCancelsAModalDialogAndEndsTheLoop)
{
    LxApplication::CloseOnTerminationSignals();
    QWidget window;
    window.show();
    QDialog dialog(&window);
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    QTimer::singleShot(5000, &dialog, &QDialog::accept); // not reached when the signal works
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // The window below closes once the dialog's loop has returned.
    QElapsedTimer timer;
    timer.start();
    while (window.isVisible() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(window.isVisible());

    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the event loop did not end";
}

// velmor aborted when told to quit while a plug-in's dialog was open over a plug-in's window:
// the main window closed, and the plug-in with it, while the dialogs' loops still ran in the
// plug-in's code. The windows below now close only after every dialog's loop has returned.
TEST(LxApplication, WindowsBelowModalDialogsCloseAfterTheirLoopsReturn)
{
    QWidget window;
    window.show();
    QDialog outer(&window);
    QDialog inner(&outer);
    int loopsRunning = 0;
    int loopsRunningWhenClosed = -1;
    QTimer::singleShot(0, &outer, [&] {
        QTimer::singleShot(0, &inner, [&] {
            LxApplication::CloseModalDialogsThen(&window, [&] {
                loopsRunningWhenClosed = loopsRunning;
                window.close();
            });
        });
        ++loopsRunning;
        inner.exec();
        --loopsRunning;
    });
    QTimer::singleShot(5000, &outer, &QDialog::accept); // not reached when the closing works
    ++loopsRunning;
    EXPECT_EQ(outer.exec(), QDialog::Rejected);
    --loopsRunning;
    QElapsedTimer timer;
    timer.start();
    while (window.isVisible() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(loopsRunningWhenClosed, 0);

    // A dialog that refuses to close keeps the windows below it open.
    class Stubborn : public QDialog
    {
    public:
        using QDialog::QDialog;
        void closeEvent(QCloseEvent *event) override { event->ignore(); }
    };
    QWidget other;
    other.show();
    Stubborn stubborn(&other);
    bool closed = false;
    QTimer::singleShot(0, &stubborn, [&] {
        LxApplication::CloseModalDialogsThen(&other, [&] { closed = true; });
        QTimer::singleShot(100, &stubborn, &QDialog::accept);
    });
    EXPECT_EQ(stubborn.exec(), QDialog::Accepted);
    QCoreApplication::processEvents();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(other.isVisible());
}

// Qt's own file dialogs and standard buttons were English in a program whose texts are Russian.
TEST(LxApplication, QtsOwnTextsFollowTheLanguageOfTheInterface)
{
    ASSERT_EQ(LxApplication::InterfaceLanguage(), QStringLiteral("ru"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Back"), QStringLiteral("Назад"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Open"), QStringLiteral("Открыть"));
}

} // namespace
