/*
 * Converts column values between QVariant and the engine's message buffers. reset reads a
 * message's metadata into one FieldInfo per column (type, offsets of value and null flag, length,
 * scale, character set, names) and sizes an 8-byte-aligned buffer; read and write then work on any
 * buffer of that layout. Text goes through the database's Charset unless the column uses the
 * octets character set, and exact numerics are scaled by powers of ten. Dates and times in the
 * engine's range convert by arithmetic. Blob columns hold an id whose content is read or written
 * through the attachment and transaction given.
 */
#include "message.h"
#include "status.h"

#include "charset.h"
#include "database.h"
#include "error.h"

#include <lxlib/lxnls.h>

#include <firebird/Interface.h>
#include <ibase.h>

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <cstring>

using namespace Firebird;

namespace fb {

namespace {

// Character set number of OCTETS columns, whose bytes are returned as QByteArray without decoding.
constexpr unsigned charsetOctets = 1;

// 10^0 to 10^18, indexed by the negated scale of an exact numeric column.
const qint64 powersOf10[] = {1,
                             10,
                             100,
                             1000,
                             10000,
                             100000,
                             1000000,
                             10000000,
                             100000000,
                             1000000000,
                             10000000000LL,
                             100000000000LL,
                             1000000000000LL,
                             10000000000000LL,
                             100000000000000LL,
                             1000000000000000LL,
                             10000000000000000LL,
                             100000000000000000LL,
                             1000000000000000000LL};

QVariant scaled(qint64 value, int scale)
{
    // With scale 0 the variant holds a qint64; otherwise a double, e.g. 12345 at scale -2 gives
    // 123.45.
    if (scale == 0)
        return value;
    return double(value) / double(powersOf10[-scale]);
}

// The number a value holds, read directly for the usual types (QVariant's own conversions go
// through the generic converter for every call).
template<typename T>
const T &held(const QVariant &value)
{
    // Only valid when the caller has checked that the variant's type id is T.
    return *static_cast<const T *>(value.constData());
}

double realOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
        return held<double>(value);
    case QMetaType::Int:
        return held<int>(value);
    case QMetaType::LongLong:
        return double(held<qlonglong>(value));
    default:
        // Any other type goes through QVariant's conversion, which gives 0 for values that do not
        // convert.
        return value.toDouble();
    }
}

qint64 unscaled(const QVariant &value, int scale)
{
    if (scale == 0) {
        switch (value.typeId()) {
        case QMetaType::Int:
            return held<int>(value);
        case QMetaType::LongLong:
            return held<qlonglong>(value);
        case QMetaType::Short:
            return held<short>(value);
        case QMetaType::Double:
            // Doubles are rounded to the nearest integer, not truncated: 2.6 becomes 3.
            return qint64(std::llround(held<double>(value)));
        default:
            return value.toLongLong();
        }
    }
    // The value is multiplied up and rounded, so 123.45 at scale -2 gives 12345.
    return qint64(std::llround(realOf(value) * double(powersOf10[-scale])));
}

// ISC_DATE counts days from 17 November 1858, Julian day 2400001; ISC_TIME counts
// ten-thousandths of a second from midnight. Both calendars are the proleptic Gregorian one,
// so dates convert by arithmetic alone, with no look-up in the time-zone database per row.
constexpr qint64 iscDateBase = 2400001;
constexpr qint64 iscDateMin = 1721426 - iscDateBase; // 0001-01-01
constexpr qint64 iscDateMax = 5373484 - iscDateBase; // 9999-12-31
constexpr int iscTimeFractionsPerMs = 10;

QDate decodeDate(ISC_DATE date)
{
    // Inside this range QDate converts by Julian day; outside it the engine's utility decodes the
    // date.
    if (date >= iscDateMin && date <= iscDateMax)
        return QDate::fromJulianDay(date + iscDateBase);
    unsigned y, m, d;
    Database::util()->decodeDate(date, &y, &m, &d);
    return QDate(int(y), int(m), int(d));
}

QTime decodeTime(ISC_TIME time)
{
    // Ten engine units make one millisecond, so the tenth-of-a-millisecond digit is dropped: 12345
    // units give 1234 ms.
    return QTime::fromMSecsSinceStartOfDay(int(time / iscTimeFractionsPerMs));
}

