#include "benchhost.h"

#include <fmstudentlist.h>
#include <lxlib/lxerror.h>
#include <lxlib/registry.h>
#include <velmapplication.h>
#include <velmdm/tdm.h>
#include <velmfb/dataset.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

double Best(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    double result = 1e18;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        result = std::min(result, timer.nsecsElapsed() / 1e6);
    }
    return result;
}

void UseInstallation(const QTemporaryDir &dir, const QString &database, const QString &optionsDir)
{
    qputenv("VELMOR_REGISTRY", QDir(dir.path()).filePath("registry.ini").toUtf8());
    SetVelmKey(QString());
    Registry registry;
    registry.CreateKey(rgVelmKey());
    registry.SetValue(rgVelmKey(), "ServerName", "$Personal");
    registry.SetValue(rgVelmKey(), "DBName", database);
    registry.SetValue(rgVelmKey(), "OptionsPath", optionsDir);
    registry.SetValue(rgVelmKey(), "BinPath", dir.path());
}

bool StartHost(TVelmApplication &application, const char *program)
{
    const auto report = [program](const QString &message) {
        std::fprintf(stderr, "%s: %s\n", program, qPrintable(message));
    };
    TDM::SetErrorBox(report);
    TDM::SetLoginDialog([](QString &, QString &) { return false; });
    TVelmApplication::SettingsHooks hooks;
    hooks.ctrlHeld = [] { return false; };
    hooks.ask = [](const QString &) { return true; };
    hooks.inform = [](const QString &) {};
    hooks.error = report;
    application.SetSettingsHooks(hooks);
    try {
        if (!application.Login("SYSDBA", "masterkey", false)) {
            report(QStringLiteral("cannot log in"));
            return false;
        }
        application.Prepare();
    } catch (const LxError &error) {
        report(error.message());
        return false;
    }
    TfmStudentList *main = application.MainWindow();
    if (!main || !main->Students() || !main->Students()->isOpen()) {
        report(QStringLiteral("the register did not open"));
        return false;
    }
    return true;
}
