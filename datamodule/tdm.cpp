#include "tdm.h"

#include "fmlogin.h"
#include "tdmbackup.h"
#include "tdmjournal.h"
#include "tdmrights.h"
#include "tdmusersettings.h"

#include <velmfb/database.h>
#include <velmfb/dataset.h>
#include <velmfb/error.h>
#include <velmfb/query.h>
#include <velmfb/transaction.h>

#include <lxlib/lxerror.h>
#include <lxlib/lxerrorhandle.h>
#include <lxlib/lximagelist.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/lxutils.h>
#include <lxlib/registry.h>
#include <velmlib/velmutils.h>

#include <QCoreApplication>

#include <memory>

TDM *DM = nullptr;

namespace {

const char WrongLoginMessage[] = LxTrNoop("Имя пользователя или пароль введены не верно.");
const char PersonalServerName[] = "$Personal";
// The length of SEC_PASSWORDS.PASSWD and of SP_CHECK_PASSWORD's parameters.
constexpr qsizetype MaxStoredPasswordLength = 100;
// isc_no_priv: "no permission for ... access".
constexpr qint64 NoPrivilegeCode = 335544352;

TDM::LoginDialogFunc &loginDialog()
{
    static TDM::LoginDialogFunc dialog;
    return dialog;
}

TDM::ErrorBoxFunc &errorBox()
{
    static TDM::ErrorBoxFunc box;
    return box;
}

void showError(const QString &message)
{
    if (errorBox())
        errorBox()(message);
    else
        MsgError(message);
}

// A string literal of SQL: quotes doubled, so no text can leave the literal.
QString quotedStr(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

} // namespace

TDM::TDM(QObject *parent)
    : QObject(parent)
{
    DataModuleCreate();
}

TDM::~TDM()
{
    DataModuleDestroy();
}

void TDM::SetLoginDialog(LoginDialogFunc dialog)
{
    loginDialog() = std::move(dialog);
}

void TDM::SetErrorBox(ErrorBoxFunc box)
{
    errorBox() = std::move(box);
}

void TDM::DataModuleCreate()
{
    // Server and engine messages are shown in the user's language.
    fb::Error::setTranslator([](const QString &message) { return LxTr(message); });

    m_db = std::make_unique<fb::Database>();
    m_db->params().role = QStringLiteral("VELMOR_OPERATOR");
    m_db->params().charset = QStringLiteral("WIN1251");
    m_db->params().dialect = 3;
    connect(m_db.get(), &fb::Database::connectionLost, this, &TDM::DBLostConnect);

    m_tran = std::make_unique<fb::Transaction>(*m_db);
    m_usersTran = std::make_unique<fb::Transaction>(*m_db);

    m_userRecord = std::make_unique<fb::DataSet>(*m_usersTran);
    m_userRecord->setObjectName(QStringLiteral("dsUsers"));
    m_userRecord->setSelectSql(QStringLiteral("SELECT SEC.UGID, SEC.UGNAME, SEC.SETTINGS, "
                                              "SEC.COLORSETTINGS, SEC.OPTIONS FROM "
                                              "VW_SEC_USERSGROUPS SEC @Passwd%"));
    m_userRecord->setUpdateTable(QStringLiteral("VW_SEC_USERSGROUPS"), {QStringLiteral("UGID")});
    connect(m_userRecord.get(), &fb::DataSet::beforeOpen, this, &TDM::dsUsersBeforeOpen);

    m_parameters = std::make_unique<fb::DataSet>(*m_tran);
    m_parameters->setObjectName(QStringLiteral("dsParameters"));
    m_parameters->setSelectSql(
            QStringLiteral("SELECT PARAMETERNAME, PARAMETERVALUE FROM PARAMETERS"));

    m_rights = std::make_unique<TDMRights>(*m_usersTran);
    m_journal = std::make_unique<TDMJournal>(*m_db);
    m_userSettings = std::make_unique<TDMUserSettings>(*m_userRecord, *m_usersTran);

    m_images = std::make_unique<TLxImageList>();
    const QString images = GetBinFileName(QStringLiteral("images.bmp"));
    if (!m_images->loadImagesBitmap(images))
        Log(QStringLiteral("Images not loaded: %1").arg(images), elWarning);
}

void TDM::DataModuleDestroy()
{
    if (m_db->isConnected()) {
        try {
            Logout();
        } catch (const std::exception &e) {
            Log(QStringLiteral("TDM.Logout: %1").arg(ErrorMessage(e)), elError);
        }
    }
    // Statements and transactions go before the connection they belong to.
    m_userSettings.reset();
    m_journal.reset();
    m_rights.reset();
    m_userRecord.reset();
    m_parameters.reset();
    m_tran.reset();
    m_usersTran.reset();
    if (m_db->isConnected())
        m_db->disconnect();
    m_db.reset();
    m_images.reset();
}

QString TDM::DatabaseNameFromRegistry(bool &personal)
{
    const QString serverName = GetRegValue(rgVelmKey(), QStringLiteral("ServerName"));
    const QString dbName = GetRegValue(rgVelmKey(), QStringLiteral("DBName"));
    personal = serverName.compare(QLatin1String(PersonalServerName), Qt::CaseInsensitive) == 0;
    if (serverName.isEmpty() || personal)
        return dbName;
    return serverName + QLatin1Char(':') + dbName;
}

bool TDM::Login(const QString &user, const QString &password, bool showDialog)
{
    Log(QStringLiteral("Login"), elInfo);
    m_personal = false;
    m_loginCancelled = false;
    if (m_databaseName.isEmpty()) {
        m_db->params().databaseName = DatabaseNameFromRegistry(m_personal);
    } else {
        m_db->params().databaseName = m_databaseName;
        m_personal = !m_databaseName.contains(QLatin1Char(':'));
    }
    m_userName = user;

    if (!showDialog) {
        if (!TryConnect(user, password, true))
            return false;
    } else if (password.isEmpty() || !TryConnect(user, password, false)) {
        QString dialogUser = user;
        QString dialogPassword = password;
        const LoginDialogFunc &dialog = loginDialog() ? loginDialog() : TfmLogin::Execute;
        do {
            if (!dialog(dialogUser, dialogPassword)) {
                m_loginCancelled = true;
                return false;
            }
        } while (!TryConnect(dialogUser, dialogPassword, true));
        m_userName = dialogUser;
    }

    try {
        if (!m_userRecord->isOpen())
            m_userRecord->open();
        if (m_userRecord->isEmpty()) {
            Log(QStringLiteral("Login: the user %1 is not registered").arg(m_userName), elError);
            showError(LxTr("Пользователь не зарегистрирован"));
            return false;
        }

        m_journal->Open();

        PrepareUserParams();
        UpdateRights();
        return true;
    } catch (const std::exception &e) {
        // A database that refuses a write (a read-only file, a missing grant) or the user's
        // files: the login ends here, its journal row (when one was written) is closed and the
        // connection too, so nothing of it is left for the end of the run.
        const QString message = ErrorMessage(e);
        Log(QStringLiteral("Login: ") + message, elError);
        m_rights->Unload();
        try {
            Logout();
        } catch (const std::exception &closing) {
            Log(QStringLiteral("Login: ") + ErrorMessage(closing), elError);
        }
        m_journal->Forget();
        showError(message);
        return false;
    }
}

bool TDM::TryConnect(const QString &user, const QString &password, bool showError)
{
    try {
        CloseDataSets();
        if (m_db->isConnected())
            m_db->disconnect();
        m_db->params().userName = user;
        m_db->params().password = password;
        m_db->connect();
        if (m_personal) {
            m_userRecord->open();
            if (m_userRecord->isEmpty())
                throw LxError(LxTr(WrongLoginMessage));
        }
        return true;
    } catch (const fb::Error &e) {
        // A local file takes any name; a name that was never made a user of the program has
        // no right to read the user records, which is the same wrong login.
        const bool wrongLogin = e.isLoginError() || (m_personal && e.hasGdsCode(NoPrivilegeCode));
        if (!e.isLoginError())
            Log(e.message(), elWarning);
        if (showError)
            ::showError(wrongLogin ? LxTr(WrongLoginMessage) : e.message());
    } catch (const std::exception &e) {
        if (showError)
            ::showError(ErrorMessage(e));
    }
    return false;
}

void TDM::dsUsersBeforeOpen()
{
    // A server checks the password itself; a local file does not, so the stored one is compared.
    if (!m_personal) {
        m_userRecord->setMacroToDefault(QStringLiteral("Passwd"));
        return;
    }
    // The stored text is the Base64 of the password's windows-1251 bytes; a password outside
    // ASCII may also have been stored from its UTF-8 bytes, which is accepted as well. No
    // operator may read the stored passwords: the database compares them with the connected
    // user's own and answers only whether one matched.
    const QString password = m_db->params().password;
    QStringList candidates;
    for (const QString &text : {QString::fromLatin1(m_db->charset().encode(password).toBase64()),
                                QString::fromLatin1(password.toUtf8().toBase64())}) {
        // A text longer than a stored password can be matches none; the procedure would
        // refuse it as too long.
        if (text.size() <= MaxStoredPasswordLength)
            candidates << quotedStr(text);
    }
    m_userRecord->setMacro(QStringLiteral("Passwd"),
                           candidates.isEmpty()
                                   ? QStringLiteral("where 1 = 0")
                                   : QStringLiteral("where (select MATCHED from "
                                                    "SP_CHECK_PASSWORD(%1, %2)) = 1")
                                             .arg(candidates.front(), candidates.back()));
}

void TDM::CloseDataSets()
{
    m_userRecord->close();
    m_rights->Close();
    m_parameters->close();
}

qint64 TDM::JournalID() const
{
    return m_journal->Id();
}

QString TDM::PasswordForUpdater() const
{
    // The connection keeps the password of the last connect, the login's own after a login;
    // no second copy is kept.
    return m_db->params().password;
}

const QString &TDM::TempDir() const
{
    return m_userSettings->TempDir();
}

void TDM::SetTempDir(const QString &dir)
{
    m_userSettings->SetTempDir(dir);
}

bool TDM::RightsLoaded() const
{
    return m_rights->Loaded();
}

const QStringList &TDM::AllRights() const
{
    return m_rights->AllRights();
}

const QStringList &TDM::AllowedRights() const
{
    return m_rights->AllowedRights();
}

void TDM::PrepareUserParams()
{
    m_userSettings->PrepareUserParams();
}

void TDM::UpdateRights()
{
    m_rights->Update();
}

bool TDM::HasRight(const QString &actionName) const
{
    return m_rights->HasRight(m_userName, actionName);
}

qint64 TDM::Journal(const QString &msg,
                    const QVariant &mName,
                    const QVariant &action,
                    int transactionHandle,
                    qint64 parentId)
{
    return m_journal->Write(msg, mName, action, transactionHandle, parentId);
}

void TDM::Logout()
{
    if (!m_db->isConnected())
        return;
    Log(QStringLiteral("Begin TDM.Logout"), elInfo);
    try {
        m_userSettings->StoreSettingsFile();
        if (m_usersTran->isActive())
            m_usersTran->commit();
        m_journal->Close();
    } catch (...) {
        // The connection closes anyway (open work rolls back); the caller learns why.
        CloseDataSets();
        m_db->disconnect();
        Log(QStringLiteral("End TDM.Logout"), elInfo);
        throw;
    }
    CloseDataSets();
    m_db->disconnect();
    m_journal->Forget();
    Log(QStringLiteral("End TDM.Logout"), elInfo);
}

bool TDM::ExecuteSQL(fb::Transaction *transaction, const QString &sql, bool showError)
{
    std::unique_ptr<fb::Transaction> own;
    if (!transaction) {
        own = std::make_unique<fb::Transaction>(*m_db);
        transaction = own.get();
    }
    bool result = false;
    try {
        fb::Query query(*transaction, sql);
        query.setParamCheck(false);
        transaction->ensureStarted();
        query.execute();
        result = true;
    } catch (const std::exception &e) {
        if (showError)
            TLxErrorHandle::OnError(this, e);
        else
            Log(QStringLiteral("ExecuteSQL: %1").arg(ErrorMessage(e)), elWarning);
    }
    if (own) {
        try {
            if (own->isActive())
                own->commit();
        } catch (const std::exception &e) {
            result = false;
            if (showError)
                TLxErrorHandle::OnError(this, e);
        }
    }
    return result;
}

QString TDM::GetParameter(const QString &name)
{
    // Read once: later changes to PARAMETERS are seen after the next login only.
    if (!m_parameters->isOpen())
        m_parameters->open();
    if (!m_parameters->locate(QStringLiteral("PARAMETERNAME"), name))
        throw LxError(FormatText(LxTr("Параметр \"%s\" не найден."), {name}));
    return m_parameters->fieldValue(QStringLiteral("PARAMETERVALUE")).toString();
}

void TDM::DoBackup()
{
    TDMBackup(*m_db, m_personal).Make();
}

QByteArray TDM::UserOptionsBlob() const
{
    return m_userSettings->OptionsBlob();
}

QByteArray TDM::UserColorSettingsBlob() const
{
    return m_userSettings->ColorSettingsBlob();
}

void TDM::SaveUserOptionsBlob(const QByteArray &data)
{
    m_userSettings->SaveOptionsBlob(data);
}

void TDM::SaveUserColorSettingsBlob(const QByteArray &data)
{
    m_userSettings->SaveColorSettingsBlob(data);
}

void TDM::DBLostConnect(const QString &message)
{
    Log(message, elError);
    showError(message);
    emit lostConnection(message);
    // The connection cannot come back: the application ends.
    QMetaObject::invokeMethod(
            QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

TDM *CreateDM()
{
    if (!DM)
        DM = new TDM;
    return DM;
}

void DestroyDM()
{
    delete DM;
    DM = nullptr;
}
