#pragma once

#include <QByteArray>

namespace fb {
class Transaction;
}

// The users of the demo: the dean's offices of the two largest faculties, group "Деканаты", each
// owning his faculty's students and set to his faculty, and a methodologist, group "Методисты",
// without administration. Passwords "demo" (a local file keeps them; on a server the accounts
// are the server's business) and both roles.
class DemoUsers
{
public:
    // settings: the window settings the users start with.
    static void add(fb::Transaction &transaction, const QByteArray &settings);
};
