#pragma once

#include "ugitem.h"

#include <QString>

// The program users page without its widgets: the list and the commands that change users
// outside the user dialog. Each command runs in its own transaction, with its journal row,
// and checks its right where it runs.
class TProgramUsers
{
public:
    // Every user, ordered by name.
    static TUgList Users();

    // Whether the logged-in user may open the properties, add, delete or make server users.
    static bool CanEdit();
    static bool CanAdd();
    static bool CanDelete(const TUgItem &user);
    static bool CanMakeServerUser(const TUgItem &user);

    // Deletes the user's row and, when asked (never in personal mode), his server account,
    // then commits; either failure rolls back and raises.
    static void DeleteUser(const TUgItem &user, bool deleteAccount);
    // Adds the server account of an existing user with the password typed twice.
    static void MakeServerUser(const TUgItem &user, const QString &password, const QString &repeat);
};
