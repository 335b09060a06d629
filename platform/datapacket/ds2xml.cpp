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
#include <vector>

namespace {

constexpr qsizetype FlushSize = 64 * 1024;

// windows-1251 by table: the text reaching it was escaped, so every character has a byte.
class Cp1251
{
public:
    Cp1251()
    {
        QStringDecoder decoder("windows-1251");
        for (int b = 0x80; b < 0x100; ++b) {
            const char byte = char(b);
            const QString c = decoder.decode(QByteArrayView(&byte, 1));
            if (c.size() != 1)
                continue;
            const char16_t u = c.at(0).unicode();
            if (u < m_low.size())
                m_low[u] = byte;
            else
                m_high.push_back({u, byte});
        }
    }

    void encode(const QString &text, QByteArray &out) const
    {
        const qsizetype start = out.size();
        out.resize(start + text.size());
        char *p = out.data() + start;
        for (const QChar qc : text) {
            const char16_t c = qc.unicode();
            if (c < 0x80) {
                *p++ = char(c);
            } else if (c < m_low.size() && m_low[c] != 0) {
                *p++ = m_low[c];
            } else {
                char byte = '?';
                for (const auto &[u, b] : m_high)
                    if (u == c)
                        byte = b;
                *p++ = byte;
            }
        }
    }

private:
    std::array<char, 0x500> m_low{};
    std::vector<std::pair<char16_t, char>> m_high;
};

// Bytes reach the device in pieces of about FlushSize characters.
class PacketStream
{
public:
    explicit PacketStream(QIODevice &device)
        : m_device(device)
    {
        m_text.reserve(FlushSize + 4096);
    }

    QString &text() { return m_text; }
    void flushIfFull()
    {
        if (m_text.size() >= FlushSize)
            flush();
    }
    void flush()
    {
        static const Cp1251 cp1251;
        m_bytes.clear();
        cp1251.encode(m_text, m_bytes);
        m_text.clear();
        if (m_device.write(m_bytes) != m_bytes.size())
            throw LxError(FormatText(LxTr("Не удалось записать пакет данных: %s"),
                                     {m_device.errorString()}));
    }

private:
    QIODevice &m_device;
    QString m_text;
    QByteArray m_bytes;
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

// Whether a character goes into an attribute as it is: printable ASCII but & < > ", and the
// Cyrillic letters of windows-1251. Anything else takes the full escape.
bool isPlain(char16_t c)
{
    if (c < 0x80)
        return c >= 0x20 && c != u'&' && c != u'<' && c != u'>' && c != u'"';
    return (c >= 0x410 && c <= 0x44F) || c == 0x401 || c == 0x451;
}

void appendText(QString &out, const QString &text)
{
    for (const QChar c : text) {
        if (!isPlain(c.unicode())) {
            out += Windows1251Xml::escape(text, true);
            return;
        }
    }
    out += text;
}

// Digits of a number, zeros in front up to width (a date's and a time's fields are
// formatted by hand: QDate's format strings are parsed on every call).
void appendDigits(QString &out, int value, int width)
{
    char16_t digits[8];
    int n = 0;
    do {
        digits[n++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value > 0 && n < 8);
    for (int i = n; i < width; ++i)
        out += u'0';
    while (n > 0)
        out += QChar(digits[--n]);
}

void appendDate(QString &out, const QDate &date)
{
    appendDigits(out, date.year(), 4);
    appendDigits(out, date.month(), 2);
    appendDigits(out, date.day(), 2);
}

void appendFloat(QString &out, double value, QChar separator)
{
    QString text = QString::number(value, 'g', 15);
    if (separator != u'.')
        text.replace(u'.', separator);
    out += text;
}

void appendValue(QString &out, const TPacketField &field, const QVariant &value, QChar separator)
{
    switch (field.type) {
    case TPacketFieldType::String:
        appendText(out, value.toString());
        return;
    case TPacketFieldType::Integer:
    case TPacketFieldType::AutoInc:
        out += QString::number(value.toLongLong());
        return;
    case TPacketFieldType::Boolean:
        out += value.toBool() ? QLatin1String("TRUE") : QLatin1String("FALSE");
        return;
    case TPacketFieldType::Float:
    case TPacketFieldType::Currency:
        if (value.typeId() == QMetaType::QString) {
            out += separator == u'.' ? value.toString()
                                     : QString(value.toString()).replace(u'.', separator);
            return;
        }
        appendFloat(out, value.toDouble(), separator);
        return;
    case TPacketFieldType::Bcd:
        if (value.typeId() == QMetaType::QString) {
            out += separator == u'.' ? value.toString()
                                     : QString(value.toString()).replace(u'.', separator);
        } else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
            out += QString::number(value.toLongLong());
        } else {
            appendFloat(out, value.toDouble(), separator);
        }
        return;
    case TPacketFieldType::Date:
        appendDate(out, value.toDate());
        return;
    case TPacketFieldType::Time: {
        const QTime time = value.toTime();
        appendDigits(out, time.hour(), 2);
        appendDigits(out, time.minute(), 2);
        appendDigits(out, time.second(), 2);
        return;
    }
    case TPacketFieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        appendDate(out, dt.date());
        const QTime time = dt.time();
        if (time != QTime(0, 0)) {
            out += u'T';
            appendDigits(out, time.hour(), 2);
            out += u':';
            appendDigits(out, time.minute(), 2);
            out += u':';
            appendDigits(out, time.second(), 2);
            appendDigits(out, time.msec(), 3);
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
        out += QLatin1String(bytes.toBase64());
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

    PacketStream out(stream);
    QString &text = out.text();
    text += QLatin1String("<?xml version=\"1.0\" encoding=\"windows-1251\" standalone=\"yes\"?>"
                          "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS>");
    for (int i = 0; i < fields.size(); ++i) {
        const TPacketField &field = fields.at(i);
        text += QLatin1String("<FIELD attrname=\"") + field.name + QLatin1String("\" fieldtype=")
                + typeTexts.at(i);
        if (field.required)
            text += QLatin1String(" required=\"true\"");
        if (field.readOnly)
            text += QLatin1String(" readonly=\"true\"");
        text += QLatin1String("/>");
    }
    text += QLatin1String("</FIELDS></METADATA><ROWDATA>");

    int rows = 0;
    while (source.Next()) {
        text += QLatin1String("<ROW");
        for (int i = 0; i < fields.size(); ++i) {
            if (source.IsNull(i))
                continue;
            const TPacketField &field = fields.at(i);
            text += u' ';
            text += field.name;
            text += QLatin1String("=\"");
            appendValue(text, field, source.Value(i), separator);
            text += u'"';
        }
        text += QLatin1String("/>");
        ++rows;
        out.flushIfFull();
        if (progress)
            progress(rows);
    }
    text += QLatin1String("</ROWDATA></DATAPACKET>");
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
