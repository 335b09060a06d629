// velmorders: the orders of a database from the command line.
//   velmorders confirm [-U user] [-P password] DATABASE NCORDERID NUMBER DATE
// confirms an unconfirmed order as the confirmation window does (the user needs the right
// actNCOrdersConfirmOrder; the scripts come from the installation's OrdersPath), prints the
// log and commits with the journal row; on any error it exits with 1 having written nothing.

#include "orderconfirmation.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxutils.h>
#include <lxlib/registry.h>
#include <velmdm/tdm.h>
#include <velmlib/velmutils.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: velmorders confirm [-U user] [-P password] DATABASE NCORDERID NUMBER DATE\n",
               stderr);
    return 2;
}

// A registry of this run: the installation's, naming the database to work on.
void useDatabase(const QTemporaryDir &dir, const QString &database)
{
    const QString own = dir.filePath(QStringLiteral("registry.ini"));
    const QString installed = Registry::FileName(RegRoot::MachineFile);
    if (QFileInfo::exists(installed) && !QFile::copy(installed, own))
        throw LxError(QStringLiteral("Cannot copy %1").arg(installed));
    QFile::setPermissions(own, QFile::ReadOwner | QFile::WriteOwner);
    qputenv("VELMOR_REGISTRY", QFile::encodeName(own));
    Registry registry;
    registry.CreateKey(rgVelmKey());
    // "host:/path" reaches a server; a path alone is a local database file.
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    if (colon > 1) {
        registry.SetValue(rgVelmKey(), QStringLiteral("ServerName"), database.left(colon));
        registry.SetValue(rgVelmKey(), QStringLiteral("DBName"), database.mid(colon + 1));
    } else {
        registry.SetValue(rgVelmKey(), QStringLiteral("ServerName"), QStringLiteral("$Personal"));
        registry.SetValue(
                rgVelmKey(), QStringLiteral("DBName"), QFileInfo(database).absoluteFilePath());
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.takeFirst() != QLatin1String("confirm"))
        return usage();
    QString user = QStringLiteral("SYSDBA"), password = QStringLiteral("masterkey");
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if ((a == QLatin1String("-U") || a == QLatin1String("-P")) && i + 1 < args.size())
            (a == QLatin1String("-U") ? user : password) = args[++i];
        else if (!a.startsWith(QLatin1Char('-')) || positional.size() >= 2)
            positional << a;
        else
            return usage();
    }
    bool ok = false;
    const int ncOrderId = positional.value(1).toInt(&ok);
    if (positional.size() != 4 || !ok)
        return usage();

    QTextStream out(stdout);
    QTextStream err(stderr);
    int result = 1;
    try {
        const QString ordersDir = GetFullFileName(QStringLiteral("OrdersPath"), QString());
        QTemporaryDir dir;
        useDatabase(dir, positional[0]);
        TDM::SetErrorBox([&err](const QString &message) { err << message << Qt::endl; });
        CreateDM();
        DM->SetTempDir(dir.path() + QLatin1Char('/'));
        if (DM->Login(user, password, false)) {
            TOrderConfirmation confirmation(nullptr);
            confirmation.OrdersPath = ordersDir;
            confirmation.Output = [&out, &err](const QString &text, int, int color) {
                QString line = text;
                line.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                (color == OrderLogRed ? err : out) << line;
                (color == OrderLogRed ? err : out).flush();
            };
            if (confirmation.Confirm(ncOrderId, positional[2], positional[3])) {
                confirmation.Apply();
                result = 0;
            }
            out << Qt::endl;
        }
    } catch (const std::exception &error) {
        err << ErrorMessage(error) << Qt::endl;
        result = 1;
    }
    DestroyDM();
    return result;
}
