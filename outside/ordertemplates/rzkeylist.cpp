/*
 * Turns a section's comma-separated student keys into a list and back, and builds an SQL condition
 * split into IN lists of at most ChunkSize keys.
 */
#include "rzkeylist.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QSet>
#include <QStringList>

QList<qint64> TRzKeyList::Parse(const QString &text)
{
    QList<qint64> keys;
    QSet<qint64> seen;
    const QStringList items = text.split(QLatin1Char(','));
    for (const QString &item : items) {
        const QString trimmed = item.trimmed();
        if (trimmed.isEmpty())
            continue;
        bool ok = false;
        const qint64 key = trimmed.toLongLong(&ok);
        // An item that is not an integer raises an error quoting at most its first 100 characters.
        // A repeated key keeps only its first place, so " 3, 1,,3" gives 3, 1.
        if (!ok)
            throw LxError(LxTr("Неверный ключ студента \"%1\": ожидается целое число")
                                  .arg(trimmed.left(100)));
        if (!seen.contains(key)) {
            seen.insert(key);
            keys << key;
        }
    }
    return keys;
}

QString TRzKeyList::Join(const QList<qint64> &keys)
{
    QStringList parts;
    parts.reserve(keys.size());
    for (qint64 key : keys)
        parts << QString::number(key);
    return parts.join(QLatin1Char(','));
}

QStringList TRzKeyList::Chunks(const QList<qint64> &keys)
{
    QStringList chunks;
    for (qsizetype from = 0; from < keys.size(); from += ChunkSize)
        chunks << Join(keys.mid(from, ChunkSize));
    return chunks;
}

QString TRzKeyList::Condition(const QString &column, const QList<qint64> &keys)
{
    // 2500 keys give three IN lists, of 1000, 1000 and 500 keys, joined by or.
    if (keys.isEmpty())
        return QStringLiteral("(1 = 0)");
    QStringList parts;
    for (const QString &chunk : Chunks(keys))
        parts << QStringLiteral("%1 in (%2)").arg(column, chunk);
    return QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}
