/*
 * Turns the values a caller gives into typed values that follow a report's declared inputs. Bind
 * matches entries by upper-case name and rejects undeclared ones. It fills defaults for inputs
 * that are left out, enforces required inputs, then sends each input to ParseList or ParseScalar.
 * A bad value is reported as an LxError naming the input and the value.
 */
#include "xrpinputs.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

// Builds the message from the input's name, the offending value and the reason, and never returns.
[[noreturn]] void refuse(const TXrpInput &input, const QVariant &value, const QString &why)
{
    throw LxError(
            LxTr("Входной параметр %1: значение \"%2\" %3").arg(input.name, value.toString(), why));
}

bool parseInteger(const QString &text, qint64 &value)
{
    // The pattern admits only an optional sign and decimal digits, so "1.0", "1e3" and "0x10" are
    // refused. The ok flag of toLongLong then catches digits that overflow qint64.
    static const QRegularExpression digits(QStringLiteral("^[-+]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!digits.match(trimmed).hasMatch())
        return false;
    bool ok = false;
    value = trimmed.toLongLong(&ok);
    return ok;
}

} // namespace

QVariant TXrpInputs::ParseScalar(const TXrpInput &input, const QVariant &given)
{
    // A null or invalid value yields a null QVariant for every type, so an optional input that is
    // left out stays null.
    if (!given.isValid() || given.isNull())
        return {};
    const int type = given.metaType().id();
    switch (input.type) {
    case TXrpInputType::Integer:
    case TXrpInputType::BigInt: {
        qint64 value = 0;
        // Typed integers are taken as they are. Anything else, a double included, goes through the
        // text check, so 2.5 is refused.
        const bool number = type == QMetaType::Int || type == QMetaType::LongLong
                            || type == QMetaType::UInt || type == QMetaType::Short;
        if (number)
            value = given.toLongLong();
        else if (!parseInteger(given.toString(), value))
            refuse(input, given, LxTr("не является целым числом"));
        // Integer must fit 32 bits: "3000000000" passes for BigInt but is refused for Integer.
        if (input.type == TXrpInputType::Integer
            && (value < std::numeric_limits<qint32>::min()
                || value > std::numeric_limits<qint32>::max()))
            refuse(input, given, LxTr("не помещается в integer"));
        return value;
    }
    case TXrpInputType::Date: {
        if (type == QMetaType::QDate)
            return given.toDate();
        if (type == QMetaType::QDateTime)
            return given.toDateTime().date();
        const QString text = given.toString().trimmed();
        // The dd.MM.yyyy form is tried first, then ISO yyyy-MM-dd. Text that fits neither is
        // refused.
        QDate date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        if (!date.isValid())
            date = QDate::fromString(text, Qt::ISODate);
        if (!date.isValid())
            refuse(input, given, LxTr("не является датой (дд.мм.гггг)"));
        return date;
    }
    case TXrpInputType::File: {
        const QString path = given.toString();
        // The path must name an existing regular file when binding; a folder is refused.
        if (!QFileInfo(path).isFile())
            refuse(input, given, LxTr("- файл не найден"));
        return path;
    }
    case TXrpInputType::Text:
        // A date given for a text input is formatted dd.MM.yyyy.
        if (type == QMetaType::QDate)
            return given.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        return given.toString();
    // Id lists fall through to plain text here, since Bind sends them to ParseList instead.
    case TXrpInputType::IdList:
        break;
    }
    return given.toString();
}

QList<qint64> TXrpInputs::ParseList(const TXrpInput &input, const QVariant &given)
{
    QList<qint64> ids;
    if (!given.isValid() || given.isNull())
        return ids;
    const int type = given.metaType().id();
    // A single typed integer becomes a one-element list without parsing text.
    if (type == QMetaType::Int || type == QMetaType::LongLong) {
        ids << given.toLongLong();
        return ids;
    }
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    // "3, 1;3 7" splits into 3, 1, 3, 7 and gives [3, 1, 7]: first-seen order is kept and repeats
    // are dropped. Blank text gives an empty list.
    const QStringList items = given.toString().split(separators, Qt::SkipEmptyParts);
    QSet<qint64> seen;
    for (const QString &item : items) {
        qint64 id = 0;
        if (!parseInteger(item, id))
            throw LxError(LxTr("Входной параметр %1: элемент \"%2\" списка \"%3\" не является "
                               "целым числом")
                                  .arg(input.name, item, given.toString()));
        if (!seen.contains(id)) {
            seen.insert(id);
            ids << id;
        }
    }
    return ids;
}

TXrpValues TXrpInputs::Bind(const TXrpReport &report,
                            const TXrpGiven &given,
                            const std::function<QString()> &selection)
{
    QHash<QString, QVariant> entries;
    // Names compare in upper case, and REPORTFILE and ACTION are skipped. A later entry with the
    // same name replaces an earlier one.
    for (const auto &[name, value] : given) {
        const QString upper = name.toUpper();
        if (upper == QLatin1String("REPORTFILE") || upper == QLatin1String("ACTION"))
            continue;
        if (!report.FindInput(upper))
            throw LxError(LxTr("Отчёт \"%1\" не знает входного параметра %2")
                                  .arg(QFileInfo(report.fileName).fileName(), name));
        entries.insert(upper, value);
    }
    TXrpValues values;
    for (const TXrpInput &input : report.inputs) {
        QVariant value = entries.value(input.name);
        // A blank string counts as missing, except for IdList and Text, where blank is a real
        // value: an empty list or an empty text.
        const bool missing
                = !value.isValid() || value.isNull()
                  || (value.metaType().id() == QMetaType::QString
                      && value.toString().trimmed().isEmpty() && input.type != TXrpInputType::IdList
                      && input.type != TXrpInputType::Text);
        // Defaults apply only when the name was not given at all. "selection" works for any type,
        // "today" only for Date, and any other non-empty default is parsed like caller text. An
        // IdList never fails for being required; it gets an empty list.
        if (missing && !entries.contains(input.name)) {
            if (input.defaultValue == QLatin1String("selection"))
                value = selection ? selection() : QString();
            else if (input.defaultValue == QLatin1String("today")
                     && input.type == TXrpInputType::Date)
                value = QDate::currentDate();
            else if (!input.defaultValue.isEmpty())
                value = input.defaultValue;
            else if (input.required && input.type != TXrpInputType::IdList)
                throw LxError(LxTr("Не задан входной параметр %1 (%2) отчёта \"%3\"")
                                      .arg(input.name,
                                           input.caption,
                                           QFileInfo(report.fileName).fileName()));
        } else if (missing && input.required && input.type != TXrpInputType::IdList
                   && input.type != TXrpInputType::Text) {
            // A required integer, date or file input that was given blank fails here instead of
            // taking a default.
            throw LxError(
                    LxTr("Не задан входной параметр %1 (%2) отчёта \"%3\"")
                            .arg(input.name, input.caption, QFileInfo(report.fileName).fileName()));
        }
        // Each declared input lands in exactly one of the two maps, so a later lookup by name
        // finds it.
        if (input.type == TXrpInputType::IdList)
            values.lists.insert(input.name, ParseList(input, value));
        else
            values.scalars.insert(input.name, ParseScalar(input, value));
    }
    return values;
}