ISC_DATE encodeDate(const QDate &date)
{
    const qint64 day = date.toJulianDay() - iscDateBase;
    if (date.isValid() && day >= iscDateMin && day <= iscDateMax)
        return ISC_DATE(day);
    // Out of the engine's range: the engine's own arithmetic, as it always was.
    return Database::util()->encodeDate(
            unsigned(date.year()), unsigned(date.month()), unsigned(date.day()));
}

ISC_TIME encodeTime(const QTime &time)
{
    // A valid time is counted in milliseconds and multiplied by ten, so 00:00:01.5 becomes 15000
    // units.
    if (time.isValid())
        return ISC_TIME(time.msecsSinceStartOfDay()) * iscTimeFractionsPerMs;
    return Database::util()->encodeTime(unsigned(time.hour()),
                                        unsigned(time.minute()),
                                        unsigned(time.second()),
                                        unsigned(time.msec()) * 10);
}

QByteArray bytesOf(const QVariant &value, const Charset &charset)
{
    // Byte arrays pass unchanged whatever the column's character set; every other value is encoded
    // as text.
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return charset.encode(value.toString());
}

} // namespace

bool FieldInfo::isText() const
{
    return type == SQL_TEXT || type == SQL_VARYING;
}

bool FieldInfo::isBlob() const
{
    return type == SQL_BLOB;
}

bool FieldInfo::isTextBlob() const
{
    return type == SQL_BLOB && subType == 1;
}

Message::~Message()
{
    // The message holds one reference to the metadata, taken over in reset.
    if (m_metadata)
        m_metadata->release();
}

void Message::reset(IMessageMetadata *metadata, const Database &)
{
    // Metadata already held is released and everything derived from it is cleared, so a null
    // metadata leaves an empty message of length zero.
    if (m_metadata)
        m_metadata->release();
    m_metadata = metadata;
    m_fields.clear();
    m_length = 0;
    if (!metadata)
        return;
    Status status;
    const unsigned n = metadata->getCount(&status);
    m_fields.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        FieldInfo &f = m_fields[i];
        // The lowest bit of the type marks a nullable column; clearing it gives the plain type,
        // e.g. 449 becomes 448 (SQL_VARYING).
        f.type = metadata->getType(&status, i) & ~1u;
        f.subType = metadata->getSubType(&status, i);
        f.length = metadata->getLength(&status, i);
        f.scale = metadata->getScale(&status, i);
        f.charSet = metadata->getCharSet(&status, i);
        f.offset = metadata->getOffset(&status, i);
        f.nullOffset = metadata->getNullOffset(&status, i);
        f.nullable = metadata->isNullable(&status, i);
        f.name = QString::fromUtf8(metadata->getAlias(&status, i));
        f.field = QString::fromUtf8(metadata->getField(&status, i));
        f.relation = QString::fromUtf8(metadata->getRelation(&status, i));
    }
    m_length = metadata->getMessageLength(&status);
    // The buffer is made of 64-bit words so every column is aligned; the length is rounded up to
    // whole words plus one spare, so a 20-byte message gets four words, 32 bytes.
    m_buffer.assign((m_length + 7) / 8 + 1, 0);
}

