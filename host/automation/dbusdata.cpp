/*
 * Bridges the application's data object to the bus. Attach takes one reference to it and, when it
 * is a connection-point container, registers this object as the sink of its events, keeping the
 * cookie for Unadvise. Invoke turns the two scroll events into Qt signals. Each slot goes through
 * data(), which checks login and main window and attaches on first use, then forwards inside
 * Guarded; the destructor disconnects the events and releases the reference.
 */
#include "dbusdata.h"

#include "velmapplication.h"
#include "velmorbus.h"

#include <lxlib/lxnls.h>
#include <velmtypelib/ivelmdata.h>
#include <velmtypelib/ivelmdataevents.h>

TDBusData::TDBusData(TVelmApplication &application, QObject *parent)
    : TDBusFace(application, parent)
{}

TDBusData::~TDBusData()
{
    disconnectEvents();
}

void TDBusData::Attach()
{
    if (m_data)
        return;
    // Only the first call gets here, and without a main window it throws before anything is taken.
    RequireRegister();
    IVelmData *data = Application().Data();
    data->AddRef();
    m_data = data;
    if (auto container = dynamic_cast<IConnectionPointContainer *>(data)) {
        m_events = container->FindConnectionPoint(IID_IVelmDataEvents);
        // A data object without the container or the event point is still attached, only without
        // events.
        if (m_events)
            m_cookie = m_events->Advise(this);
    }
}

void TDBusData::disconnectEvents()
{
    // A cookie of 0 means no sink was registered, so Unadvise is skipped.
    if (m_events && m_cookie)
        m_events->Unadvise(m_cookie);
    m_events = nullptr;
    m_cookie = 0;
    // std::exchange clears m_data before Release, so running this again releases nothing a second
    // time.
    if (IVelmData *data = std::exchange(m_data, nullptr))
        data->Release();
}

HRESULT TDBusData::Invoke(int dispid, InvokeKind, const QVariantList &, QVariant *)
{
    switch (IVelmDataEventsDispid(dispid)) {
    case IVelmDataEventsDispid::OnBeforeScroll:
        emit OnBeforeScroll();
        return S_OK;
    case IVelmDataEventsDispid::OnAfterScroll:
        emit OnAfterScroll();
        return S_OK;
    }
    // Dispids other than the two scroll events are reported as unknown members.
    return DISP_E_MEMBERNOTFOUND;
}

IVelmData &TDBusData::data()
{
    RequireLogin();
    RequireRegister();
    Attach();
    return *m_data;
}

void TDBusData::Refresh(bool fullRefresh)
{
    Guarded([&] { data().Refresh(fullRefresh); });
}

QDBusVariant TDBusData::GetData(const QString &fieldName)
{
    return Guarded([&] { return QDBusVariant(ToBus(data().GetData(fieldName))); });
}

bool TDBusData::Locate(const QDBusVariant &id)
{
    return Guarded([&] { return data().Locate(FromBus(id)); });
}

int TDBusData::GetSelCount()
{
    return Guarded([&] { return data().GetSelCount(); });
}

QString TDBusData::GetSelectedList(const QString &fieldName)
{
    return GetSelectedList(fieldName, QString());
}

QString TDBusData::GetSelectedList(const QString &fieldName, const QString &delimiter)
{
    return Guarded([&] { return data().GetSelectedList(fieldName, delimiter); });
}

QString TDBusData::UserName()
{
    return Guarded([&] { return data().UserName(); });
}

QString TDBusData::Password()
{
    return Guarded([&] {
        // data() still runs, so Password fails like the other members when there is no login or no
        // main window.
        data();
        return QString();
    });
}

QString TDBusData::DBName()
{
    return Guarded([&] { return data().DBName(); });
}

bool TDBusData::IsEmpty()
{
    return Guarded([&] { return data().IsEmpty(); });
}

QString TDBusData::GetSQL(const QString &fields)
{
    return GetSQL(fields, 0, -1);
}

QString TDBusData::GetSQL(const QString &fields, int historyMode)
{
    return GetSQL(fields, historyMode, -1);
}

QString TDBusData::GetSQL(const QString &fields, int historyMode, int maxRecords)
{
    return Guarded([&] { return data().GetSQL(fields, historyMode, maxRecords); });
}

QString TDBusData::GetAliasForField(const QString &fieldName)
{
    return GetAliasForField(fieldName, 0);
}

QString TDBusData::GetAliasForField(const QString &fieldName, int historyMode)
{
    return Guarded([&] { return data().GetAliasForField(fieldName, historyMode); });
}

int TDBusData::FillSelectedList(int)
{
    return Guarded([&]() -> int {
        // As in Password, the login and main-window checks come first, so their errors take
        // precedence over this refusal.
        data();
        throw TDBusFailure(VelmorBus::InvalidArgs,
                           LxTr("Транзакция другой программы недоступна: TransactionHandle "
                                "называет транзакцию внутри velmor, список выбранных "
                                "записывается только в неё."));
    });
}
