/*
 * Helpers shared by the bus tests. Unavailable reads VELMOR_TEST_BUS to tell whether the program
 * runs on a bus of its own. Call sends a method call to velmor's service over one shared client
 * connection.
 */
#include "bustest.h"

#include "velmorbus.h"

namespace BusTest {

QString Unavailable()
{
    if (qEnvironmentVariableIsSet("VELMOR_TEST_BUS"))
        return QString();
    return QStringLiteral("dbus-run-session (package dbus-daemon) is missing");
}

QDBusConnection Client()
{
    // The function-local static connects once, on the first call, and every later call reuses that
    // connection.
    static const QDBusConnection connection
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("client"));
    return connection;
}

QDBusMessage Call(const QString &path,
                  const QString &interface,
                  const QString &member,
                  const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
            QLatin1String(VelmorBus::Service), path, interface, member);
    message.setArguments(arguments);
    // Waits up to 60 seconds for the reply.
    return Client().call(message, QDBus::BlockWithGui, 60000);
}

} // namespace BusTest
