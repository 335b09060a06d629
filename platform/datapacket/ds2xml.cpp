#include "ds2xml.h"

#include "packetsource.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/windows1251xml.h>

#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QSaveFile>
#include <QStringEncoder>
#include <QTime>

namespace {

constexpr qsizetype FlushSize = 64 * 1024;

// Bytes reach the device in pieces of about FlushSize characters.
class PacketStream
{
public:
    explicit PacketStream(QIODevice &device)
        : m_device(device)
        , m_encoder("windows-1251")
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
        const QByteArray bytes = m_encoder.encode(m_text);
        m_text.clear();
        if (m_device.write(bytes) != bytes.size())
            throw LxError(FormatText(LxTr("Не удалось записать пакет данных: %s"),
                                     {m_device.errorString()}));
    }

private:
    QIODevice &m_device;
    QStringEncoder m_encoder;
    QString m_text;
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
        out += Windows1251Xml::escape(value.toString(), true);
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
        out += value.toDate().toString(QStringLiteral("yyyyMMdd"));
        return;
    case TPacketFieldType::Time:
        out += value.toTime().toString(QStringLiteral("HHmmss"));
        return;
    case TPacketFieldType::DateTime: {
        const QDateTime dt = value.toDateTime();
        out += dt.date().toString(QStringLiteral("yyyyMMdd"));
        if (dt.time() != QTime(0, 0))
            out += dt.time().toString(QStringLiteral("'T'HH:mm:sszzz"));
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
