#pragma once

#include "lxlib_global.h"

#include <QApplication>

#include <functional>

// The application object of the system's programs: every exception thrown while an event is
// delivered goes to TLxErrorHandle::OnError, and the event loop goes on.
class LXLIB_EXPORT LxApplication : public QApplication
{
    Q_OBJECT

public:
    // Qt's own texts (file dialogs, standard buttons) are shown in the language of the user
    // interface: Qt's translation of it is loaded from Qt's translations folder.
    LxApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // SIGTERM, SIGINT and SIGHUP (a session logout, Ctrl+C) end the program through its normal
    // shutdown: every top-level window is closed, a modal dialog first (a login dialog counts as
    // cancelled), and the event loops end once no window is left. The program asks
    // TerminationSignal() before each further step of its start.
    //
    // The database engine installs handlers of its own at its first connection attempt; they
    // shut the engine down under the open connections. Call this again after that attempt:
    // the engine does not install them a second time.
    static void CloseOnTerminationSignals();
    // The termination signal received so far; 0 when there was none.
    static int TerminationSignal();

    // Ends the modal dialogs from the top one down, each once its own event loop has returned,
    // and then runs whenClosed (closing the windows below). A dialog's loop runs inside the
    // code that opened it (often a plug-in's): closing the main window while it still runs
    // unloads that code from under it. A dialog that refuses to close keeps everything open
    // and whenClosed is not run. context ends the wait when it is destroyed.
    static void CloseModalDialogsThen(QObject *context, std::function<void()> whenClosed);

    // The language the user interface is shown in: the texts are written in Russian ("ru"), so
    // it is Russian unless the translation layer has a catalogue of another language in force.
    static QString InterfaceLanguage();
};
