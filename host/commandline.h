#pragma once

#include <lxlib/credentials.h>

#include <QString>
#include <QStringList>

// The host's command line.
//
// "-reg <key>" is matched exactly (case-sensitive) and the first occurrence counts; "-U <name>"
// and "-P <password>" are matched without regard to case and a later occurrence wins; either as
// the last argument, with no value after it, is ignored. A switch is an argument made of "-" or
// "/" and the word ("-Debug", "/nosplash"), compared without regard to case.
//
// "--regserver <library>" and "--unregserver <library>" (exact, first occurrence) register or
// remove a plug-in library in the class and plug-in registry instead of a normal run.
//
// Arguments are visible to every user of the machine (ps, /proc/<pid>/cmdline), so the programs
// of the system hand a user's credentials to each other through the environment variable
// VELMOR_CREDENTIALS instead (see CredentialsText). "-U" and "-P" still work for scripts; when
// either is given, the inherited credentials are not used.
class TCommandLine
{
public:
    TCommandLine() = default;
    // The arguments after the program name.
    explicit TCommandLine(const QStringList &arguments);
    // The process's own command line: the inherited credentials are taken from the environment
    // (TakeInheritedCredentials), and the value of every "-P" in argv is overwritten, so that
    // the password no longer shows in the process list once the program has started.
    TCommandLine(int argc, char **argv);

    const QStringList &Arguments() const { return m_arguments; }

    bool HasRegKey() const { return m_regIndex >= 0; }
    // The product key given by "-reg"; empty when there is none.
    QString RegKey() const;
    // The user name for the login: "-U", else the inherited one, else "SYSDBA".
    QString User() const;
    // The password for the login: "-P", else the inherited one, else empty.
    QString Password() const;
    // Reads VELMOR_CREDENTIALS and removes it from the environment, so that no program started
    // later inherits it. A value that is not "user\npassword" is ignored.
    void TakeInheritedCredentials();
    bool HasInheritedCredentials() const { return m_inherited; }
    bool FindSwitch(const QString &name) const;

    bool Debug() const { return FindSwitch(QStringLiteral("Debug")); }
    bool Upd() const { return FindSwitch(QStringLiteral("UPD")); }
    bool NoSplash() const { return FindSwitch(QStringLiteral("nosplash")); }
    // "--automation" or the switch "Automation": the run serves the object model on the session
    // bus without the register, until a client calls Quit.
    bool Automation() const
    {
        return m_arguments.contains(QStringLiteral("--automation"), Qt::CaseInsensitive)
               || FindSwitch(QStringLiteral("Automation"));
    }
    // "--help", "-h", "-?" or "/?" (not as the value of another option): print the switches
    // instead of a run.
    bool HelpRequested() const;

    enum class ServerAction { None, Register, Unregister };
    // What "--regserver" or "--unregserver" asks for (the first given); None without either.
    ServerAction ServerRegistration() const;
    // The library named after that option; empty when it is the last argument.
    QString ServerLibrary() const;

private:
    // The argument after the last occurrence of the option (case-insensitive); null when the
    // option is missing or has no value after it.
    QString lastValueOf(const QString &option) const;
    // The index of the first server registration option; -1 for none.
    int serverOptionIndex() const;

    // "-U" or "-P" is given with a value.
    bool givesCredentials() const;

    QStringList m_arguments;
    int m_regIndex = -1;
    bool m_inherited = false;
    QString m_inheritedUser;
    QString m_inheritedPassword;
};

// The command line of this process (empty until SetCmdLine).
const TCommandLine &CmdLine();
void SetCmdLine(const TCommandLine &commandLine);
