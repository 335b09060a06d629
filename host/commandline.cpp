/*
 * Parses the host's argument list into lookups for the product key, the login credentials,
 * switches, help and server registration, and keeps one process-wide instance. The argv
 * constructor turns argv into a QStringList and delegates to the list constructor. It then takes
 * the inherited credentials from the environment and masks every "-P" value in argv itself. User
 * and Password ask givesCredentials whether "-U" or "-P" overrides the inherited pair. CmdLine
 * hands out the shared instance, which stays default-constructed until SetCmdLine copies one in.
 */
#include "commandline.h"

#include <cstring>

namespace {

bool isPasswordOption(const char *argument)
{
    // Only "-P" or "-p" exactly: argument[2] must be the terminator, so "-Pass" does not match.
    // Each test stops at a terminator before the next index is read.
    return (argument[0] == '-') && (argument[1] == 'P' || argument[1] == 'p') && !argument[2];
}

TCommandLine &processCommandLine()
{
    // A function-local static, built on first use, so CmdLine and SetCmdLine share one object.
    static TCommandLine commandLine;
    return commandLine;
}

} // namespace

TCommandLine::TCommandLine(const QStringList &arguments)
    : m_arguments(arguments)
{
    // indexOf is case-sensitive and finds the first occurrence. For {"-reg", "ABC"}, index is 0
    // and m_regIndex becomes 1; a trailing "-reg" leaves it at -1.
    const int index = int(m_arguments.indexOf(QStringLiteral("-reg")));
    if (index >= 0 && index + 1 < m_arguments.size())
        m_regIndex = index + 1;
}

TCommandLine::TCommandLine(int argc, char **argv)
    : TCommandLine([argc, argv] {
        QStringList arguments;
        // Starts at 1 to leave out the program name.
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        return arguments;
    }())
{
    // The delegating constructor has already copied argv into m_arguments, so masking below
    // changes only what the process list shows. Password still returns the real value. Overwriting
    // in place keeps each string's length and memory. The loop bound guarantees a value follows
    // each "-P".
    TakeInheritedCredentials();
    // /proc/<pid>/cmdline shows argv's memory as it is now.
    for (int i = 1; i + 1 < argc; ++i)
        if (isPasswordOption(argv[i]))
            std::memset(argv[i + 1], '*', std::strlen(argv[i + 1]));
}

QString TCommandLine::RegKey() const
{
    return HasRegKey() ? m_arguments.at(m_regIndex) : QString();
}

QString TCommandLine::User() const
{
    // The inherited pair is used only when neither option is given. A lone "-P" makes User fall
    // back to "SYSDBA", not to the inherited name.
    if (m_inherited && !givesCredentials())
        return m_inheritedUser;
    const QString user = lastValueOf(QStringLiteral("-U"));
    return user.isNull() ? QStringLiteral("SYSDBA") : user;
}

QString TCommandLine::Password() const
{
    if (m_inherited && !givesCredentials())
        return m_inheritedPassword;
    const QString password = lastValueOf(QStringLiteral("-P"));
    return password.isNull() ? QStringLiteral("") : password;
}

bool TCommandLine::givesCredentials() const
{
    return !lastValueOf(QStringLiteral("-U")).isNull()
           || !lastValueOf(QStringLiteral("-P")).isNull();
}

void TCommandLine::TakeInheritedCredentials()
{
    QString user;
    QString password;
    // The :: prefix calls the free function, not this member. When it fails, m_inherited stays
    // false.
    if (!::TakeInheritedCredentials(user, password))
        return;
    m_inherited = true;
    m_inheritedUser = user;
    m_inheritedPassword = password;
}

bool TCommandLine::FindSwitch(const QString &name) const
{
    for (const QString &argument : m_arguments) {
        // The length test needs exactly one prefix character. For name "Debug", "/debug" matches,
        // while "--Debug" fails on its seven characters.
        if (argument.size() == name.size() + 1
            && (argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1Char('/')))
            && argument.mid(1).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString TCommandLine::lastValueOf(const QString &option) const
{
    QString value;
    // The bound skips the last argument, so an option with nothing after it yields null. Each
    // later match overwrites: {"-U", "a", "-u", "b"} gives "b".
    for (int i = 0; i + 1 < m_arguments.size(); ++i) {
        if (m_arguments.at(i).compare(option, Qt::CaseInsensitive) == 0)
            value = m_arguments.at(i + 1);
    }
    return value;
}

bool TCommandLine::HelpRequested() const
{
    static const QStringList valued{QStringLiteral("-U"),
                                    QStringLiteral("-P"),
                                    QStringLiteral("-reg"),
                                    QStringLiteral("--regserver"),
                                    QStringLiteral("--unregserver")};
    static const QStringList help{QStringLiteral("--help"),
                                  QStringLiteral("-h"),
                                  QStringLiteral("-?"),
                                  QStringLiteral("/?")};
    for (int i = 0; i < m_arguments.size(); ++i) {
        // Skipping the value keeps "-P -h" from counting as a help request; "-h" is the password
        // there.
        if (valued.contains(m_arguments.at(i), Qt::CaseInsensitive))
            ++i;
        else if (help.contains(m_arguments.at(i), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

int TCommandLine::serverOptionIndex() const
{
    for (int i = 0; i < m_arguments.size(); ++i) {
        const QString &argument = m_arguments.at(i);
        // Case-sensitive, unlike "-U" and "-P", and the first of either option wins.
        if (argument == QLatin1String("--regserver") || argument == QLatin1String("--unregserver"))
            return i;
    }
    return -1;
}

TCommandLine::ServerAction TCommandLine::ServerRegistration() const
{
    const int index = serverOptionIndex();
    if (index < 0)
        return ServerAction::None;
    return m_arguments.at(index) == QLatin1String("--regserver") ? ServerAction::Register
                                                                 : ServerAction::Unregister;
}

QString TCommandLine::ServerLibrary() const
{
    const int index = serverOptionIndex();
    return index < 0 || index + 1 >= m_arguments.size() ? QString() : m_arguments.at(index + 1);
}

const TCommandLine &CmdLine()
{
    return processCommandLine();
}

void SetCmdLine(const TCommandLine &commandLine)
{
    processCommandLine() = commandLine;
}
