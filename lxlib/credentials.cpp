/*
 * Joins a user name and a password with a line feed, splits that text back, and reads it once from
 * the environment, removing the variable as it does.
 */
#include "credentials.h"

QString CredentialsText(const QString &user, const QString &password)
{
    return user + QLatin1Char('\n') + password;
}

bool ParseCredentialsText(const QString &text, QString &user, QString &password)
{
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
    // -1 means there is no line feed and 0 means an empty user name. Only the first line feed
    // splits, so "a\nb\nc" gives the user a and the password "b\nc".
    if (lineFeed <= 0)
        return false;
    user = text.left(lineFeed);
    password = text.mid(lineFeed + 1);
    return true;
}

bool TakeInheritedCredentials(QString &user, QString &password)
{
    if (!qEnvironmentVariableIsSet(CredentialsVariable))
        return false;
    const QString text = qEnvironmentVariable(CredentialsVariable);
    qunsetenv(CredentialsVariable);
    return ParseCredentialsText(text, user, password);
}
