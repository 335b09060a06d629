#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QTextStream>
#include <QVariantList>

// One run of velmorctl: the command of the arguments against velmor's object model on a bus.
// The exit codes are those of the manual page velmorctl.1.
class TVelmorCtlCommand
{
public:
    enum ExitCode {
        Ok = 0,
        HostError = 1,  // velmor answered with an error
        Usage = 2,      // the command line is wrong
        NoHost = 3,     // no session bus, or velmor neither runs nor can be started
        NotLoggedIn = 4 // login: velmor was logged in already
    };

    TVelmorCtlCommand(const QDBusConnection &connection,
                      QTextStream &input,
                      QTextStream &output,
                      QTextStream &errors);

    // arguments: those after the program's name.
    int Run(const QStringList &arguments);

    static QString UsageText();

private:
    int login(const QStringList &arguments);
    int selected(const QStringList &arguments);
    int plugin(const QStringList &arguments);
    int journal(const QStringList &arguments);
    int quit();
    int tempDir();
    int log(const QStringList &arguments);

    // Calls the member; on an error prints it and sets the exit code, returning false.
    bool call(const QString &path,
              const QString &interface,
              const QString &member,
              const QVariantList &arguments,
              QDBusMessage &reply);
    // Prints the error of the reply and sets the exit code.
    void report(const QString &member, const QDBusMessage &reply);
    int usage(const QString &message);

    QDBusConnection m_connection;
    QTextStream &m_input;
    QTextStream &m_output;
    QTextStream &m_errors;
    int m_failure = Ok;
};
