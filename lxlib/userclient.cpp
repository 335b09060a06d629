#include "userclient.h"

#include "lxutils.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

int BuildNumber(const QString &version)
{
    static const QRegularExpression separators(QStringLiteral("[ .]"));
    const QStringList words = version.split(separators, Qt::SkipEmptyParts);
    if (words.size() < 4)
        return -1;
    bool ok = false;
    const int build = words.at(3).toInt(&ok);
    return ok ? build : -1;
}

QString UserClientDir()
{
    QString dir = qEnvironmentVariable("VELMOR_CLIENT_DIR");
    if (dir.isEmpty())
        dir = UserBaseDirectory("XDG_DATA_HOME", QStringLiteral(".local/share"))
              + QStringLiteral("/velmor/client");
    dir = QDir::cleanPath(dir);
    // cleanPath removes a trailing separator except from "/", so the root does not get a second
    // one.
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}
