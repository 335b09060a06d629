#pragma once

#include "velmpacket_global.h"

#include <QChar>
#include <QString>

// The kind of a column as an XML data packet writes it.
enum class TPacketFieldType {
    String,
    Integer, // small integer, integer: "i4"
    Boolean,
    Float,    // floating point: "r8" with the number's shortest exact text
    Bcd,      // NUMERIC, DECIMAL and BIGINT: "r8" with the exact digits, never through a double
    Currency, // "r8" SUBTYPE="Money"
    Date,
    Time,
    DateTime,
    AutoInc,
    BinaryBlob,
    TextBlob,
    Unsupported, // refused by the writer, naming the column
};

struct VELMPACKET_EXPORT TPacketField
{
    QString name;
    TPacketFieldType type = TPacketFieldType::Unsupported;
    int size = 0; // characters of a string
    bool required = false;
    bool readOnly = false;
    // What the source calls the column's type, for the refusal of an unsupported one.
    QString sourceType;

    // The text written right after fieldtype= ("\"string\" WIDTH=\"70\"", "\"i4\"", ...).
    // LxError naming the column for an unsupported type: a FIELD without it is a broken file.
    QString TypeText() const;
};

// The decimal separator of "r8" values: ',' when the interface language is Russian or
// Ukrainian (the registry's Language, Russian when it is not set), '.' otherwise; other
// installations write and read packets that way.
VELMPACKET_EXPORT QChar PacketDecimalSeparator();
