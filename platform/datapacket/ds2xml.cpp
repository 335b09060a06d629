#include "ds2xml.h"

#include "packetsource.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/windows1251xml.h>

#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTime>

#include <array>
#include <charconv>
#include <cstring>
#include <vector>

namespace {

// Bytes are handed to the device in pieces of about this size.
constexpr qsizetype FlushSize = 256 * 1024;

// The windows-1251 byte of every UTF-16 code unit, twice: as the code page decodes its bytes
// (what a name or a number's text is written with, '?' for a character without a byte) and
// for the characters Windows1251Xml takes as encodable (what an escaped text may carry raw,
// anything else becoming a character reference). 0 means no byte.
class Cp1251
{
public:
    Cp1251()
    {
        QStringDecoder decoder("windows-1251");
        for (int b = 0x01; b < 0x100; ++b) {
            const char byte = char(b);
            const QString c = decoder.decode(QByteArrayView(&byte, 1));
            if (c.size() != 1)
                continue;
            const char16_t u = c.at(0).unicode();
            if (b >= 0x80)
                m_raw[u] = uchar(b);
            if (Windows1251Xml::isEncodable(u))
                m_escaped[u] = uchar(b);
        }
        for (char16_t c = 0; c < 0x80; ++c)
            m_raw[c] = uchar(c);
    }

    static const Cp1251 &instance()
    {
        static const Cp1251 table;
        return table;
    }

    char raw(char16_t c) const { return c != 0 && m_raw[c] == 0 ? '?' : char(m_raw[c]); }
    QByteArray raw(QStringView text) const
    {
        QByteArray bytes(text.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            bytes[i] = raw(text[i].unicode());
        return bytes;
    }
    uchar escaped(char16_t c) const { return m_escaped[c]; }

private:
    std::array<uchar, 0x10000> m_raw{};
    std::array<uchar, 0x10000> m_escaped{};
};

// What an ASCII character becomes inside an attribute: itself, an entity or a character
// reference, or nothing (the control characters XML cannot hold).
struct AsciiEscape
{
    std::array<const char *, 0x80> text{};
    std::array<uchar, 0x80> length{};
    std::array<bool, 0x80> plain{};

    AsciiEscape()
    {
        for (int c = 0x20; c < 0x80; ++c)
            plain[c] = true;
        set('&', "&amp;");
        set('<', "&lt;");
        set('>', "&gt;");
        set('"', "&quot;");
        set('\r', "&#13;");
        set('\n', "&#10;");
        set('\t', "&#9;");
    }

