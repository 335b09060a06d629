/*
 * Entry point of velmorctl: runs one command, given by the arguments after the program name, on
 * the session bus and returns its exit code after flushing both output streams.
 */
#include "velmorctlcommand.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream input(stdin);
    QTextStream output(stdout);
    QTextStream errors(stderr);
    TVelmorCtlCommand command(QDBusConnection::sessionBus(), input, output, errors);
    const int code = command.Run(app.arguments().mid(1));
    output.flush();
    errors.flush();
    return code;
}
