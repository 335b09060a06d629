#pragma once

#include <QString>

namespace fb {

// The Firebird server on loopback for client-server tests, started by
// scripts/start-firebird-server. Tests connect to "localhost:<file>": the package's
// firebird.conf binds the server to localhost, which /etc/hosts may resolve to 127.0.0.1 or
// to ::1, and the client tries every address of localhost as this helper does.
// The SYSDBA password comes from VELMOR_FB_PASSWORD or from /etc/firebird/3.0/SYSDBA.password,
// which only root can read.
//
// scripts/test sets VELMOR_FB_SERVER=required when it has started the server: a server test
// that would then be skipped aborts its program instead, so such a run cannot pass without
// the server tests.
class TestServer
{
public:
    static constexpr quint16 Port = 3050;

    // The host part of a test's database name, e.g. host() + ":" + path.
    static QString host();
    static QString sysdbaPassword();
    // The address of localhost that accepted a connection on the port (e.g. "::1"), empty
    // when none did.
    static QString answeringAddress();
    static bool reachable();
    // Empty when a server test can run, otherwise why it must be skipped. When the server is
    // required (see above) there is no reason to return: the program stops with it.
    static QString unavailableReason();
    // Lets the server process (another user) create its database file in a test's folder.
    static void shareFolder(const QString &path);
};

} // namespace fb
