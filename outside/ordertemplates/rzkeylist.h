#pragma once

#include "ordertemplates_global.h"

#include <QList>
#include <QString>

// A list of student keys as a section keeps it ("StudentsID": keys separated by commas) and the
// SQL it may be pasted into. Only integer keys pass, so the list can never carry SQL, and a
// condition is split into IN lists the engine accepts (it refuses more than 1500 values).
class VELMORDERTEMPLATES_EXPORT TRzKeyList
{
public:
    static constexpr int ChunkSize = 1000;

    // The keys of the text in order, duplicates dropped; blanks around a key and empty items
    // are allowed. Anything else raises LxError naming the value.
    static QList<qint64> Parse(const QString &text);
    static QString Join(const QList<qint64> &keys);
    // "(COLUMN in (k1,...) or COLUMN in (...))", or a condition that is never true for no keys.
    static QString Condition(const QString &column, const QList<qint64> &keys);
    // The keys in pieces of at most ChunkSize, each joined by commas.
    static QStringList Chunks(const QList<qint64> &keys);
};
