#include "velminit.h"

#include "commandline.h"

#include <lxlib/lxhelp.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>
#include <lxlib/registry.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <unistd.h>

namespace {

QString &helpFileName()
{
    static QString name;
    return name;
}

} // namespace

QString ExecutableDir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return QDir::currentPath();
    return QFileInfo(QString::fromLocal8Bit(buffer, int(length))).absolutePath();
}

void VelmInit(const TCommandLine &commandLine)
{
    if (commandLine.HasRegKey())
        SetVelmKey(commandLine.RegKey());

    // Beside the program in the build tree, in the data folder of an installation.
    const QDir bin(ExecutableDir());
    helpFileName() = bin.filePath(QStringLiteral("velmor.qhc"));
    const QString installed = bin.filePath(QStringLiteral("../share/velmor/help/velmor.qhc"));
    if (!QFileInfo::exists(helpFileName()) && QFileInfo::exists(installed))
        helpFileName() = QDir::cleanPath(installed);
    LxHelp::SetHelpFile(helpFileName());

    LxSelectLanguage(GetRegValue(rgVelmKey(), QStringLiteral("Language")));

    if (commandLine.Debug()) {
        DebugLevel = 4;
        Warninglevel = 1;
    } else {
        DebugLevel = 1;
        Warninglevel = 0;
    }

    // Dates are typed and shown as dd.MM.yyyy in every language, and numbers with the decimal
    // comma the exchange files use: the Russian formats stay the default. Month names and the
    // order of names follow the language through LxLocale().
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

QString HelpFileName()
{
    return helpFileName();
}