    void set(char c, const char *entity)
    {
        plain[uchar(c)] = false;
        text[uchar(c)] = entity;
        length[uchar(c)] = uchar(std::strlen(entity));
    }
};

constexpr int MaxBytesPerUnit = 8; // "&#65533;"; a surrogate pair's reference is at most 10

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF)
           || (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

char *writeReference(char *p, char32_t c)
{
    *p++ = '&';
    *p++ = '#';
    p = std::to_chars(p, p + 8, uint32_t(c)).ptr;
    *p++ = ';';
    return p;
}

// The bytes of the packet, written straight into a buffer that goes to the device whenever it
// holds FlushSize bytes.
class PacketWriter
{
public:
    explicit PacketWriter(QIODevice &device)
        : m_device(device)
        , m_cp1251(Cp1251::instance())
        , m_buffer(FlushSize + 64 * 1024, Qt::Uninitialized)
    {}

    // Room for at least n more bytes; the bytes written there are taken by commit().
    char *room(qsizetype n)
    {
        if (m_size + n > m_buffer.size()) {
            flush();
            if (n > m_buffer.size())
                m_buffer.resize(n);
        }
        return m_buffer.data() + m_size;
    }
    void commit(const char *end) { m_size = end - m_buffer.constData(); }

    void append(QByteArrayView bytes)
    {
        char *p = room(bytes.size());
        std::memcpy(p, bytes.data(), size_t(bytes.size()));
        commit(p + bytes.size());
    }
    void append(char c)
    {
        char *p = room(1);
        *p = c;
        commit(p + 1);
    }

    // The text in windows-1251 as it is, '?' for a character the code page has no byte for,
    // '.' written as decimalPoint when that is given.
    void appendRaw(QStringView text, char decimalPoint = '.')
    {
        char *p = room(text.size());
        for (const QChar qc : text) {
            const char16_t c = qc.unicode();
            *p++ = c == u'.' ? decimalPoint : m_cp1251.raw(c);
        }
        commit(p);
    }

    // The text as an attribute value: & < > " as entities, CR, LF and TAB as character
    // references, characters outside windows-1251 as character references, the characters
    // XML cannot hold left out (Windows1251Xml::escape's rules, in one pass).
    void appendEscaped(QStringView text)
    {
        static const AsciiEscape ascii;
        char *p = room(text.size() * MaxBytesPerUnit);
        const char16_t *s = text.utf16();
        const char16_t *const end = s + text.size();
        while (s < end) {
            const char16_t c = *s++;
            if (c < 0x80) {
                if (ascii.plain[c]) {
                    *p++ = char(c);
                } else if (const uchar n = ascii.length[c]) {
                    std::memcpy(p, ascii.text[c], n);
                    p += n;
                }
                continue;
            }
            if (const uchar byte = m_cp1251.escaped(c)) {
                *p++ = char(byte);
                continue;
            }
            char32_t u = c;
            if (QChar::isSurrogate(c)) {
                if (QChar::isHighSurrogate(c) && s < end && QChar::isLowSurrogate(*s))
                    u = QChar::surrogateToUcs4(c, *s++);
                else
                    u = QChar::ReplacementCharacter; // as QString::toUcs4 reads a lone half
            }
            if (isXmlChar(u))
                p = writeReference(p, u);
        }
        commit(p);
    }

    void appendInteger(qint64 value)
    {
        char *p = room(24);
        commit(std::to_chars(p, p + 24, value).ptr);
    }

    // Digits of a number, zeros in front up to width.
    void appendDigits(int value, int width)
    {
        char digits[12];
        const char *end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        const int n = int(end - digits);
        char *p = room(width + n);
        for (int i = n; i < width; ++i)
            *p++ = '0';
        std::memcpy(p, digits, size_t(n));
        commit(p + n);
    }

    qsizetype size() const { return m_size; }

    void flush()
    {
        if (m_size == 0)
            return;
        if (m_device.write(m_buffer.constData(), m_size) != m_size)
            throw LxError(FormatText(LxTr("Не удалось записать пакет данных: %s"),
                                     {m_device.errorString()}));
        m_size = 0;
    }

private:
    QIODevice &m_device;
    const Cp1251 &m_cp1251;
    QByteArray m_buffer;
    qsizetype m_size = 0;
};

bool isXmlName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool ok
                = c.isLetter() || c == u'_' || (i > 0 && (c.isDigit() || c == u'-' || c == u'.'));
        if (!ok)
            return false;
    }
    return true;
}

void appendDate(PacketWriter &out, const QDate &date)
{
    out.appendDigits(date.year(), 4);
    out.appendDigits(date.month(), 2);
    out.appendDigits(date.day(), 2);
}

// A number's text as a source gives it or as QString::number writes a double ('.' before the
// fraction), with the decimal separator of the packet.
void appendNumberText(PacketWriter &out, const QVariant &value, char separator)
{
    if (value.typeId() == QMetaType::QString)
        out.appendRaw(*static_cast<const QString *>(value.constData()), separator);
    else
        out.appendRaw(QString::number(value.toDouble(), 'g', 15), separator);
}

