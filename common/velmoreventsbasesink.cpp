/*
 * Connects an event sink to a source object's connection point and routes incoming method calls to
 * DoInvoke. Connect resolves the point through PointOf and advises. Only after both succeed does
 * it record the point and cookie and take a reference on the source. Disconnect undoes this,
 * ignoring failures of Unadvise and Release. m_source doubles as the connected flag: Disconnect
 * returns at once while it is null, which makes the destructor's call harmless on a sink that
 * never connected.
 */
#include "velmoreventsbasesink.h"

#include <lxlib/lxerror.h>

#include <exception>
#include <utility>

namespace {

// Checks three things in order, each failure raising its own LxError: there is a source, it is a
// connection-point container, and it has a point for this interface. The last message names the
// interface id in braces and upper case.
IConnectionPoint *PointOf(IVelmUnknown *source, const QUuid &iid)
{
    if (!source)
        throw LxError(QStringLiteral("There is no source object"));
    auto container = dynamic_cast<IConnectionPointContainer *>(source);
    if (!container)
        throw LxError(QStringLiteral("The source object offers no events"));
    IConnectionPoint *point = container->FindConnectionPoint(iid);
    if (!point)
        throw LxError(QStringLiteral("The source object offers no events %1")
                              .arg(iid.toString(QUuid::WithBraces).toUpper()));
    return point;
}

} // namespace

TVelmorEventsBaseSink::TVelmorEventsBaseSink(const QUuid &iid)
    : m_iid(iid)
{}

TVelmorEventsBaseSink::~TVelmorEventsBaseSink()
{
    Disconnect();
}

void TVelmorEventsBaseSink::Connect(IVelmUnknown *source)
{
    // Reconnecting first lets go of any earlier source and its advise.
    Disconnect();
    try {
        IConnectionPoint *point = PointOf(source, m_iid);
        m_cookie = point->Advise(this);
        m_point = point;
    } catch (const std::exception &error) {
        throw LxError(
                QStringLiteral("Unable to connect %1.\r%2").arg(ClassName(), ErrorMessage(error)));
    }
    // The source reference is taken only on success, so a failed Connect leaves nothing to
    // release.
    source->AddRef();
    m_source = source;
}

void TVelmorEventsBaseSink::Disconnect()
{
    if (!m_source)
        return;
    try {
        m_point->Unadvise(m_cookie);
    } catch (...) {
        // The source may have dropped its sinks already; the sink lets go of it anyway.
    }
    // m_source is cleared before Release runs, so the sink already reports itself disconnected
    // while the source lets go.
    IVelmUnknown *source = std::exchange(m_source, nullptr);
    m_point = nullptr;
    m_cookie = 0;
    try {
        source->Release();
    } catch (...) {
    }
}

IVelmDispatch *TVelmorEventsBaseSink::QueryInterface(const QUuid &iid)
{
    if (iid == IID_IVelmUnknown || iid == IID_IVelmDispatch || iid == m_iid)
        return this;
    return nullptr;
}

HRESULT TVelmorEventsBaseSink::Invoke(int dispid,
                                      InvokeKind kind,
                                      const QVariantList &args,
                                      QVariant *result)
{
    if (kind != InvokeKind::Method)
        throw LxError(QStringLiteral("%1 only supports sinking of method calls!").arg(ClassName()));
    return DoInvoke(dispid, args, result);
}

QString TVelmorEventsBaseSink::ClassName() const
{
    return QStringLiteral("TVelmorEventsBaseSink");
}

// The base sink knows no events, so every dispid is answered as not found.
HRESULT TVelmorEventsBaseSink::DoInvoke(int, const QVariantList &, QVariant *)
{
    return DISP_E_MEMBERNOTFOUND;
}
