/*
 * Picks the message of a database user exception out of the engine text. With the lines "exception
 * 7", "-E_NO", "-Closed", the third line without its dash gives "Closed"; any other shape yields
 * empty.
 */
#include "dbrefusal.h"

#include <velmfb/error.h>

#include <QStringList>

QString DatabaseRefusal(const std::exception &error)
{
    constexpr qint64 UserException = 335544517; // isc_except
    const auto *database = dynamic_cast<const fb::Error *>(&error);
    if (!database || !database->hasGdsCode(UserException))
        return {};
    const QStringList lines = database->engineText().split(QLatin1Char('\n'));
    if (lines.size() < 3 || !lines.at(0).startsWith(QLatin1String("exception"))
        || !lines.at(2).startsWith(QLatin1Char('-')))
        return {};
    return lines.at(2).mid(1).trimmed();
}
