#pragma once

#include <QString>

#include <functional>

class QTemporaryDir;
class TVelmApplication;

// Best time in milliseconds of runs calls of work; prepare runs untimed before each call.
double Best(int runs, const std::function<void()> &prepare, const std::function<void()> &work);

// A registry of its own in dir for a personal installation on the database, with the options
// of the build.
void UseInstallation(const QTemporaryDir &dir, const QString &database, const QString &optionsDir);

// Logs in as SYSDBA (password masterkey) and prepares the application with its register;
// false after printing the reason, prefixed by the program's name, on stderr.
bool StartHost(TVelmApplication &application, const char *program);
