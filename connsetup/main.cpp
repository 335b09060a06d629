/*
 * Starts the connection setup program. It shows one TfmConnectParams window centred on the primary
 * screen and runs the event loop until the window closes.
 */
#include "fmconnectparams.h"

#include <lxlib/lxapplication.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>

#include <QScreen>

int main(int argc, char **argv)
{
    DebugLevel = 1;
    LxApplication app(argc, argv);
    QApplication::setApplicationDisplayName(LxTr("Параметры подключения к БД"));
    TfmConnectParams window;
    // Without a primary screen the window keeps the position the window system gives it.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
    window.show();
    return app.exec();
}