QVariant Message::read(const unsigned char *buffer,
                       const FieldInfo &f,
                       const Charset &charset,
                       IAttachment *att,
                       ITransaction *tra)
{
    // A non-zero null flag gives an invalid QVariant, whatever the column type.
    if (isNull(buffer, f))
        return QVariant();
    const unsigned char *p = buffer + f.offset;
    switch (f.type) {
    case SQL_TEXT: {
        const char *text = reinterpret_cast<const char *>(p);
        if (f.charSet == charsetOctets)
            return QByteArray(text, f.length);
        // CHAR columns come padded with blanks; the padding is not part of the value.
        qsizetype size = f.length;
        // Only trailing blanks are trimmed; OCTETS columns returned above keep theirs.
        while (size > 0 && text[size - 1] == ' ')
            --size;
        return charset.decode(text, size);
    }
    case SQL_VARYING: {
        // A VARCHAR starts with a two-byte length followed by that many bytes.
        const unsigned short size = *reinterpret_cast<const unsigned short *>(p);
        const char *text = reinterpret_cast<const char *>(p + 2);
        if (f.charSet == charsetOctets)
            return QByteArray(text, size);
        return charset.decode(text, size);
    }
    case SQL_SHORT:
        // SMALLINT and BIGINT give a qint64 at scale 0, INTEGER an int; with a scale all three
        // give a double.
        return scaled(*reinterpret_cast<const qint16 *>(p), f.scale);
    case SQL_LONG: {
        const qint32 v = *reinterpret_cast<const qint32 *>(p);
        return f.scale == 0 ? QVariant(int(v)) : scaled(v, f.scale);
    }
    case SQL_INT64:
        return scaled(*reinterpret_cast<const qint64 *>(p), f.scale);
    case SQL_FLOAT:
        return double(*reinterpret_cast<const float *>(p));
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return *reinterpret_cast<const double *>(p);
    case SQL_TYPE_DATE:
        return decodeDate(*reinterpret_cast<const ISC_DATE *>(p));
    case SQL_TYPE_TIME:
        return decodeTime(*reinterpret_cast<const ISC_TIME *>(p));
    case SQL_TIMESTAMP: {
        const auto *ts = reinterpret_cast<const ISC_TIMESTAMP *>(p);
        return QDateTime(decodeDate(ts->timestamp_date), decodeTime(ts->timestamp_time));
    }
    case SQL_BOOLEAN:
        return *reinterpret_cast<const FB_BOOLEAN *>(p) != 0;
    case SQL_BLOB: {
        // Without both an attachment and a transaction the content cannot be read, and the value
        // is an invalid QVariant.
        if (!att || !tra)
            return QVariant();
        Status status;
        IBlob *blob = att->openBlob(&status,
                                    tra,
                                    const_cast<ISC_QUAD *>(reinterpret_cast<const ISC_QUAD *>(p)),
                                    0,
                                    nullptr);
        if (status.failed())
            throw Error::fromStatus(status.raw);
        QByteArray data;
        char chunk[32768];
        // Chunks of at most 32 KB are appended until getSegment returns anything other than a full
        // or partial segment, which ends the data or signals a failure.
        for (;;) {
            unsigned got = 0;
            const int result = blob->getSegment(&status, sizeof chunk, chunk, &got);
            if (result == IStatus::RESULT_OK || result == IStatus::RESULT_SEGMENT) {
                data.append(chunk, got);
                continue;
            }
            break;
        }
        const bool failed = status.failed();
        // The error is built from the status before the blob is released.
        if (failed) {
            Error error = Error::fromStatus(status.raw);
            blob->release();
            throw error;
        }
        // A successful close frees the blob object, so release follows only a failed close.
        blob->close(&status);
        if (status.failed())
            blob->release();
        // Text blobs (sub-type 1) are decoded unless they are in OCTETS; all other blobs come back
        // as bytes.
        if (f.subType == 1 && f.charSet != charsetOctets)
            return charset.decode(data);
        return data;
    }
    default:
        return QVariant();
    }
}

QByteArray Message::readBlob(Database &db, ITransaction *tra, const void *blobId)
{
    // A one-column layout for the id alone: the id at offset 0 and a zeroed null flag right after
    // it, so the value reads as present; sub-type 0 keeps the content as raw bytes.
    FieldInfo f;
    f.type = SQL_BLOB;
    f.offset = 0;
    f.nullOffset = sizeof(ISC_QUAD);
    unsigned char buffer[sizeof(ISC_QUAD) + sizeof(short)] = {};
    std::memcpy(buffer, blobId, sizeof(ISC_QUAD));
    return read(buffer, f, db.charset(), db.checkedAttachment(), tra).toByteArray();
}

void Message::writeBlob(Database &db, ITransaction *tra, void *blobId, const QByteArray &data)
{
    Status status;
    auto *id = reinterpret_cast<ISC_QUAD *>(blobId);
    // createBlob writes the new blob's id into blobId, so the column ends up pointing to the data
    // written here.
    IBlob *blob = db.checkedAttachment()->createBlob(&status, tra, id, 0, nullptr);
    if (status.failed())
        db.raise(status.raw);
    constexpr qsizetype segment = 32768;
    // Data goes out in segments of at most 32 KB, stopping at the first failure; empty data gives
    // a blob with no segments.
    for (qsizetype pos = 0; pos < data.size() && !status.failed(); pos += segment)
        blob->putSegment(
                &status, unsigned(std::min(segment, data.size() - pos)), data.constData() + pos);
    if (!status.failed())
        blob->close(&status);
    // A failed put or close releases the blob and throws the error built from the status first.
    if (status.failed()) {
        Error error = Error::fromStatus(status.raw);
        blob->release();
        throw error;
    }
}

