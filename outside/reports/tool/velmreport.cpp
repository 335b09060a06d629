// velmreport: renders a report without a window.
//
//   velmreport --database DB --user U --password P --report PATH [--input NAME=VALUE]...
//              (--pdf|--xlsx|--csv|--png) OUT
//
// --png writes each page as OUT-N.png at 150 dpi, to look at the pages without a PDF viewer.
// DB is a database file (opened without a server) or server:path. On an error the message goes
// to stderr and the exit code is 1 (2 for a wrong command line); no output file is left.

#include <lxlib/lxerror.h>
#include <velmfb/database.h>
#include <velmreports/xrpengine.h>

#include <QGuiApplication>
#include <QStringList>

#include <cstdio>

namespace {

const char kUsage[] = "usage: velmreport --database DB --user U --password P --report PATH "
                      "[--input NAME=VALUE]... (--pdf|--xlsx|--csv|--png) OUT\n";

int usage(const QString &message)
{
    std::fprintf(stderr, "velmreport: %s\n%s", message.toLocal8Bit().constData(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts need a GUI application; no window is ever shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList args = application.arguments().mid(1);
    fb::ConnectParams connection;
    QString report;
    QString format;
    QString output;
    TXrpGiven inputs;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!hasValue)
            return usage(QStringLiteral("%1 needs a value").arg(arg));
        const QString value = args[++i];
        if (arg == QLatin1String("--database")) {
            connection.databaseName = value;
        } else if (arg == QLatin1String("--user")) {
            connection.userName = value;
        } else if (arg == QLatin1String("--password")) {
            connection.password = value;
        } else if (arg == QLatin1String("--report")) {
            report = value;
        } else if (arg == QLatin1String("--input")) {
            const qsizetype equals = value.indexOf(u'=');
            if (equals <= 0)
                return usage(QStringLiteral("--input wants NAME=VALUE, not \"%1\"").arg(value));
            inputs.append({value.left(equals), value.mid(equals + 1)});
        } else if (arg == QLatin1String("--pdf") || arg == QLatin1String("--xlsx")
                   || arg == QLatin1String("--csv") || arg == QLatin1String("--png")) {
            if (!format.isEmpty())
                return usage(QStringLiteral("give one of --pdf, --xlsx, --csv, --png"));
            format = arg.mid(2);
            output = value;
        } else {
            return usage(QStringLiteral("unknown argument %1").arg(arg));
        }
    }
    if (connection.databaseName.isEmpty() || report.isEmpty() || format.isEmpty())
        return usage(QStringLiteral("--database, --report and an output are required"));
    try {
        fb::Database database;
        database.connect(connection);
        const std::unique_ptr<TXrpDocument> document = TXrpEngine::Run(report, inputs, database);
        if (format == QLatin1String("pdf")) {
            document->WritePdf(output);
        } else if (format == QLatin1String("png")) {
            for (int page = 0; page < document->PageCount(); ++page) {
                const QString name = QStringLiteral("%1-%2.png").arg(output).arg(page + 1);
                if (!document->PageImage(page, 150 / TXrpDocument::Dpi).save(name))
                    throw LxError(QStringLiteral("cannot write %1").arg(name));
            }
        } else if (format != QLatin1String("png"))
            document->Export(format == QLatin1String("csv") ? TExportFormat::Csv
                                                            : TExportFormat::Xlsx,
                             output);
        database.disconnect();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "velmreport: %s\n", ErrorMessage(error).toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
