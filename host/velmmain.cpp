#include "velmmain.h"

#include "automationserver.h"
#include "commandline.h"
#include "fmsplash.h"
#include "fmstudentlist.h"
#include "menuutils.h"
#include "planner.h"
#include "velmapplication.h"
#include "velminit.h"
#include "velmver.h"

#include <lxlib/lxapplication.h>
#include <lxlib/lxerror.h>
#include <lxlib/lxerrorhandle.h>
#include <lxlib/lxhelp.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>
#include <lxlib/namedmutex.h>
#include <lxlib/registry.h>
#include <velmcom/comserver.h>
#include <velmdm/fmlogin.h>
#include <velmdm/tdm.h>
#include <velmdm/xmlsecurity.h>
#include <velmlib/velmutils.h>

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>

#include <memory>

namespace {

// Exit codes of the host: 0 when the run ends normally (also when the user cancels the login or
// declines an update), 1 when the start ends with an error, 128 + the signal's number when a
// termination signal ended the run.
constexpr int ExitFailure = 1;
constexpr int ExitBySignal = 128;

void showError(const QString &message)
{
    MsgErrorAnywhere(message);
}

// An error that ends the start: logged (also in a normal run) and shown.
void failStart(const std::exception &error)
{
    const QString message = ErrorMessage(error);
    Log(TLxErrorHandle::ClassName(error) + QStringLiteral(". ") + message, elError);
    showError(message);
}

bool terminated()
{
    return LxApplication::TerminationSignal() != 0;
}

// velmconf of BinPath, else the one beside this program; empty when neither is there.
QString connectionSetupProgram()
{
    const QString name = QStringLiteral("velmconf");
    QStringList candidates;
    if (!GetRegValue(rgVelmKey(), QStringLiteral("BinPath")).isEmpty())
        candidates << GetFullFileName(QStringLiteral("BinPath"), name);
    candidates << QDir(ExecutableDir()).filePath(name);
    for (const QString &candidate : candidates) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return QString();
}

// Without a configured connection the connection setup program takes over; when it cannot be
// started the user is told why nothing happens.
int startConnectionSetup(int &argc, char **argv)
{
    const QString program = connectionSetupProgram();
    Log(QStringLiteral("No connection configured, start ")
                + (program.isEmpty() ? QStringLiteral("velmconf") : program),
        elInfo);
    if (!program.isEmpty() && QProcess::startDetached(program, {}))
        return 0;
    Log(QStringLiteral("Cannot start velmconf: ")
                + (program.isEmpty()
                           ? QStringLiteral("not found in BinPath nor in ") + ExecutableDir()
                           : program),
        elError);
    LxApplication app(argc, argv);
    showError(FormatText(LxTr("Подключение к базе данных не настроено, а программу настройки "
                              "подключения \"%s\" запустить не удалось."),
                         {program.isEmpty() ? QStringLiteral("velmconf") : program}));
    return ExitFailure;
}

// Registers or removes the plug-in library named on the command line instead of a normal run;
// a failure is printed and ends the program with 1.
int runServerRegistration(const TCommandLine &commandLine)
{
    const bool registering
            = commandLine.ServerRegistration() == TCommandLine::ServerAction::Register;
    try {
        if (commandLine.ServerLibrary().isEmpty())
            throw LxError(LxTr("Не указана библиотека модуля"));
        const QString library = QFileInfo(commandLine.ServerLibrary()).absoluteFilePath();
        if (registering)
            RegisterServer(library);
        else
            UnregisterServer(library);
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(message, elError);
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return ExitFailure;
    }
    return 0;
}

// The login dialog stays closable by a termination signal: the database engine takes the
// signals for itself at its first connection attempt, which may come before the dialog.
bool loginDialog(QString &user, QString &password)
{
    LxApplication::CloseOnTerminationSignals();
    Log(QStringLiteral("Login dialog"), elInfo);
    return TfmLogin::Execute(user, password);
}

enum class Start { Run, End, Failed };

// The part of the run between the start and the message loop.
Start prepareRun(TVelmApplication &application, const TCommandLine &commandLine)
{
    Planner::RunPlan(&showError);
    if (terminated())
        return Start::End;
    const bool loggedIn = application.Login(commandLine.User(), commandLine.Password(), true);
    // From the engine's first connection on its own handlers would shut it down under the open
    // connection instead of letting the run end in order.
    LxApplication::CloseOnTerminationSignals();
    if (!loggedIn)
        return DM->LoginCancelled() || terminated() ? Start::End : Start::Failed;
    if (!CheckSchema())
        return Start::Failed;
    if (terminated())
        return Start::End;
    switch (CheckVersion(!commandLine.Upd())) {
    case VersionCheck::GoOn:
        break;
    case VersionCheck::End:
        return Start::End;
    case VersionCheck::Failed:
        return Start::Failed;
    }
    if (terminated())
        return Start::End;
    if (!commandLine.NoSplash())
        RunSplash(1500);
    try {
        // The window cannot work without its menus: the start stops before anything is loaded.
        CheckUserInterface(GetFullFileName(QStringLiteral("OptionsPath"),
                                           QStringLiteral("userinterface.cml")));
        if (!application.Prepared())
            application.Prepare();
    } catch (const std::exception &error) {
        FinishSplash();
        failStart(error);
        return Start::Failed;
    }
    TfmStudentList *window = application.MainWindow();
    window->show();
    window->activateWindow();
    window->setFocus();
    SplashStatus(QString::fromUtf8(LxTrNoop("Открытие главного окна")));
    FinishSplash();
    // A signal handled while the splash showed its texts has already closed what was open.
    return terminated() ? Start::End : Start::Run;
}

// The object model on the session bus for the run's register; a run without a bus, or beside
// another velmor that holds the name, goes on without it.
std::unique_ptr<TAutomationServer> startAutomationServer(TVelmApplication &application)
{
    auto server = std::make_unique<TAutomationServer>(application, &showError);
    QString error;
    if (!server->Start(&error)) {
        Log(error, elWarning);
        return nullptr;
    }
    return server;
}

// Automation: no planner, login, version check, splash or register; the object model on the
// session bus until a client calls Quit. The data module's errors are logged, never shown: a
// client's Login gets them back.
int runAutomation()
{
    const auto logError = [](const QString &message) { Log(message, elError); };
    TDM::SetErrorBox(logError);
    int exitCode = 0;
    std::unique_ptr<TVelmApplication> application;
    try {
        application = std::make_unique<TVelmApplication>(TVelmApplication::StartMode::Automation);
        TAutomationServer server(*application, logError);
        QString error;
        if (server.Start(&error)) {
            exitCode = QApplication::exec();
        } else {
            Log(error, elError);
            std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
            exitCode = ExitFailure;
        }
    } catch (const std::exception &error) {
        const QString message = ErrorMessage(error);
        Log(TLxErrorHandle::ClassName(error) + QStringLiteral(". ") + message, elError);
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        exitCode = ExitFailure;
    }
    // The data module logs out and the temporary directory goes.
    application.reset();
    return exitCode;
}

// From the application object's creation to the end of the message loop; the exit code.
int run(const TCommandLine &commandLine)
{
    int exitCode = 0;
    std::unique_ptr<TVelmApplication> application;
    try {
        application = std::make_unique<TVelmApplication>();
        if (!TLxErrorHandle::CanShowMessageBoxes()) {
            TVelmApplication::SettingsHooks hooks;
            hooks.inform = [](const QString &message) { MsgInformationAnywhere(message); };
            hooks.error = &showError;
            application->SetSettingsHooks(hooks);
        }
        switch (prepareRun(*application, commandLine)) {
        case Start::Run: {
            const std::unique_ptr<TAutomationServer> server = startAutomationServer(*application);
            exitCode = QApplication::exec();
            break;
        }
        case Start::End:
            break;
        case Start::Failed:
            exitCode = ExitFailure;
            break;
        }
    } catch (const std::exception &error) {
        failStart(error);
        exitCode = ExitFailure;
    }
    try {
        if (application)
            application->Unprepare();
    } catch (const std::exception &error) {
        TLxErrorHandle::OnError(application.get(), error);
    }
    // The data module logs out and the temporary directory goes.
    application.reset();
    return exitCode;
}

} // namespace