void Message::writeText(unsigned char *buffer, const FieldInfo &f, const QByteArray &bytes)
{
    *reinterpret_cast<short *>(buffer + f.nullOffset) = 0;
    unsigned char *p = buffer + f.offset;
    // Longer values are given a wider column before they get here (see Query), so the engine
    // reports the truncation itself.
    const size_t size = std::min<size_t>(size_t(bytes.size()), f.length);
    if (f.type == SQL_TEXT) {
        std::memcpy(p, bytes.constData(), size);
        // CHAR values are padded with blanks to the full length: "ab" in a CHAR(5) becomes "ab
        // ".
        std::memset(p + size, ' ', f.length - size);
    } else {
        *reinterpret_cast<unsigned short *>(p) = static_cast<unsigned short>(size);
        std::memcpy(p + 2, bytes.constData(), size);
    }
}

void Message::write(unsigned char *buffer,
                    const FieldInfo &f,
                    const QVariant &value,
                    const Charset &charset,
                    Database &db,
                    ITransaction *tra)
{
    auto *nullFlag = reinterpret_cast<short *>(buffer + f.nullOffset);
    // A null or invalid variant sets the flag to -1 and leaves the value bytes as they were.
    if (value.isNull() || !value.isValid()) {
        *nullFlag = -1;
        return;
    }
    *nullFlag = 0;
    unsigned char *p = buffer + f.offset;
    switch (f.type) {
    case SQL_TEXT:
    case SQL_VARYING:
        writeText(buffer, f, bytesOf(value, charset));
        break;
    case SQL_SHORT:
        *reinterpret_cast<qint16 *>(p) = qint16(unscaled(value, f.scale));
        break;
    case SQL_LONG:
        *reinterpret_cast<qint32 *>(p) = qint32(unscaled(value, f.scale));
        break;
    case SQL_INT64:
        *reinterpret_cast<qint64 *>(p) = unscaled(value, f.scale);
        break;
    case SQL_FLOAT:
        *reinterpret_cast<float *>(p) = float(value.toDouble());
        break;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        *reinterpret_cast<double *>(p) = realOf(value);
        break;
    case SQL_TYPE_DATE:
        *reinterpret_cast<ISC_DATE *>(p) = encodeDate(value.toDate());
        break;
    case SQL_TYPE_TIME:
        *reinterpret_cast<ISC_TIME *>(p) = encodeTime(value.toTime());
        break;
    case SQL_TIMESTAMP: {
        // The wall-clock date and time as the value holds them; a date alone is its
        // midnight.
        auto *ts = reinterpret_cast<ISC_TIMESTAMP *>(p);
        // QDate and QDateTime are read in place; any other type goes through toDateTime.
        if (value.typeId() == QMetaType::QDate) {
            ts->timestamp_date = encodeDate(*static_cast<const QDate *>(value.constData()));
            ts->timestamp_time = 0;
        } else if (value.typeId() == QMetaType::QDateTime) {
            const auto &dt = *static_cast<const QDateTime *>(value.constData());
            ts->timestamp_date = encodeDate(dt.date());
            ts->timestamp_time = encodeTime(dt.time());
        } else {
            const QDateTime dt = value.toDateTime();
            ts->timestamp_date = encodeDate(dt.date());
            ts->timestamp_time = encodeTime(dt.time());
        }
        break;
    }
    case SQL_BOOLEAN:
        *reinterpret_cast<FB_BOOLEAN *>(p)
                = (value.typeId() == QMetaType::Bool ? held<bool>(value) : value.toBool())
                          ? FB_TRUE
                          : FB_FALSE;
        break;
    case SQL_BLOB: {
        // Every blob value creates a new blob, and its id goes into the column.
        const QByteArray bytes = value.typeId() == QMetaType::QByteArray
                                         ? value.toByteArray()
                                         : charset.encode(value.toString());
        writeBlob(db, tra, p, bytes);
        break;
    }
    // An SQL_NULL column carries only the null flag, already cleared above.
    case SQL_NULL:
        break;
    default:
        // Any type not handled above is refused with a UsageError naming the type number.
        throw UsageError(LxTr("Неподдерживаемый тип параметра %1").arg(f.type));
    }
}

} // namespace fb
