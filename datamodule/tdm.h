#pragma once

#include "velmdm_global.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class TDMJournal;
class TDMRights;
class TDMUserSettings;
class TLxImageList;

namespace fb {
class Database;
class DataSet;
class Transaction;
} // namespace fb

// The data module of the process: the one database connection that the host and every plug-in
// share, the login, the user's rights (TDMRights) and settings (TDMUserSettings), the journal
// (TDMJournal), named parameters, single statements and the backup (TDMBackup). The host
// creates the one instance (CreateDM) and destroys it (DestroyDM); every other module reaches
// it through DM.
class VELMDM_EXPORT TDM : public QObject
{
    Q_OBJECT

public:
    // Plays the login dialog: gets the user name and password to show, returns false when the
    // user cancels, otherwise the values to try. The default shows TfmLogin.
    using LoginDialogFunc = std::function<bool(QString &user, QString &password)>;
    // Shows an error to the user (already translated). The default is MsgError.
    using ErrorBoxFunc = std::function<void(const QString &message)>;

    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    // The process's one connection and its default transaction (plug-ins work on them).
    fb::Database *DB() const { return m_db.get(); }
    fb::Transaction *Tran() const { return m_tran.get(); }
    // Shared tool-bar and menu images (BinPath's images.bmp).
    TLxImageList *ilImages() const { return m_images.get(); }

    // The login's user name: as given for a silent login, as the login dialog gives it
    // otherwise.
    const QString &UserName() const { return m_userName; }
    // A local database file opened without a server.
    bool Personal() const { return m_personal; }
    // The last Login ended because the user cancelled the dialog.
    bool LoginCancelled() const { return m_loginCancelled; }
    // JOURNALID of this login's JOURNAL row; 0 when not logged in.
    qint64 JournalID() const;
    // The password of the connection. Only the hand-over of the login to the updater reads
    // it; the host's object model never hands it out.
    QString PasswordForUpdater() const;

    // Given by the host; ends with a path separator.
    const QString &TempDir() const;
    void SetTempDir(const QString &dir);

    // UpdateRights completed without error.
    bool RightsLoaded() const;
    // Every action name that rights.cml governs.
    const QStringList &AllRights() const;
    // The action names this user may run: sorted, no duplicates (case-insensitive).
    const QStringList &AllowedRights() const;

    // Connects, writes the login's journal row, the user's settings files and loads the rights.
    // False when the user cancels the dialog (LoginCancelled) or the login fails; a failure is
    // logged and shown, and a failure after the connection closes it again.
    bool Login(const QString &user, const QString &password, bool showDialog);
    // Stores the user's settings, closes the journal row and disconnects (nothing when not
    // connected).
    void Logout();
    // (Re)connects DB as this user; on failure shows the error when asked and returns false.
    bool TryConnect(const QString &user, const QString &password, bool showError);
    bool HasRight(const QString &actionName) const;
    void UpdateRights();
    // Writes the user's SETTINGS and COLORSETTINGS blobs to TempDir's Velmor5.xml and
    // UserColorSettings.xml.
    void PrepareUserParams();
    // Writes a JOURNAL_ACTIONS row and returns its ID. With a transaction handle the row is
    // written in that (the caller's) transaction and commits or rolls back with it; otherwise
    // in the journal's own transaction, committed at once. A failure raises.
    qint64 Journal(const QString &msg,
                   const QVariant &mName = {},
                   const QVariant &action = {},
                   int transactionHandle = 0,
                   qint64 parentId = 0);
    // Runs one statement in the given transaction (left as it is) or in an own one (committed).
    bool ExecuteSQL(fb::Transaction *transaction, const QString &sql, bool showError);
    // The value of a parameter of the PARAMETERS table; raises when there is none.
    QString GetParameter(const QString &name);
    // Copies a local database file into the backup folder, keeping BackupCount copies.
    void DoBackup();

    // The user's record blobs (empty when not logged in or null).
    QByteArray UserOptionsBlob() const;
    QByteArray UserColorSettingsBlob() const;
    // Writes the blob into the user's record and commits the user transaction with retaining.
    void SaveUserOptionsBlob(const QByteArray &data);
    void SaveUserColorSettingsBlob(const QByteArray &data);

    // Replaces the login dialog (tests play it); a null function brings back TfmLogin.
    static void SetLoginDialog(LoginDialogFunc dialog);
    // Replaces the error box of the login and of a lost connection; null brings back MsgError.
    static void SetErrorBox(ErrorBoxFunc box);

    // The database name Login connects to, from ServerName and DBName of the product key;
    // personal is set for the server name "$Personal" (any case).
    static QString DatabaseNameFromRegistry(bool &personal);
    // The database Login connects to instead of the registry's, for a program given one on
    // its command line: "host:path" on a server, otherwise a local file (personal mode).
    void SetDatabaseName(const QString &name) { m_databaseName = name; }

signals:
    // The connection was lost; the application is told to quit after the error box.
    void lostConnection(const QString &message);

private:
    friend class TDMTestHooks;

    void DataModuleCreate();
    void DataModuleDestroy();
    void dsUsersBeforeOpen();
    void DBLostConnect(const QString &message);
    void CloseDataSets();

    std::unique_ptr<fb::Database> m_db;
    std::unique_ptr<fb::Transaction> m_tran;      // Tran
    std::unique_ptr<fb::Transaction> m_usersTran; // UsersTran: the user record and the rights
    std::unique_ptr<fb::DataSet> m_userRecord;    // dsUsers: the connected user's record
    std::unique_ptr<fb::DataSet> m_parameters;    // dsParameters: the PARAMETERS table
    std::unique_ptr<TDMRights> m_rights;
    std::unique_ptr<TDMJournal> m_journal;
    std::unique_ptr<TDMUserSettings> m_userSettings;
    std::unique_ptr<TLxImageList> m_images;

    QString m_userName;
    bool m_personal = false;
    QString m_databaseName;
    bool m_loginCancelled = false;
};

// The data module of the process; null before CreateDM and after DestroyDM.
VELMDM_EXPORT extern TDM *DM;
// Creates DM (once per process; a second call returns the existing instance).
VELMDM_EXPORT TDM *CreateDM();
// Destroys DM (logging out first when still connected).
VELMDM_EXPORT void DestroyDM();
