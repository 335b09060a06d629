#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace fb {
class DataSet;
class Transaction;
} // namespace fb

// The settings of the connected user kept in his record: the window settings (SETTINGS) and
// grid colours (COLORSETTINGS), which the host reads as files of the temporary folder, and
// the option set (OPTIONS). Writes go through the data module's user transaction.
class TDMUserSettings
{
public:
    // The record is the connected user's one-row data set on usersTran.
    TDMUserSettings(fb::DataSet &userRecord, fb::Transaction &usersTran);

    // The process's temporary folder; ends with a path separator, empty until the host sets it.
    const QString &TempDir() const { return m_tempDir; }
    void SetTempDir(const QString &dir) { m_tempDir = dir; }

    // Writes the SETTINGS and COLORSETTINGS blobs (those not null) to TempDir's Velmor5.xml
    // and UserColorSettings.xml. A failure raises.
    void PrepareUserParams();
    // Puts TempDir's Velmor5.xml, when there is one, back into SETTINGS, uncommitted (the
    // logout commits). A failure raises.
    void StoreSettingsFile();

    // The blobs (empty when not logged in or null).
    QByteArray OptionsBlob() const;
    QByteArray ColorSettingsBlob() const;
    // Writes the blob into the record and commits the user transaction with retaining.
    void SaveOptionsBlob(const QByteArray &data);
    void SaveColorSettingsBlob(const QByteArray &data);

private:
    QVariant Field(const QString &field) const;
    void SaveField(const QString &field, const QByteArray &data, bool commit);

    fb::DataSet &m_userRecord;
    fb::Transaction &m_usersTran;
    QString m_tempDir;
};
