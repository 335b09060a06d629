/*
 * Declares a face of IVelmApplication whose Qt properties and invokable methods let scripts and
 * templates reach the application by member name. The QObject-typed properties let a script go on
 * from the application to its plugins, data and user options. iface() hands the raw interface
 * back, so code that receives this face as a plain QObject can unwrap it.
 */
#pragma once

#include "typelib_global.h"

#include <lxlib/lxlog.h>

#include <QDate>
#include <QObject>
#include <QVariant>

class IVelmApplication;

// IVelmApplication for callers that bind by member name (scripts, templates). Wraps the
// interface without owning it; the interfaces it returns come as their own faces.
class VELMTYPELIB_EXPORT VelmApplicationObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(QObject *Plugins READ Plugins)
    Q_PROPERTY(QObject *Appl READ Appl)
    Q_PROPERTY(QString TempDir READ TempDir)
    Q_PROPERTY(QObject *Data READ Data)
    Q_PROPERTY(QObject *UserOptions READ UserOptions)
    Q_PROPERTY(QDate CurrentDate READ CurrentDate WRITE SetCurrentDate)

public:
    explicit VelmApplicationObject(IVelmApplication *appl, QObject *parent = nullptr);

    // Returns the wrapped pointer unchanged; VelmPluginObject::Init uses it to pass the raw
    // application on to a plugin.
    IVelmApplication *iface() const { return m_appl; }

    bool Visible() const;
    void SetVisible(bool visible);
    QObject *Plugins();
    QObject *Appl();
    QString TempDir() const;
    QObject *Data();
    QObject *UserOptions();
    QDate CurrentDate() const;
    void SetCurrentDate(const QDate &date);

    // level defaults to elInfo, so a script may call Log with the message alone.
    Q_INVOKABLE void Log(const QString &message, int level = elInfo);
    Q_INVOKABLE bool
    Login(const QString &user, const QString &password, bool showLoginDialog = false);
    Q_INVOKABLE void Quit();
    // Only msg is required; the empty QVariant and zero defaults let a script pass just the
    // message or its first few arguments.
    Q_INVOKABLE void Journal(const QString &msg,
                             const QVariant &mname = {},
                             const QVariant &action = {},
                             int transactionHandle = 0,
                             int parentId = 0);
    Q_INVOKABLE void SaveUserOptions();
    Q_INVOKABLE void SaveUserColorSettings();
    Q_INVOKABLE void ScreenRefresh();

private:
    // Not owned, so this face must not be used after the application it wraps is gone.
    IVelmApplication *m_appl;
};
