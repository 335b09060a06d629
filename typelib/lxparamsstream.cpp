/*
 * Reads and writes the binary parameter-set form. Writer appends the header and then each entry to
 * a byte array in little-endian order. Read checks the signature and version, then decodes the
 * counted entries and hands each name and value to a callback in stream order. Reader wraps the
 * device so that every length taken from the stream is checked against what a random-access device
 * still holds before anything is allocated, and it reads sequential devices in bounded chunks.
 * Every decoding failure ends in RaiseInvalid, which throws LxError with one shared prefix.
 */
#include "lxparamsstream.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QDateTime>
#include <QIODevice>
#include <QTimeZone>
#include <QtEndian>

#include <bit>

namespace LxParamsStream {

namespace {

// Written as the time-spec byte for an invalid date and time, and tested before the range check
// against Qt::TimeZone.
constexpr quint8 InvalidDateTime = 0xFF;
// Caps a single read, so a huge length claimed on a sequential device only grows the buffer as
// data really arrives.
constexpr qint64 ChunkSize = 64 * 1024;
// 86,400,000; valid milliseconds of the day run from 0 to one less than this.
constexpr int MillisecondsPerDay = 24 * 60 * 60 * 1000;
// Every entry takes at least its name length and its kind.
constexpr qint64 SmallestEntry = 4 + 1;

class Reader
{
public:
    explicit Reader(QIODevice &device)
        : m_device(device)
    {}

    template<typename T>
    T number()
    {
        // For example, for quint32 the bytes 05 00 00 00 give 5.
        const QByteArray data = bytes(sizeof(T));
        return qFromLittleEndian<T>(data.constData());
    }

    QString text()
    {
        const quint32 units = number<quint32>();
        // Widened to qint64 before doubling so that a count near the u32 limit cannot overflow;
        // bytes then checks the size against the device.
        const QByteArray data = bytes(qint64(units) * 2);
        QString result(qsizetype(units), Qt::Uninitialized);
        // Units are copied raw, so unpaired surrogates come back exactly as written.
        for (quint32 i = 0; i < units; ++i)
            result[i] = QChar(qFromLittleEndian<quint16>(data.constData() + 2 * i));
        return result;
    }

    // Fails early when the device is known to hold fewer bytes than needed.
    void require(qint64 size) const
    {
        // A sequential device has no meaningful size, so there truncation shows up only as an
        // empty read in bytes.
        if (!m_device.isSequential() && size > m_device.size() - m_device.pos())
            RaiseInvalid(LxTr("данные обрываются"));
    }

