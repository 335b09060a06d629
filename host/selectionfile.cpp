/*
 * Writes and reads a list of student ids as an INI-style file with one section, whose keys are the
 * ids and whose values are empty. Save writes the whole text in one go; Load requires the section
 * and returns the ids sorted ascending.
 */
#include "selectionfile.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxnls.h>

#include <QFile>
#include <QSaveFile>
#include <QSettings>

#include <algorithm>

namespace {

const char kSection[] = "TfmStudentList";

} // namespace

namespace SelectionFile {

void Save(const QString &fileName, const QList<qint64> &studentIds)
{
    // Each id becomes a key with an empty value; for example, ids 5 and 12 give the lines
    // "[TfmStudentList]", "5=" and "12=", each ending in CRLF.
    QByteArray text = QByteArray("[") + kSection + "]\r\n";
    for (qint64 id : studentIds)
        text += QByteArray::number(id) + "=\r\n";
    // QSaveFile replaces the target only on commit, so a failed write leaves any earlier file
    // untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw LxError(
                LxTr("Не удалось записать файл \"%1\": %2").arg(fileName, file.errorString()));
}

QList<qint64> Load(const QString &fileName)
{
    if (!QFile::exists(fileName))
        throw LxError(LxTr("Файл \"%1\" не найден.").arg(fileName));
    QSettings file(fileName, QSettings::IniFormat);
    const QStringList groups = file.childGroups();
    if (file.status() != QSettings::NoError || !groups.contains(QLatin1String(kSection)))
        throw LxError(LxTr("Файл \"%1\" не является файлом выделения.").arg(fileName));
    file.beginGroup(QLatin1String(kSection));
    QList<qint64> ids;
    // Keys that are not whole numbers are skipped rather than reported.
    for (const QString &key : file.childKeys()) {
        bool ok = false;
        const qint64 id = key.toLongLong(&ok);
        if (ok)
            ids << id;
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace SelectionFile
