/*
 * Runs one velmorctl command. Run checks the arguments and hands each command to its handler. Each
 * handler calls members of velmor's objects on the bus through call, which blocks for up to a day.
 * When a call fails, report prints the error and stores in m_failure whether velmor was
 * unreachable or answered with an error. The handler returns that as the exit code. Wrong
 * arguments print the usage text on the error stream and return Usage. The plugin command takes
 * two calls in order: Item turns a plug-in name into an object path, and Execute runs on that
 * path.
 */
#include "velmorctlcommand.h"

#include "velmorbus.h"

#include <lxlib/lxnls.h>

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

namespace {

// A plug-in command may show a window and wait for the user; velmorctl waits as long.
constexpr int kCallTimeout = 24 * 60 * 60 * 1000;

} // namespace

TVelmorCtlCommand::TVelmorCtlCommand(const QDBusConnection &connection,
                                     QTextStream &input,
                                     QTextStream &output,
                                     QTextStream &errors)
    : m_connection(connection)
    , m_input(input)
    , m_output(output)
    , m_errors(errors)
{}

QString TVelmorCtlCommand::UsageText()
{
    return LxTr("Запуск: velmorctl КОМАНДА [АРГУМЕНТЫ]\n"
                "Команды работающему velmor (или velmor --automation, запускаемому шиной D-Bus):\n"
                "  login ПОЛЬЗОВАТЕЛЬ       вход; пароль читается из первой строки стандартного "
                "ввода\n"
                "  selected ПОЛЕ [РАЗДЕЛ]   значения поля в выбранных строках списка, по строке\n"
                "  plugin ИМЯ execute Action=ДЕЙСТВИЕ [ИМЯ=ЗНАЧЕНИЕ ...]\n"
                "                           команда модуля, как из меню\n"
                "  journal ТЕКСТ            строка журнала\n"
                "  log ТЕКСТ                строка в протокол velmor\n"
                "  tempdir                  временный каталог velmor\n"
                "  quit                     завершить velmor\n"
                "Коды завершения: 0 успех, 1 ошибка velmor, 2 неверная команда, 3 velmor "
                "недоступен, 4 вход уже выполнен.\n");
}

int TVelmorCtlCommand::usage(const QString &message)
{
    m_errors << "velmorctl: " << message << "\n" << UsageText();
    return Usage;
}

int TVelmorCtlCommand::Run(const QStringList &arguments)
{
    if (arguments.isEmpty())
        return usage(LxTr("не указана команда"));
    const QString command = arguments.first();
    const QStringList rest = arguments.mid(1);
    // Help is answered before the bus is checked, so it works with no session bus.
    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        m_output << UsageText();
        return Ok;
    }
    // This test comes before dispatch, so without a bus even an unknown command exits with NoHost
    // rather than Usage.
    if (!m_connection.isConnected()) {
        m_errors << "velmorctl: "
                 << FormatText(LxTr("нет сеансовой шины D-Bus: %s"),
                               {m_connection.lastError().message()})
                 << "\n";
        return NoHost;
    }
    if (command == QLatin1String("login"))
        return login(rest);
    if (command == QLatin1String("selected"))
        return selected(rest);
    if (command == QLatin1String("plugin"))
        return plugin(rest);
    if (command == QLatin1String("journal"))
        return journal(rest);
    if (command == QLatin1String("log"))
        return log(rest);
    // With any extra argument, tempdir and quit fall through to the unknown-command message below.
    if (command == QLatin1String("tempdir") && rest.isEmpty())
        return tempDir();
    if (command == QLatin1String("quit") && rest.isEmpty())
        return quit();
    // The message shows the whole command line, for example "quit now".
    return usage(FormatText(LxTr("неизвестная команда: %s"), {arguments.join(QLatin1Char(' '))}));
}

bool TVelmorCtlCommand::call(const QString &path,
                             const QString &interface,
                             const QString &member,
                             const QVariantList &arguments,
                             QDBusMessage &reply)
{
    // Every member lives on the one service name, so only the path, the interface and the member
    // vary per command.
    QDBusMessage message = QDBusMessage::createMethodCall(
            QLatin1String(VelmorBus::Service), path, interface, member);
    message.setArguments(arguments);
    // QDBus::Block waits for the reply without running an event loop, so the call is not
    // re-entered during the wait.
    reply = m_connection.call(message, QDBus::Block, kCallTimeout);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    report(member, reply);
    return false;
}

void TVelmorCtlCommand::report(const QString &member, const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    // ServiceUnknown and the bus's Spawn errors mean velmor is neither on the bus nor could be
    // started, which gives NoHost. Every other error name, a timeout included, counts as velmor's
    // own error.
    m_failure
            = name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
                              || name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."))
                      ? NoHost
                      : HostError;
    m_errors << "velmorctl: " << member << ": " << reply.errorMessage() << "\n";
}