    QByteArray bytes(qint64 size)
    {
        require(size);
        QByteArray result;
        while (result.size() < size) {
            const QByteArray chunk = m_device.read(qMin(ChunkSize, size - result.size()));
            // An empty chunk means the end of the data or a read error; either way the stream is
            // cut short.
            if (chunk.isEmpty())
                RaiseInvalid(LxTr("данные обрываются"));
            result.append(chunk);
        }
        return result;
    }

private:
    QIODevice &m_device;
};

QDateTime readDateTime(Reader &reader)
{
    const quint8 timeSpec = reader.number<quint8>();
    if (timeSpec == InvalidDateTime)
        return QDateTime();
    // Qt::TimeSpec runs from LocalTime (0) to TimeZone (3), so a byte of 4 is refused here.
    if (timeSpec > Qt::TimeZone)
        RaiseInvalid(LxTr("неверный вид даты и времени"));
    // The Julian day comes before the milliseconds, in the order Writer::dateTime writes them; the
    // offset or zone id follows only for those two kinds.
    const QDate date = QDate::fromJulianDay(reader.number<qint64>());
    const qint32 milliseconds = reader.number<qint32>();
    if (!date.isValid() || milliseconds < 0 || milliseconds >= MillisecondsPerDay)
        RaiseInvalid(LxTr("неверные дата или время"));
    const QTime time = QTime::fromMSecsSinceStartOfDay(milliseconds);
    switch (Qt::TimeSpec(timeSpec)) {
    case Qt::OffsetFromUTC:
        return QDateTime(date, time, Qt::OffsetFromUTC, reader.number<qint32>());
    case Qt::TimeZone: {
        const QByteArray id = reader.bytes(reader.number<quint32>());
        return QDateTime(date, time, QTimeZone(id));
    }
    default:
        // Covers LocalTime and UTC, which carry nothing more.
        return QDateTime(date, time, Qt::TimeSpec(timeSpec));
    }
}

QVariant readValue(Reader &reader)
{
    const quint8 kind = reader.number<quint8>();
    // Any byte past DateTime, such as 9, matches no case and falls through to the error below.
    switch (Kind(kind)) {
    case Kind::Empty:
        return QVariant();
    case Kind::Null:
        return QVariant::fromValue(nullptr);
    case Kind::Text:
        return reader.text();
    case Kind::Integer:
        return QVariant(reader.number<qint64>());
    case Kind::Double:
        // Taken as a bit pattern, so NaN payloads and negative zero come back unchanged.
        return QVariant(std::bit_cast<double>(reader.number<quint64>()));
    case Kind::Boolean: {
        const quint8 flag = reader.number<quint8>();
        // Only 0 and 1 are accepted, so each boolean has one encoding and saving again gives the
        // same bytes.
        if (flag > 1)
            RaiseInvalid(LxTr("неверное логическое значение"));
        return QVariant(flag == 1);
    }
    case Kind::Date:
        return QVariant(QDate::fromJulianDay(reader.number<qint64>()));
    case Kind::DateTime:
        return QVariant(readDateTime(reader));
    }
    RaiseInvalid(LxTr("неизвестный вид значения %1").arg(kind));
}

} // namespace

void RaiseInvalid(const QString &detail)
{
    throw LxError(LxTr("Данные не являются набором параметров: %1").arg(detail));
}

Writer::Writer(qsizetype count)
{
    // The header goes first, so the entry count must be known up front, and exactly that many
    // entries must follow for Read to accept the data.
    m_bytes.append(Magic, sizeof Magic);
    number<quint16>(Version);
    number<quint32>(quint32(count));
}

template<typename T>
void Writer::number(T value)
{
    char data[sizeof(T)];
    qToLittleEndian<T>(value, data);
    m_bytes.append(data, sizeof data);
}

void Writer::text(const QString &text)
{
    // The length is counted in UTF-16 code units, not in bytes or code points.
    number<quint32>(quint32(text.size()));
    for (const QChar unit : text)
        number<quint16>(unit.unicode());
}

void Writer::dateTime(const QDateTime &value)
{
    if (!value.isValid()) {
        number<quint8>(InvalidDateTime);
        return;
    }
    const Qt::TimeSpec timeSpec = value.timeSpec();
    number<quint8>(quint8(timeSpec));
    number<qint64>(value.date().toJulianDay());
    number<qint32>(value.time().msecsSinceStartOfDay());
    if (timeSpec == Qt::OffsetFromUTC)
        number<qint32>(value.offsetFromUtc());
    if (timeSpec == Qt::TimeZone) {
        const QByteArray id = value.timeZone().id();
        number<quint32>(quint32(id.size()));
        m_bytes.append(id);
    }
}

void Writer::entry(const QString &name, const QVariant &value)
{
    text(name);
    // Precondition: the value is normalised, so its type is one of the cases below; any other type
    // reaches Q_UNREACHABLE.
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        number<quint8>(quint8(Kind::Empty));
        break;
    case QMetaType::Nullptr:
        number<quint8>(quint8(Kind::Null));
        break;
    case QMetaType::QString:
        number<quint8>(quint8(Kind::Text));
        text(value.toString());
        break;
    case QMetaType::LongLong:
        number<quint8>(quint8(Kind::Integer));
        number<qint64>(value.toLongLong());
        break;
    case QMetaType::Double:
        number<quint8>(quint8(Kind::Double));
        number<quint64>(std::bit_cast<quint64>(value.toDouble()));
        break;
    case QMetaType::Bool:
        number<quint8>(quint8(Kind::Boolean));
        number<quint8>(value.toBool() ? 1 : 0);
        break;
    case QMetaType::QDate:
        number<quint8>(quint8(Kind::Date));
        number<qint64>(value.toDate().toJulianDay());
        break;
    case QMetaType::QDateTime:
        number<quint8>(quint8(Kind::DateTime));
        dateTime(value.toDateTime());
        break;
    default:
        Q_UNREACHABLE();
    }
}

void Read(QIODevice &device, const std::function<void(const QString &, const QVariant &)> &entry)
{
    Reader reader(device);
    if (reader.bytes(sizeof Magic) != QByteArrayView(Magic, sizeof Magic))
        RaiseInvalid(LxTr("неверная сигнатура"));
    const quint16 version = reader.number<quint16>();
    if (version != Version)
        RaiseInvalid(LxTr("неподдерживаемая версия %1").arg(version));
    const quint32 count = reader.number<quint32>();
    // Each entry needs at least 5 bytes, so a count of 4294967295 demands about 21 GB and fails
    // here on a file before the loop starts.
    reader.require(qint64(count) * SmallestEntry);
    for (quint32 i = 0; i < count; ++i) {
        const QString name = reader.text();
        entry(name, readValue(reader));
    }
}

} // namespace LxParamsStream