void CheckUserInterface(const QString &fileName)
{
    QDomDocument document;
    if (!LoadEncXML(document, fileName))
        throw LxError(FormatText(LxTr("Ошибка при загрузке файла меню \"%s\""),
                                 {QStringLiteral("userinterface.cml")}));
    TMenuBuilder::CheckDefinition(document.documentElement());
}

QString UsageText()
{
    struct Option
    {
        const char *names;
        const char *description;
    };
    static const Option options[] = {
            {LxTrNoop("-U <имя>"), LxTrNoop("имя пользователя для входа (без него SYSDBA)")},
            {LxTrNoop("-P <пароль>"), LxTrNoop("пароль для входа")},
            {LxTrNoop("-reg <ключ>"),
             LxTrNoop("ключ реестра программы вместо Software\\Orvane\\Velmor\\5")},
            {"-Debug", LxTrNoop("подробный журнал и монитор SQL")},
            {"-UPD", LxTrNoop("установить обновление программы без вопроса")},
            {"-nosplash", LxTrNoop("без заставки")},
            {"--automation", LxTrNoop("без окна: объектная модель на шине D-Bus до вызова Quit")},
            {LxTrNoop("--regserver <библиотека>"), LxTrNoop("зарегистрировать модуль и выйти")},
            {LxTrNoop("--unregserver <библиотека>"),
             LxTrNoop("удалить регистрацию модуля и выйти")},
            {"--version", LxTrNoop("проверить, что программа запускается, и выйти")},
            {"-h, --help, /?", LxTrNoop("эта справка")},
    };
    QString text = LxTr("Велмор: учёт контингента студентов.") + QStringLiteral("\n\n")
                   + LxTr("Запуск:") + QStringLiteral(" velmor [") + LxTr("параметры")
                   + QStringLiteral("]\n\n");
    for (const Option &option : options)
        text += QStringLiteral("  %1 %2\n")
                        .arg(LxTr(option.names), -30)
                        .arg(LxTr(option.description));
    text += QStringLiteral("\n")
            + LxTr("Переключатели пишутся и через \"/\" (/Debug), регистр букв не важен.")
            + QStringLiteral("\n\n") + LxTr("Коды завершения:") + QStringLiteral("\n  0  ")
            + LxTr("работа окончена, вход или обновление отменены пользователем")
            + QStringLiteral("\n  1  ") + LxTr("запуск прерван ошибкой")
            + QStringLiteral("\n  128 + N  ") + LxTr("программа завершена сигналом N")
            + QStringLiteral("\n\n") + LxTr("Журнал:") + QLatin1Char(' ') + LogFileName()
            + QLatin1Char('\n');
    return text;
}