void appendValue(PacketWriter &out,
                 const TPacketField &field,
                 const QVariant &value,
                 char separator)
{
    switch (field.type) {
    case TPacketFieldType::String:
        if (value.typeId() == QMetaType::QString)
            out.appendEscaped(*static_cast<const QString *>(value.constData()));
        else
            out.appendEscaped(value.toString());
        return;
    case TPacketFieldType::Integer:
    case TPacketFieldType::AutoInc:
        out.appendInteger(value.toLongLong());
        return;
    case TPacketFieldType::Boolean:
        out.append(value.toBool() ? QByteArrayView("TRUE") : QByteArrayView("FALSE"));
        return;
    case TPacketFieldType::Float:
    case TPacketFieldType::Currency:
        appendNumberText(out, value, separator);
        return;
    case TPacketFieldType::Bcd:
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            out.appendInteger(value.toLongLong());
        else
            appendNumberText(out, value, separator);
        return;
    case TPacketFieldType::Date:
        appendDate(out, value.toDate());
        return;
    case TPacketFieldType::Time: {
        const QTime time = value.toTime();
        out.appendDigits(time.hour(), 2);
        out.appendDigits(time.minute(), 2);
        out.appendDigits(time.second(), 2);
        return;
    }
    case TPacketFieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        appendDate(out, dt.date());
        const QTime time = dt.time();
        if (time != QTime(0, 0)) {
            out.append('T');
            out.appendDigits(time.hour(), 2);
            out.append(':');
            out.appendDigits(time.minute(), 2);
            out.append(':');
            out.appendDigits(time.second(), 2);
            out.appendDigits(time.msec(), 3);
        }
        return;
    }
    case TPacketFieldType::BinaryBlob:
    case TPacketFieldType::TextBlob: {
        QByteArray bytes;
        if (value.typeId() == QMetaType::QString) {
            QStringEncoder encoder("windows-1251");
            bytes = encoder.encode(value.toString());
        } else {
            bytes = value.toByteArray();
        }
        out.append(bytes.toBase64());
        return;
    }
    case TPacketFieldType::Unsupported:
        break;
    }
}

} // namespace

int DS2XML(TPacketSource &source,
           QIODevice &stream,
           const TPacketProgress &progress,
           QChar decimalSeparator)
{
    const QChar separator = decimalSeparator.isNull() ? PacketDecimalSeparator() : decimalSeparator;
    const QList<TPacketField> fields = source.Fields();
    // Refused before a byte is written, so a broken file never appears.
    QStringList typeTexts;
    for (const TPacketField &field : fields) {
        if (!isXmlName(field.name))
            throw LxError(FormatText(LxTr("Столбец \"%s\" нельзя записать в пакет данных: имя "
                                          "не годится для XML"),
                                     {field.name}));
        typeTexts << field.TypeText();
    }

    PacketWriter out(stream);
    const char separatorByte = Cp1251::instance().raw(separator.unicode());
    out.append("<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>"
               "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    // What goes before each value of a row: ` NAME="`.
    std::vector<QByteArray> prefixes;
    for (int i = 0; i < fields.size(); ++i) {
        const TPacketField &field = fields.at(i);
        out.append("<FIELD attrname=\"");
        out.appendRaw(field.name);
        out.append("\" fieldtype=");
        out.appendRaw(typeTexts.at(i));
        if (field.required)
            out.append(" required=\"true\"");
        if (field.readOnly)
            out.append(" readonly=\"true\"");
        out.append("/>");
        prefixes.push_back(' ' + Cp1251::instance().raw(field.name) + "=\"");
    }
    out.append("</FIELDS></METADATA><ROWDATA>");

    int rows = 0;
    while (source.Next()) {
        out.append("<ROW");
        for (int i = 0; i < fields.size(); ++i) {
            if (source.IsNull(i))
                continue;
            out.append(prefixes[size_t(i)]);
            appendValue(out, fields.at(i), source.Value(i), separatorByte);
            out.append('"');
        }
        out.append("/>");
        ++rows;
        if (out.size() >= FlushSize)
            out.flush();
        if (progress)
            progress(rows);
    }
    out.append("</ROWDATA></DATAPACKET>");
    out.flush();
    return rows;
}

int DS2XML(TPacketSource &source,
           const QString &fileName,
           const TPacketProgress &progress,
           QChar decimalSeparator)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw LxError(FormatText(LxTr("Не удалось создать файл \"%s\": %s"),
                                 {fileName, file.errorString()}));
    const int rows = DS2XML(source, file, progress, decimalSeparator);
    if (!file.commit())
        throw LxError(FormatText(LxTr("Не удалось записать файл \"%s\": %s"),
                                 {fileName, file.errorString()}));
    return rows;
}
