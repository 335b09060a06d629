#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantList>

// The session bus of the test program: bustestmain.cpp runs the program again inside
// dbus-run-session, so every program has a bus of its own.
namespace BusTest {

// Empty when the program runs on its own bus; otherwise why not (the tests skip with it).
QString Unavailable();

// A second connection to the session bus, as another program would have; calls through it
// keep the test's event loop running, so the host's objects in this process answer.
QDBusConnection Client();

// Calls a member of velmor's service through the client connection.
QDBusMessage Call(const QString &path,
                  const QString &interface,
                  const QString &member,
                  const QVariantList &arguments = {});

} // namespace BusTest
