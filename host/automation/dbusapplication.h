#pragma once

#include "dbusface.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

#include <functional>

class TDBusData;

// IVelmApplication on the bus (/Application, org.velmor.Velmor5.Application.xml). Before a
// login only Log, Login, TempDir, Appl and Quit answer.
class TDBusApplication : public TDBusFace
{
    Q_OBJECT

public:
    using ErrorBox = std::function<void(const QString &message)>;

    // errorBox: what the data module shows its errors with outside a Login of a client.
    TDBusApplication(TVelmApplication &application,
                     TDBusData &data,
                     ErrorBox errorBox,
                     QObject *parent = nullptr);

public slots:
    bool Visible();
    void SetVisible(bool visible);
    QDBusObjectPath Plugins();
    QDBusObjectPath Appl();
    void Log(const QString &message);
    void Log(const QString &message, int level);
    bool Login(const QString &user, const QString &password);
    // A refused login is an error with the data module's message; false when already logged in.
    bool Login(const QString &user, const QString &password, bool showLoginDialog);
    // With the register: closes its window, which asks the plug-ins and ends the run when they
    // agree; without: ends the run.
    void Quit();
    QString TempDir();
    QDBusObjectPath Data();
    QVariantMap UserOptions();
    void Journal(const QString &msg);
    void Journal(const QString &msg,
                 const QDBusVariant &mname,
                 const QDBusVariant &action,
                 int transactionHandle,
                 int parentId);
    QString CurrentDate();
    void SetCurrentDate(const QString &date);
    void SaveUserOptions();
    void SaveUserColorSettings();
    void ScreenRefresh();

private:
    TDBusData &m_data;
    ErrorBox m_errorBox;
};
