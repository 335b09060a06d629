/*
 * Copies the open local database file into a folder named in the product key and rotates the old
 * copies. Make reads BackupCount and BackupPath from the registry, checks that the database is an
 * embedded personal one, deletes the oldest Velm_* files and then copies the file under a name
 * stamped with the current time. Each failure raises LxError.
 */
#include "tdmbackup.h"

#include <velmfb/database.h>

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>
#include <lxlib/registry.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

TDMBackup::TDMBackup(const fb::Database &db, bool personal)
    : m_db(db)
    , m_personal(personal)
{}

void TDMBackup::Make()
{
    bool isNumber = false;
    // A missing or non-numeric BackupCount falls back to 5. A value of 0 or less turns backups off
    // before the database is checked at all.
    int count = GetRegValue(rgVelmKey(), QStringLiteral("BackupCount")).trimmed().toInt(&isNumber);
    if (!isNumber)
        count = 5;
    if (count <= 0)
        return;
    if (!m_personal || !m_db.isEmbedded())
        throw LxError(LxTr("Резервная копия делается только для локальной базы данных."));

    const QString dirName = GetRegValue(rgVelmKey(), QStringLiteral("BackupPath"));
    if (dirName.isEmpty())
        throw LxError(LxTr("Не задан каталог резервных копий."));
    QDir dir(dirName);
    if (!dir.exists() && !QDir().mkpath(dirName))
        throw LxError(FormatText(LxTr("Не удалось создать каталог \"%s\"."), {dirName}));

    const QStringList files = dir.entryList({QStringLiteral("Velm_*.*")}, QDir::Files, QDir::Name);
    // Sorting by name also sorts the yyMMdd_HHmmss stamps by time, so the first entries are the
    // oldest. With count 5 and 7 files, 3 are removed, which leaves 4 plus the new one.
    if (files.size() >= count) {
        for (qsizetype i = 0; i < files.size() - count + 1; ++i) {
            Log(QStringLiteral("Delete backup file: ") + files[i], elInfo);
            dir.remove(files[i]);
        }
    }

    const QString path = dir.filePath(
            QStringLiteral("Velm_%1.gdb")
                    .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd_HHmmss"))));
    Log(QStringLiteral("Create backup file: ") + path, elInfo);
    // Two backups within the same second would get the same name, so the second one raises instead
    // of overwriting.
    if (QFileInfo::exists(path))
        throw LxError(FormatText(LxTr("Файл \"%s\" уже существует."), {path}));
    QFile source(m_db.params().databaseName);
    if (!source.copy(path))
        throw LxError(QStringLiteral("%1: %2").arg(path, source.errorString()));
}
