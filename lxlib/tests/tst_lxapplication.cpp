#include <lxlib/lxapplication.h>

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
    EXPECT_FALSE(window.isVisible());

    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the event loop did not end";
}

// Qt's own file dialogs and standard buttons were English in a program whose texts are Russian.
TEST(LxApplication, QtsOwnTextsFollowTheLanguageOfTheInterface)
{
    ASSERT_EQ(LxApplication::InterfaceLanguage(), QStringLiteral("ru"));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Back"), QStringLiteral("Назад"));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Open"), QStringLiteral("Открыть"));
}

} // namespace