bool ConnectionConfigured()
{
    return !GetRegValue(rgVelmKey(), QStringLiteral("ServerName")).isEmpty()
           && !GetRegValue(rgVelmKey(), QStringLiteral("DBName")).isEmpty();
}

int VelmorMain(int argc, char **argv)
{
    // Before anything takes the inherited credentials: the copy gets them as they are.
    ExecNewerClientCopy(argc, argv);
    const TCommandLine commandLine(argc, argv);
    if (commandLine.Arguments().contains(QStringLiteral("--version"))) {
        std::puts("velmor 5");
        return 0;
    }
    if (commandLine.HelpRequested()) {
        std::fputs(UsageText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    SetCmdLine(commandLine);
    VelmInit(commandLine);
    if (commandLine.ServerRegistration() != TCommandLine::ServerAction::None)
        return runServerRegistration(commandLine);

    if (!ConnectionConfigured()) {
        // A client that started the server waits for the bus name, not for a setup window.
        if (commandLine.Automation()) {
            const QString message = LxTr("Подключение к базе данных не настроено.");
            Log(message, elError);
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
            return ExitFailure;
        }
        return startConnectionSetup(argc, argv);
    }

    // Marks a running host for other programs (the updater waits for it); never tested here.
    NamedMutex mutex(QStringLiteral("Velmor5_mutex"));
    mutex.tryLock();

    LxApplication app(argc, argv);
    QApplication::setApplicationDisplayName(LxTr("Велмор"));
    LxHelp::InstallHelpKey();
    QApplication::setQuitOnLastWindowClosed(false);
    LxApplication::CloseOnTerminationSignals();
    TDM::SetErrorBox(&showError);
    TDM::SetLoginDialog(&loginDialog);

    const int exitCode = commandLine.Automation() ? runAutomation() : run(commandLine);

    TDM::SetLoginDialog({});
    TDM::SetErrorBox({});
    mutex.unlock();
    if (const int signalNumber = LxApplication::TerminationSignal())
        return ExitBySignal + signalNumber;
    return exitCode;
}
