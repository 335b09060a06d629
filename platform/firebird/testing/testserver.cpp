/*
 * Finds and describes the loopback Firebird server for tests. unavailableReason combines two
 * checks. reachable tries each resolved address of host() on Port with a one-second connect
 * timeout. sysdbaPassword prefers the environment variable over the password file. When there is a
 * reason and VELMOR_FB_SERVER is "required", the program stops through qFatal instead of
 * returning. shareFolder widens a test folder's permissions so the server process can work in it.
 */
#include "testserver.h"

#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpSocket>

namespace fb {

QString TestServer::host()
{
    return QStringLiteral("localhost");
}

QString TestServer::sysdbaPassword()
{
    const QString env = qEnvironmentVariable("VELMOR_FB_PASSWORD");
    if (!env.isEmpty())
        return env;
    QFile file(QStringLiteral("/etc/firebird/3.0/SYSDBA.password"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Matches a line such as ISC_PASSWORD="abc" or ISC_PASSWORD=abc, with the quotes optional.
    // MultilineOption lets ^ match at the start of any line. A file without such a line gives an
    // empty password, which unavailableReason reports.
    const QRegularExpression re(QStringLiteral("^ISC_PASSWORD=\"?([^\"\\n]*)\"?"),
                                QRegularExpression::MultilineOption);
    return re.match(QString::fromUtf8(file.readAll())).captured(1);
}

QString TestServer::answeringAddress()
{
    const QHostInfo info = QHostInfo::fromName(host());
    for (const QHostAddress &address : info.addresses()) {
        QTcpSocket socket;
        socket.connectToHost(address, Port);
        // Each address waits up to 1000 ms, so with two resolved addresses and no server the check
        // takes up to about two seconds.
        if (socket.waitForConnected(1000))
            return address.toString();
    }
    return {};
}

bool TestServer::reachable()
{
    return !answeringAddress().isEmpty();
}

QString TestServer::unavailableReason()
{
    QString reason;
    if (!reachable()) {
        QStringList addresses;
        // The name is resolved again only to list the tried addresses in the message.
        for (const QHostAddress &address : QHostInfo::fromName(host()).addresses())
            addresses << address.toString();
        reason = QStringLiteral("no Firebird server on %1:%2 (%3): scripts/start-firebird-server")
                         .arg(host())
                         .arg(Port)
                         .arg(addresses.join(QLatin1Char(' ')));
    } else if (sysdbaPassword().isEmpty()) {
        reason = QStringLiteral("SYSDBA password unknown: set VELMOR_FB_PASSWORD");
    }
    if (!reason.isEmpty() && qEnvironmentVariable("VELMOR_FB_SERVER") == QLatin1String("required"))
        qFatal("the Firebird server is required (VELMOR_FB_SERVER=required): %s",
               qPrintable(reason));
    return reason;
}

void TestServer::shareFolder(const QString &path)
{
    QFile::setPermissions(path,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                  | QFileDevice::ReadOther | QFileDevice::WriteOther
                                  | QFileDevice::ExeOther);
}

} // namespace fb
