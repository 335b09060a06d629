/*
 * Collects the text of each value whose row is flagged true and joins them in row order; values
 * with no matching flag are skipped, and surplus flags are ignored.
 */
#include "checkedvalues.h"

#include <QStringList>

QString JoinCheckedValues(const QList<QVariant> &values,
                          const QList<bool> &checked,
                          const QString &delimiter)
{
    QStringList parts;
    for (qsizetype row = 0; row < values.size(); ++row)
        if (row < checked.size() && checked[row])
            parts << values[row].toString();
    return parts.join(delimiter);
}
