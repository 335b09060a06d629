/*
 * Gives each packet field kind the text that follows fieldtype= in a FIELD element, and picks the
 * decimal separator of "r8" values from the interface language kept in the registry.
 */
#include "packetfield.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>
#include <lxlib/registry.h>

QString TPacketField::TypeText() const
{
    // Float and Bcd share a plain "r8", Currency adds the Money subtype, and both blob kinds are
    // "bin.hex" with a fixed WIDTH of 8; only String writes the field's size.
    switch (type) {
    case TPacketFieldType::String:
        return QStringLiteral("\"string\" WIDTH=\"%1\"").arg(size);
    case TPacketFieldType::Integer:
        return QStringLiteral("\"i4\"");
    case TPacketFieldType::Boolean:
        return QStringLiteral("\"boolean\"");
    case TPacketFieldType::Float:
    case TPacketFieldType::Bcd:
        return QStringLiteral("\"r8\"");
    case TPacketFieldType::Currency:
        return QStringLiteral("\"r8\" SUBTYPE=\"Money\"");
    case TPacketFieldType::Date:
        return QStringLiteral("\"date\"");
    case TPacketFieldType::Time:
        return QStringLiteral("\"time\"");
    case TPacketFieldType::DateTime:
        return QStringLiteral("\"datetime\"");
    case TPacketFieldType::AutoInc:
        return QStringLiteral("\"i4\" SUBTYPE=\"Autoinc\"");
    case TPacketFieldType::BinaryBlob:
        return QStringLiteral("\"bin.hex\" SUBTYPE=\"Binary\" WIDTH=\"8\"");
    case TPacketFieldType::TextBlob:
        return QStringLiteral("\"bin.hex\" SUBTYPE=\"Text\" WIDTH=\"8\"");
    case TPacketFieldType::Unsupported:
        break;
    }
    // Unsupported, and any value the switch does not list, ends here; an empty sourceType is
    // replaced by a translated word for unknown.
    throw LxError(FormatText(LxTr("Столбец \"%s\" нельзя записать в пакет данных: тип %s не "
                                  "поддерживается"),
                             {name, sourceType.isEmpty() ? LxTr("неизвестен") : sourceType}));
}

QChar PacketDecimalSeparator()
{
    // Lower-cased first, so "RU", "ru-RU" and "uk_UA" all match by prefix and give ','.
    const QString language = GetRegValue(rgVelmKey(), QStringLiteral("Language")).toLower();
    if (language.isEmpty() || language.startsWith(QLatin1String("ru"))
        || language.startsWith(QLatin1String("uk")))
        return u',';
    return u'.';
}
