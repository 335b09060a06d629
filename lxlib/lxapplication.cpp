#include "lxapplication.h"

#include "lxerrorhandle.h"
#include "lxlog.h"

#include <QLibraryInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTranslator>
#include <QWidget>

#include <csignal>
#include <fcntl.h>
#include <libintl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The translation layer's domain of the system's texts.
const char kDomain[] = "velmor";

// The handler only notes the signal and writes a byte; the event loop does the work
// (self-pipe).
int signalSockets[2] = {-1, -1};
volatile std::sig_atomic_t receivedSignal = 0;

void onTerminationSignal(int signalNumber)
{
    receivedSignal = signalNumber;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalSockets[0], &byte, 1);
}

bool anyWindowVisible()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            return true;
    return false;
}

void endOnTerminationSignal()
{
    // Every byte is read, or the notifier would fire again at once.
    char bytes[16];
    while (::read(signalSockets[1], bytes, sizeof bytes) > 0) {
    }
    Log(QStringLiteral("Termination signal %1 received, closing the windows")
                .arg(int(receivedSignal)),
        elInfo);
    LxApplication::CloseModalDialogsThen(qApp, [] {
        QApplication::closeAllWindows();
        if (!anyWindowVisible())
            QCoreApplication::quit();
    });
}

} // namespace

LxApplication::LxApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    const QString language = InterfaceLanguage();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto *translator = new QTranslator(this);
    if (translator->load(QStringLiteral("qtbase_") + language, folder))
        installTranslator(translator);
    else
        Log(QStringLiteral("Qt's translation qtbase_%1 not found in %2").arg(language, folder),
            elWarning);
}

QString LxApplication::InterfaceLanguage()
{
    // The header entry of the catalogue in force (its translation of "") names its language.
    static const QRegularExpression languageLine(QStringLiteral("(?:^|\n)Language: *([^\n]+)"));
    const QString header = QString::fromUtf8(dgettext(kDomain, ""));
    const QString language = languageLine.match(header).captured(1).trimmed();
    return language.isEmpty() ? QStringLiteral("ru") : language;
}

bool LxApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &error) {
        TLxErrorHandle::OnError(receiver, error);
    } catch (...) {
        TLxErrorHandle::OnError(
                receiver, QStringLiteral("Exception"), QStringLiteral("Unknown error"));
    }
    return false;
}

void LxApplication::CloseModalDialogsThen(QObject *context, std::function<void()> whenClosed)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal) {
        whenClosed();
        return;
    }
    if (!modal->close())
        return;
    // Posted now, the call comes once the dialog's loop has returned to the one below it.
    QPointer<QWidget> closed(modal);
    QMetaObject::invokeMethod(
            context,
            [context, closed, whenClosed = std::move(whenClosed)]() mutable {
                if (closed && closed->isVisible())
                    return;
                CloseModalDialogsThen(context, std::move(whenClosed));
            },
            Qt::QueuedConnection);
}

void LxApplication::CloseOnTerminationSignals()
{
    if (signalSockets[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0)
            return;
        // A full buffer must never block the handler; the reader drains until empty.
        for (int fd : signalSockets)
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        auto *notifier = new QSocketNotifier(
                signalSockets[1], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(
                notifier, &QSocketNotifier::activated, notifier, [] { endOnTerminationSignal(); });
    }
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

int LxApplication::TerminationSignal()
{
    return receivedSignal;
}
