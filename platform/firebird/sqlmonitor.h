#pragma once

#include "fb_global.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace fb {

// Writes every prepared and executed statement, with its parameter values, to the log at
// the info level. Costs nothing unless the log's DebugLevel admits info lines.
//
// Secrets (the passwords of the connections and their Base64 forms) never reach the log: every
// logged statement and value, and the statement that an Error names, shows "***" in their place.
class VELMFB_EXPORT SqlMonitor
{
public:
    // Adds a text to hide for the rest of the process; empty texts are ignored.
    static void addSecret(const QString &secret);
    // The password, the Base64 of its UTF-8 bytes and the Base64 of its bytes in the
    // connection's character set (a local database compares the password in that form).
    static void addPassword(const QString &password, const QByteArray &encoded);
    // The text with every secret replaced by "***".
    static QString hideSecrets(const QString &text);

    static bool enabled();
    static void prepared(const QString &sql);
    static void
    executed(const QString &sql, const QStringList &names, const std::vector<QVariant> &values);
    // The text a value has in the log ("null", quoted strings, "<blob N bytes>").
    static QString format(const QVariant &value);
};

} // namespace fb
