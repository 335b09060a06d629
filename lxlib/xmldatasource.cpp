/*
 * Streams an XML data packet file with QXmlStreamReader: field definitions are collected from
 * FIELD elements inside FIELDS, and each ROW's attributes go straight to a callback, so rows are
 * never stored. fieldOf maps a FIELD's fieldtype to a kind and size, and TXMLFieldDef::Value later
 * turns a row attribute's text into a typed value by that kind. Parse clears the fields and the
 * error before every run, so FindField and FieldByName see only the fields of the last parsed
 * file, and these are complete by the time the metadata callback fires.
 */
#include "xmldatasource.h"

#include "lxerror.h"
#include "lxnls.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QXmlStreamReader>

namespace {

// An unrecognised fieldtype leaves kind Unknown and size 0; string and bin.hex take their size
// from WIDTH, which toInt turns into 0 when it is absent or not a number.
TXMLFieldDef fieldOf(const QXmlStreamAttributes &attributes)
{
    TXMLFieldDef field;
    field.name = attributes.value(QLatin1String("attrname")).toString();
    const QStringView type = attributes.value(QLatin1String("fieldtype"));
    const int width = attributes.value(QLatin1String("WIDTH")).toInt();
    if (type == u"string") {
        field.kind = TXMLFieldDef::String;
        field.size = width;
    } else if (type == u"i4") {
        field.kind = TXMLFieldDef::Integer;
        field.size = 4;
    } else if (type == u"boolean") {
        field.kind = TXMLFieldDef::Boolean;
        field.size = 2;
    } else if (type == u"r8") {
        field.kind = TXMLFieldDef::Float;
        field.size = 8;
    } else if (type == u"date") {
        field.kind = TXMLFieldDef::Date;
        field.size = 4;
    } else if (type == u"time") {
        field.kind = TXMLFieldDef::Time;
        field.size = 4;
    } else if (type == u"datetime") {
        field.kind = TXMLFieldDef::DateTime;
        field.size = 8;
    } else if (type == u"bin.hex") {
        field.kind = TXMLFieldDef::Blob;
        field.size = width;
        // The SUBTYPE comparison is case-sensitive, so "binary" gives a text blob.
        field.binary = attributes.value(QLatin1String("SUBTYPE")) == u"Binary";
    }
    return field;
}

bool isElement(const QXmlStreamReader &reader, QLatin1String name)
{
    return reader.name().compare(name, Qt::CaseInsensitive) == 0;
}

} // namespace

// The Time kind has no case of its own and falls to the default, so its text comes back unchanged.
QVariant TXMLFieldDef::Value(const QString &text) const
{
    switch (kind) {
    case Integer: {
        bool ok = false;
        // Integers are parsed as qint64, so values beyond the int range are kept.
        const qint64 value = text.toLongLong(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    case Float: {
        bool ok = false;
        QString copy = text;
        const double value = copy.replace(u',', u'.').toDouble(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    case Boolean:
        // Only the exact text "TRUE" is true; anything else, "true" included, is false and never
        // an empty QVariant.
        return text == QLatin1String("TRUE");
    case Date: {
        const QDate date = QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case DateTime: {
        const QDate date = QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            return {};
        QTime time(0, 0);
        // The time is read from the 8 characters after a "T" at index 8; a missing or invalid time
        // gives midnight rather than an empty value.
        if (text.size() > 9 && text.at(8) == u'T')
            time = QTime::fromString(text.mid(9, 8), QStringLiteral("HH:mm:ss"));
        return QDateTime(date, time.isValid() ? time : QTime(0, 0));
    }
    case Blob: {
        const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
        // A non-binary blob's decoded bytes are read in the local 8-bit encoding.
        return binary ? QVariant(bytes) : QVariant(QString::fromLocal8Bit(bytes));
    }
    default:
        return text;
    }
}

TXMLDataSource::TXMLDataSource(const QString &fileName)
    : m_fileName(fileName)
{}

const TXMLFieldDef *TXMLDataSource::FindField(const QString &name) const
{
    // A linear scan, so with duplicate names the first declared field wins.
    for (const TXMLFieldDef &field : m_fields)
        if (field.name.compare(name, Qt::CaseInsensitive) == 0)
            return &field;
    return nullptr;
}

const TXMLFieldDef &TXMLDataSource::FieldByName(const QString &name) const
{
    if (const TXMLFieldDef *field = FindField(name))
        return *field;
    throw LxError(QStringLiteral("Field \"%1\" not found.").arg(name));
}

bool TXMLDataSource::Parse(const MetadataHandler &onMetadata, const RowHandler &onRow)
{
    QElapsedTimer timer;
    timer.start();
    m_fields.clear();
    m_error.clear();
    QFile file(m_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = LxTr("Не удалось открыть файл \"%1\": %2").arg(m_fileName, file.errorString());
        m_parseTime = timer.elapsed();
        return false;
    }
    QXmlStreamReader reader(&file);
    bool inFields = false;
    bool sawPacket = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Only the first start element is checked; raiseError makes hasError true, so the loop
            // ends and the common error report below names the position.
            if (!sawPacket && !isElement(reader, QLatin1String("DATAPACKET"))) {
                reader.raiseError(LxTr("Это не пакет данных: корневой элемент \"%1\"")
                                          .arg(reader.name().toString()));
                break;
            }
            sawPacket = true;
            // FIELD counts only between FIELDS tags, while ROW is taken anywhere after the root,
            // not only inside ROWDATA.
            if (isElement(reader, QLatin1String("FIELDS")))
                inFields = true;
            else if (inFields && isElement(reader, QLatin1String("FIELD")))
                m_fields << fieldOf(reader.attributes());
            else if (isElement(reader, QLatin1String("ROW")) && onRow)
                onRow(reader.attributes());
        } else if (token == QXmlStreamReader::EndElement
                   && isElement(reader, QLatin1String("FIELDS"))) {
            // onMetadata fires at every FIELDS end tag, so a packet with two FIELDS blocks calls
            // it twice.
            inFields = false;
            if (onMetadata)
                onMetadata();
        }
    }
    m_parseTime = timer.elapsed();
    // sawPacket without a reader error catches a file that held no element at all.
    if (reader.hasError() || !sawPacket) {
        m_error = LxTr("Файл \"%1\", строка %2, позиция %3: %4")
                          .arg(m_fileName)
                          .arg(reader.lineNumber())
                          .arg(reader.columnNumber())
                          .arg(reader.hasError() ? reader.errorString() : LxTr("пустой файл"));
        return false;
    }
    return true;
}