int TVelmorCtlCommand::login(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return usage(LxTr("login ждёт одно имя пользователя"));
    // The password comes from standard input, never from the command line, which every user
    // of the machine can read.
    const QString password = m_input.readLine();
    QDBusMessage reply;
    if (!call(QLatin1String(VelmorBus::ApplicationPath),
              QLatin1String(VelmorBus::ApplicationInterface),
              QStringLiteral("Login"),
              {arguments.first(), password},
              reply))
        return m_failure;
    // A false first result means velmor was already logged in. A reply with no arguments gives an
    // invalid QVariant, which also reads as false.
    if (!reply.arguments().value(0).toBool()) {
        m_errors << "velmorctl: " << LxTr("вход уже выполнен") << "\n";
        return NotLoggedIn;
    }
    return Ok;
}

int TVelmorCtlCommand::selected(const QStringList &arguments)
{
    if (arguments.isEmpty() || arguments.size() > 2)
        return usage(LxTr("selected ждёт имя поля и, может быть, разделитель"));
    // Without a second argument, the host is asked for one value per line.
    const QString delimiter = arguments.size() == 2 ? arguments.at(1) : QStringLiteral("\n");
    QDBusMessage reply;
    if (!call(QLatin1String(VelmorBus::DataPath),
              QLatin1String(VelmorBus::DataInterface),
              QStringLiteral("GetSelectedList"),
              {arguments.first(), delimiter},
              reply))
        return m_failure;
    const QString list = reply.arguments().value(0).toString();
    // An empty result prints nothing, not a blank line.
    if (!list.isEmpty())
        m_output << list << "\n";
    return Ok;
}

int TVelmorCtlCommand::plugin(const QStringList &arguments)
{
    // Index 0 is the plug-in name, index 1 must be "execute", and at least one pair must follow.
    if (arguments.size() < 3 || arguments.at(1) != QLatin1String("execute"))
        return usage(LxTr("plugin ждёт: ИМЯ execute Action=ДЕЙСТВИЕ [ИМЯ=ЗНАЧЕНИЕ ...]"));
    QVariantMap params;
    for (const QString &pair : arguments.mid(2)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // Only the first '=' splits the pair: -1 means none and 0 means an empty name, both
        // rejected. "A=b=c" gives A the value "b=c", and a repeated name keeps its last value.
        if (equals <= 0)
            return usage(FormatText(LxTr("параметр модуля не в виде ИМЯ=ЗНАЧЕНИЕ: %s"), {pair}));
        params.insert(pair.left(equals), pair.mid(equals + 1));
    }
    // Checked after parsing and case-sensitively, so "action=x" does not satisfy it.
    if (!params.contains(QStringLiteral("Action")))
        return usage(LxTr("не указан параметр Action"));
    QDBusMessage reply;
    if (!call(QLatin1String(VelmorBus::PluginsPath),
              QLatin1String(VelmorBus::PluginsInterface),
              QStringLiteral("Item"),
              {QVariant::fromValue(QDBusVariant(arguments.first()))},
              reply))
        return m_failure;
    // The first reply's object path is the destination of the second call, which reuses the same
    // reply object.
    const QString path = reply.arguments().value(0).value<QDBusObjectPath>().path();
    if (!call(path,
              QLatin1String(VelmorBus::PluginItemInterface),
              QStringLiteral("Execute"),
              {params},
              reply))
        return m_failure;
    // The result comes back as a variant and is unwrapped. It is printed only when its string form
    // is non-empty.
    const QVariant result = reply.arguments().value(0).value<QDBusVariant>().variant();
    if (!result.toString().isEmpty())
        m_output << result.toString() << "\n";
    return Ok;
}

int TVelmorCtlCommand::journal(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return usage(LxTr("journal ждёт один текст"));
    QDBusMessage reply;
    return call(QLatin1String(VelmorBus::ApplicationPath),
                QLatin1String(VelmorBus::ApplicationInterface),
                QStringLiteral("Journal"),
                {arguments.first()},
                reply)
                   ? Ok
                   : m_failure;
}

int TVelmorCtlCommand::log(const QStringList &arguments)
{
    if (arguments.size() != 1)
        return usage(LxTr("log ждёт один текст"));
    QDBusMessage reply;
    return call(QLatin1String(VelmorBus::ApplicationPath),
                QLatin1String(VelmorBus::ApplicationInterface),
                QStringLiteral("Log"),
                {arguments.first()},
                reply)
                   ? Ok
                   : m_failure;
}

int TVelmorCtlCommand::tempDir()
{
    QDBusMessage reply;
    if (!call(QLatin1String(VelmorBus::ApplicationPath),
              QLatin1String(VelmorBus::ApplicationInterface),
              QStringLiteral("TempDir"),
              {},
              reply))
        return m_failure;
    // Printed even when empty, so the output always has one line.
    m_output << reply.arguments().value(0).toString() << "\n";
    return Ok;
}

int TVelmorCtlCommand::quit()
{
    // The message is built here instead of going through call, because a missing reply must count
    // as success.
    QDBusMessage message
            = QDBusMessage::createMethodCall(QLatin1String(VelmorBus::Service),
                                             QLatin1String(VelmorBus::ApplicationPath),
                                             QLatin1String(VelmorBus::ApplicationInterface),
                                             QStringLiteral("Quit"));
    const QDBusMessage reply = m_connection.call(message, QDBus::Block, kCallTimeout);
    // velmor may end before its answer is out.
    if (reply.type() == QDBusMessage::ReplyMessage
        || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply"))
        return Ok;
    report(message.member(), reply);
    return m_failure;
}
