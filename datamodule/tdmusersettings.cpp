/*
 * Moves the user's settings blobs between the one-row user record and files in the temporary
 * folder, and saves the OPTIONS and COLORSETTINGS blobs on request. Reads go through Field, which
 * yields a null value when the record is closed or empty. Writes go through SaveField, which edits
 * the first row, posts it and, when asked, commits the user transaction with retaining.
 */
#include "tdmusersettings.h"

#include <velmfb/dataset.h>
#include <velmfb/transaction.h>

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>

#include <QFile>
#include <QSaveFile>

namespace {

const QString SettingsFileName = QStringLiteral("Velmor5.xml");
const QString ColorSettingsFileName = QStringLiteral("UserColorSettings.xml");

void writeFile(const QString &fileName, const QByteArray &data)
{
    QSaveFile file(fileName);
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed or
    // short write therefore leaves any earlier file whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw LxError(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
}

} // namespace

TDMUserSettings::TDMUserSettings(fb::DataSet &userRecord, fb::Transaction &usersTran)
    : m_userRecord(userRecord)
    , m_usersTran(usersTran)
{}

void TDMUserSettings::PrepareUserParams()
{
    if (m_tempDir.isEmpty()) {
        // Never write the user's files into whatever the working folder happens to be.
        Log(QStringLiteral("PrepareUserParams: no temporary folder"), elWarning);
        return;
    }
    const QVariant settings = Field(QStringLiteral("SETTINGS"));
    // A null blob writes no file, so a file left by an earlier login stays in place.
    if (!settings.isNull())
        writeFile(m_tempDir + SettingsFileName, settings.toByteArray());
    const QVariant colors = Field(QStringLiteral("COLORSETTINGS"));
    if (!colors.isNull())
        writeFile(m_tempDir + ColorSettingsFileName, colors.toByteArray());
}

void TDMUserSettings::StoreSettingsFile()
{
    const QString settingsFile = m_tempDir + SettingsFileName;
    // When the file is missing, or the record is not open or has no row, nothing is stored and
    // nothing is raised.
    if (m_tempDir.isEmpty() || !QFile::exists(settingsFile) || !m_userRecord.isOpen()
        || m_userRecord.isEmpty())
        return;
    Log(QStringLiteral("Begin dsUsersSETTINGS.Save"), elInfo);
    QFile file(settingsFile);
    if (!file.open(QIODevice::ReadOnly))
        throw LxError(QStringLiteral("%1: %2").arg(settingsFile, file.errorString()));
    // This is not committed here; the change stays pending in the user transaction until a later
    // commit.
    SaveField(QStringLiteral("SETTINGS"), file.readAll(), false);
    Log(QStringLiteral("End dsUsersSETTINGS.Save"), elInfo);
}

QVariant TDMUserSettings::Field(const QString &field) const
{
    // Reads row 0, because the record is the connected user's one-row data set.
    if (!m_userRecord.isOpen() || m_userRecord.isEmpty())
        return {};
    return m_userRecord.value(0, field);
}

QByteArray TDMUserSettings::OptionsBlob() const
{
    return Field(QStringLiteral("OPTIONS")).toByteArray();
}

QByteArray TDMUserSettings::ColorSettingsBlob() const
{
    return Field(QStringLiteral("COLORSETTINGS")).toByteArray();
}

void TDMUserSettings::SaveOptionsBlob(const QByteArray &data)
{
    SaveField(QStringLiteral("OPTIONS"), data, true);
}

void TDMUserSettings::SaveColorSettingsBlob(const QByteArray &data)
{
    SaveField(QStringLiteral("COLORSETTINGS"), data, true);
}

void TDMUserSettings::SaveField(const QString &field, const QByteArray &data, bool commit)
{
    if (!m_userRecord.isOpen() || m_userRecord.isEmpty())
        throw LxError(LxTr("Пользователь не зарегистрирован"));
    // Moves to the first row before editing, so the change lands on the user's row.
    m_userRecord.first();
    m_userRecord.edit();
    try {
        m_userRecord.setFieldValue(field, data);
        m_userRecord.post();
    } catch (...) {
        // Cancelling drops the half-made edit, so the record is not left in edit state for the
        // next save.
        m_userRecord.cancel();
        throw;
    }
    if (commit)
        m_usersTran.commitRetaining();
}
