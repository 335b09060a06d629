#pragma once

#include "dbusface.h"

#include <velmtypelib/comtypes.h>

#include <QDBusVariant>

class IVelmData;

// IVelmData on the bus (/Application/Data, org.velmor.Velmor5.Data.xml) and its events as the
// signals OnBeforeScroll and OnAfterScroll. Every member needs a login and the register.
//
// The application's data object is taken on the first call (Attach): taking it attaches it to
// the register, which changes what the register does on its own when it opens and closes, so
// that happens only once a client asks for it. It is then connected as a sink of the data
// object's events until this object goes.
class TDBusData : public TDBusFace, public IVelmDispatch
{
    Q_OBJECT

public:
    explicit TDBusData(TVelmApplication &application, QObject *parent = nullptr);
    ~TDBusData() override;

    // Takes the application's data object and connects to its events (once).
    void Attach();

    int AddRef() override { return 1; }
    int Release() override { return 1; }
    HRESULT
    Invoke(int dispid, InvokeKind kind, const QVariantList &args, QVariant *result) override;

public slots:
    void Refresh(bool fullRefresh);
    QDBusVariant GetData(const QString &fieldName);
    bool Locate(const QDBusVariant &id);
    int GetSelCount();
    QString GetSelectedList(const QString &fieldName);
    QString GetSelectedList(const QString &fieldName, const QString &delimiter);
    QString UserName();
    // Always empty: a password never leaves the host.
    QString Password();
    QString DBName();
    bool IsEmpty();
    QString GetSQL(const QString &fields);
    QString GetSQL(const QString &fields, int historyMode);
    QString GetSQL(const QString &fields, int historyMode, int maxRecords);
    QString GetAliasForField(const QString &fieldName);
    QString GetAliasForField(const QString &fieldName, int historyMode);
    // Refused: the handle names a transaction of the caller's own process.
    int FillSelectedList(int transactionHandle);

signals:
    void OnBeforeScroll();
    void OnAfterScroll();

private:
    IVelmData &data();
    void disconnectEvents();

    IVelmData *m_data = nullptr; // one reference while attached
    IConnectionPoint *m_events = nullptr;
    quint32 m_cookie = 0;
};
