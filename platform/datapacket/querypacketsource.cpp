/*
 * Presents an executed Firebird select as a packet row source. The constructor maps each kept
 * column to a TPacketField and records its query column; Next advances the query's cursor, and
 * IsNull and Value read the current row through that mapping. NUMERIC and BIGINT columns skip the
 * query's own value conversion: their scaled integers are read straight from the output buffer and
 * turned into exact decimal text by exactValue.
 */
#include "querypacketsource.h"

#include <velmfb/database.h>
#include <velmfb/query.h>

#include <firebird/Interface.h>

#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// A string's size is its column length divided by the charset's bytes per character: a length of
// 160 at 4 bytes per character gives 40. SHORT and LONG with a scale are NUMERIC and become Bcd;
// INT64 is Bcd at any scale, so BIGINT also goes through exactValue.
TPacketField fieldOf(const fb::FieldInfo &f, int bytesPerChar)
{
    TPacketField field;
    field.name = f.name;
    field.required = !f.nullable;
    switch (f.type) {
    case SQL_TEXT:
    case SQL_VARYING:
        field.type = TPacketFieldType::String;
        field.size = int(f.length) / bytesPerChar;
        break;
    case SQL_SHORT:
    case SQL_LONG:
        field.type = f.scale == 0 ? TPacketFieldType::Integer : TPacketFieldType::Bcd;
        break;
    case SQL_INT64:
        field.type = TPacketFieldType::Bcd;
        break;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        field.type = TPacketFieldType::Float;
        break;
    case SQL_BOOLEAN:
        field.type = TPacketFieldType::Boolean;
        break;
    case SQL_TYPE_DATE:
        field.type = TPacketFieldType::Date;
        break;
    case SQL_TYPE_TIME:
        field.type = TPacketFieldType::Time;
        break;
    case SQL_TIMESTAMP:
        field.type = TPacketFieldType::DateTime;
        break;
    case SQL_BLOB:
        field.type = f.subType == 1 ? TPacketFieldType::TextBlob : TPacketFieldType::BinaryBlob;
        break;
    default:
        field.type = TPacketFieldType::Unsupported;
        // The numeric SQL type code goes into sourceType, so the refusal in TypeText can name it.
        field.sourceType = QStringLiteral("SQL %1").arg(f.type);
        break;
    }
    return field;
}

// The exact value of a scaled integer: the integer itself without a fraction, otherwise its
// digits with '.' before the fraction, trailing zeros of the fraction dropped as the display
// text of a number drops them.
QVariant exactValue(qint64 value, int scale)
{
    // Scale 0 has no fraction, so the integer goes back as a qint64 rather than text.
    if (scale >= 0)
        return value;
    const bool negative = value < 0;
    // The magnitude as unsigned: the smallest qint64 has no positive counterpart.
    const quint64 magnitude = negative ? quint64(0) - quint64(value) : quint64(value);
    char digits[24];
    // to_chars writes no terminator; count is the number of digits, at most 19 for a qint64's
    // magnitude, so 24 bytes are enough.
    const int count = int(std::to_chars(digits, digits + sizeof digits, magnitude).ptr - digits);
    const int fraction = -scale;
    // The integer part (at least "0"), then the fraction padded with zeros in front.
    QVarLengthArray<char, 64> buffer(count + fraction + 3);
    char *const text = buffer.data();
    char *p = text;
    if (negative)
        *p++ = '-';
    // Example: -5 at scale -2 gives digits "5", count 1, fraction 2 and whole -1, so "-" and "0",
    // then ".", one padding zero and "5" make "-0.05".
    const int whole = count - fraction;
    if (whole > 0) {
        std::memcpy(p, digits, size_t(whole));
        p += whole;
    } else {
        *p++ = '0';
    }
    char *const point = p;
    *p++ = '.';
    for (int i = whole; i < 0; ++i)
        *p++ = '0';
    const int from = std::max(whole, 0);
    std::memcpy(p, digits + from, size_t(count - from));
    p += count - from;
    // Trailing zeros go, then the point if nothing follows it: 123400 at scale -4 is built as
    // "12.3400" and cut to "12.34"; -120000 becomes "-12.0000", then "-12".
    while (p > point + 1 && p[-1] == '0')
        --p;
    if (p == point + 1)
        p = point;
    if (negative && p == text + 2 && text[1] == '0')
        return QStringLiteral("0");
    return QString::fromLatin1(text, p - text);
}

} // namespace

TQueryPacketSource::TQueryPacketSource(fb::Query &query, const QStringList &excluded)
    : m_query(query)
{
    // Excluded columns are skipped here, so field numbers count only kept columns and m_columns
    // maps each back to its query column.
    const int bytesPerChar = query.database().charset().maxBytesPerChar();
    for (int i = 0; i < query.fieldCount(); ++i) {
        const fb::FieldInfo &f = query.field(i);
        if (excluded.contains(f.name, Qt::CaseInsensitive))
            continue;
        m_fields.append(fieldOf(f, bytesPerChar));
        m_columns.push_back(i);
    }
}

bool TQueryPacketSource::Next()
{
    return m_query.next();
}

bool TQueryPacketSource::IsNull(int field) const
{
    return m_query.isNull(m_columns[size_t(field)]);
}

QVariant TQueryPacketSource::Value(int field) const
{
    const int column = m_columns[size_t(field)];
    // The scaled integer is read at the field's offset in the row buffer with the width its SQL
    // type stores: 2 bytes for SHORT, 4 for LONG, otherwise 8.
    if (m_fields.at(field).type == TPacketFieldType::Bcd) {
        const fb::FieldInfo &f = m_query.field(column);
        const unsigned char *p = m_query.output().buffer() + f.offset;
        qint64 raw = 0;
        switch (f.type) {
        case SQL_SHORT:
            raw = *reinterpret_cast<const qint16 *>(p);
            break;
        case SQL_LONG:
            raw = *reinterpret_cast<const qint32 *>(p);
            break;
        default:
            raw = *reinterpret_cast<const qint64 *>(p);
            break;
        }
        return exactValue(raw, f.scale);
    }
    return m_query.value(column);
}
