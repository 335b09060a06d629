// velmtemplate: renders an order template without its dialog.
//   velmtemplate [-U user] [-P password] DATABASE TEMPLATE [NAME=VALUE ...] -o OUT.rtf
// prints the section's parameters as NAME=VALUE lines; errors go to stderr with exit code 1.

#include <velmordertemplates/corozivoza.h>
#include <velmordertemplates/rzplainutils.h>
#include <velmordertemplates/rzscript.h>

#include <lxlib/lxerror.h>
#include <velmfb/database.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/lxparamsobject.h>

#include <QApplication>
#include <QTextStream>

#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: velmtemplate [-U user] [-P password] DATABASE TEMPLATE [NAME=VALUE ...] "
               "-o OUT.rtf\n",
               stderr);
    // Exit code 2 marks a misused command line, apart from the 1 that main returns when rendering
    // fails.
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets QApplication start with no display; a platform already set in
    // the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString user = QStringLiteral("SYSDBA"), password = QStringLiteral("masterkey"), out;
    QStringList positional, assignments;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option given as the last argument, with no value after it, falls through to the final
        // branch and ends in usage().
        if ((a == QLatin1String("-U") || a == QLatin1String("-P") || a == QLatin1String("-o"))
            && i + 1 < args.size()) {
            const QString value = args[++i];
            (a == QLatin1String("-U") ? user : a == QLatin1String("-P") ? password : out) = value;
        } else if (positional.size() >= 2 && a.contains(QLatin1Char('='))) {
            assignments << a;
        } else if (!a.startsWith(QLatin1Char('-'))) {
            positional << a;
        } else {
            return usage();
        }
    }
    if (positional.size() != 2 || out.isEmpty())
        return usage();

    QTextStream err(stderr);
    QTextStream outStream(stdout);
    try {
        fb::Database db;
        fb::ConnectParams params;
        params.databaseName = positional[0];
        params.userName = user;
        params.password = password;
        db.connect(params);

        LxParamsObject orderParams;
        CoRoZivoza engine;
        // The engine uses the connection opened above. db is declared before engine, so it
        // outlives the engine.
        engine.Database().Handle = &db;
        engine.Database().Params.insert(QStringLiteral("SQLDialect"), params.dialect);
        engine.SetVariable(QStringLiteral("OrderParams"),
                           QVariant::fromValue<QObject *>(&orderParams));
        engine.SetVariable(QStringLiteral("CurDate"), QDate::currentDate());
        TRzPlainUtils utils;
        engine.SetVariable(QStringLiteral("Utils"), QVariant::fromValue<QObject *>(&utils));
        // The template is loaded before the assignments are applied, so that HasParam can tell its
        // own parameters from order-level ones.
        engine.LoadFromFile(positional[1]);
        for (const QString &a : std::as_const(assignments)) {
            const qsizetype at = a.indexOf(QLatin1Char('='));
            const QString name = a.left(at);
            // A name the template does not ask is an order-level parameter, as the window
            // hands them over.
            if (!engine.HasParam(name))
                orderParams.params().SetValue(name, a.mid(at + 1));
            // Every assignment also goes into the engine's parameters, including a name the
            // template does not ask for.
            engine.Params().SetValue(name, a.mid(at + 1));
        }
        engine.OutputFileName = out;
        engine.Run(false);
        for (const QString &name : engine.ExcludedStudents())
            err << "left out: " << name << Qt::endl;
        for (int i = 0; i < engine.Params().Count(); ++i)
            outStream << engine.Params().Name(i) << '='
                      << TRzScript::Text(engine.Params().ValueAt(i)) << Qt::endl;
        db.disconnect();
    } catch (const std::exception &error) {
        err << ErrorMessage(error) << Qt::endl;
        return 1;
    }
    return 0;
}
