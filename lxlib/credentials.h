#pragma once

#include "lxlib_global.h"

#include <QString>

// The programs of the system hand a user's credentials to a program they start (the host to
// the updater, the updater back to the host) in this environment variable, never among the
// arguments, which every user of the machine can read (ps, /proc/<pid>/cmdline). The
// environment of a process can be read by its owner only.
inline constexpr char CredentialsVariable[] = "VELMOR_CREDENTIALS";
// The variable's value: the user name, a line feed and the password (a user name has no line
// feed; the password may).
LXLIB_EXPORT QString CredentialsText(const QString &user, const QString &password);
// False when the text has no line feed or no user name.
LXLIB_EXPORT bool ParseCredentialsText(const QString &text, QString &user, QString &password);
// Reads the variable and removes it from the environment, so that no program started later
// inherits it; false when it is missing or malformed.
LXLIB_EXPORT bool TakeInheritedCredentials(QString &user, QString &password);
