/*
 * Holds the shared checks and value conversions of the bus objects. The Require methods throw
 * TDBusFailure with an error name, which Guarded passes on to the caller. ToBus and FromBus map
 * values between the application and the bus. reply logs each failure and, only when the current
 * call came over D-Bus, sends it back as an error reply.
 */
#include "dbusface.h"

#include "velmapplication.h"
#include "velmorbus.h"

#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDate>
#include <QDateTime>
#include <QTime>

TDBusFace::TDBusFace(TVelmApplication &application, QObject *parent)
    : QObject(parent)
    , m_application(application)
{}

void TDBusFace::RequireLogin() const
{
    if (!m_application.LoggedIn())
        throw TDBusFailure(VelmorBus::NotLoggedIn, LxTr("Не произведен вход в программу."));
}

void TDBusFace::RequireRegister() const
{
    if (!m_application.MainWindow())
        throw TDBusFailure(VelmorBus::NoRegister,
                           LxTr("Программа запущена без списка студентов: вызов недоступен."));
}

void TDBusFace::RequirePrepared() const
{
    if (!m_application.Prepared())
        throw TDBusFailure(VelmorBus::NoRegister,
                           LxTr("Программа запущена без списка студентов: настройки "
                                "пользователя не загружены."));
}

QVariant TDBusFace::ToBus(const QVariant &value)
{
    // Null and invalid values both become an empty string, since a D-Bus variant cannot carry
    // nothing.
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODate);
    case QMetaType::QTime:
        return value.toTime().toString(Qt::ISODate);
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return value;
    // Short and char types go out as int and Float as double; for example, a Short holding 5
    // becomes the int 5.
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return value.toInt();
    case QMetaType::Float:
        return value.toDouble();
    default:
        // Any other type goes out as its string form, which is empty for types QVariant cannot
        // convert to text.
        return value.toString();
    }
}

QVariant TDBusFace::FromBus(const QDBusVariant &value)
{
    const QVariant inner = value.variant();
    // Containers arrive unmarshalled; the object model takes plain values only.
    if (inner.userType() == qMetaTypeId<QDBusArgument>())
        throw TDBusFailure(VelmorBus::InvalidArgs, LxTr("Ожидалось простое значение."));
    return inner;
}

QString TDBusFace::UnknownFailure()
{
    return LxTr("Вызов завершился неизвестной ошибкой.");
}

void TDBusFace::reply(const QString &name, const QString &text)
{
    const bool fromBus = calledFromDBus();
    // A call made directly and not over the bus has no message, so its log line gets an empty
    // member name and no reply is sent.
    Log(QStringLiteral("D-Bus ") + (fromBus ? message().member() : QString()) + QStringLiteral(": ")
                + text,
        elWarning);
    if (fromBus)
        sendErrorReply(name.isEmpty() ? QString::fromLatin1(VelmorBus::Failed) : name, text);
}
