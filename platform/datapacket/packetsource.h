#pragma once

#include "packetfield.h"
#include "velmpacket_global.h"

#include <QList>
#include <QVariant>

// The rows DS2XML writes, walked once from the first: a query's cursor, a table in memory.
class VELMPACKET_EXPORT TPacketSource
{
public:
    virtual ~TPacketSource();

    virtual QList<TPacketField> Fields() const = 0;
    // Moves to the next row (the first on the first call); false after the last.
    virtual bool Next() = 0;
    virtual bool IsNull(int field) const = 0;
    // The value of a field of the current row: QString for strings, for Bcd qint64 or the
    // exact digits as QString with '.', QByteArray for blobs (a text blob's content in windows-1251
    // or as QString), numbers, QDate, QTime, QDateTime, bool.
    virtual QVariant Value(int field) const = 0;
};
