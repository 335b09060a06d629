/*
 * Starts a benchmark process that drives the application without a user, and provides the timing
 * and printing helpers the benchmarks share. The constructor fixes the Qt platform and creates the
 * QApplication. Start must be called next: it reads the command line, writes a registry of its own
 * into a temporary folder, creates the application with hooks that answer every prompt
 * automatically, logs in, and checks that the register opened. Best gives the smallest time of
 * repeated calls, and PrintRow prints a time with an optional ratio.
 */
#include "benchhost.h"

#include <fmstudentlist.h>
#include <lxlib/lxerror.h>
#include <lxlib/registry.h>
#include <velmapplication.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

double Best(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    // With runs of 0 no call is made and 1e18 is returned.
    double result = 1e18;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        // Only the work is timed; prepare runs before the timer starts.
        result = std::min(result, timer.nsecsElapsed() / 1e6);
    }
    return result;
}

void PrintRow(const char *what, double ms, double baseline)
{
    // The ratio is printed only for a positive baseline; for example, 13 ms against 10 ms prints
    // 1.30x.
    if (baseline > 0)
        std::printf("%-56s %9.2f ms %8.2fx\n", what, ms, ms / baseline);
    else
        std::printf("%-56s %9.2f ms\n", what, ms);
}

TBenchHost::TBenchHost(int &argc, char **argv, const char *program, int defaultRuns)
    : m_program(program)
    , m_argc(argc)
    , m_argv(argv)
    , m_runs(defaultRuns)
{
    // An explicitly set platform is kept; only an unset one becomes offscreen, so no window system
    // is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    m_app = std::make_unique<QApplication>(argc, argv);
}

TBenchHost::~TBenchHost()
{
    m_application.reset();
}

int TBenchHost::Start()
{
    const auto report = [this](const QString &message) {
        std::fprintf(stderr, "%s: %s\n", m_program, qPrintable(message));
    };
    if (m_argc < 2) {
        std::fprintf(stderr, "usage: %s <database> [runs]\n", m_program);
        return 2;
    }
    m_database = QFileInfo(QString::fromLocal8Bit(m_argv[1])).absoluteFilePath();
    if (m_argc > 2)
        m_runs = std::max(1, atoi(m_argv[2]));

    // The registry path is set before any Registry is used, so the key written below lands in the
    // temporary folder rather than a shared one.
    qputenv("VELMOR_REGISTRY", QDir(m_dir.path()).filePath("registry.ini").toUtf8());
    SetVelmKey(QString());
    Registry registry;
    registry.CreateKey(rgVelmKey());
    registry.SetValue(rgVelmKey(), "ServerName", "$Personal");
    registry.SetValue(rgVelmKey(), "DBName", m_database);
    registry.SetValue(rgVelmKey(), "OptionsPath", VELMOR_OPTIONS_DIR);
    registry.SetValue(rgVelmKey(), "BinPath", m_dir.path());

    m_application = std::make_unique<TVelmApplication>();
    TDM::SetErrorBox(report);
    // The login dialog always declines and the hooks answer without waiting: questions get yes and
    // errors are printed. A run therefore never blocks on a dialog.
    TDM::SetLoginDialog([](QString &, QString &) { return false; });
    TVelmApplication::SettingsHooks hooks;
    hooks.ctrlHeld = [] { return false; };
    hooks.ask = [](const QString &) { return true; };
    hooks.inform = [](const QString &) {};
    hooks.error = report;
    m_application->SetSettingsHooks(hooks);
    try {
        if (!m_application->Login("SYSDBA", "masterkey", false)) {
            report(QStringLiteral("cannot log in to ") + m_database);
            return 1;
        }
        m_application->Prepare();
    } catch (const LxError &error) {
        report(error.message());
        return 1;
    }
    TfmStudentList *main = m_application->MainWindow();
    // Login can succeed without a usable register; this check turns a missing main window or an
    // unopened students dataset into exit code 1.
    if (!main || !main->Students() || !main->Students()->isOpen()) {
        report(QStringLiteral("the register did not open"));
        return 1;
    }
    return 0;
}
