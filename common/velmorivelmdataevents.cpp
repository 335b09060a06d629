/*
 * Maps the two scroll dispids to the OnBeforeScroll and OnAfterScroll callbacks. The chosen
 * callback runs under SafeCall labelled with the class name. Any other dispid answers
 * DISP_E_MEMBERNOTFOUND. A known dispid whose callback is empty still answers S_OK.
 */
#include "velmorivelmdataevents.h"

#include "callfailure.h"

#include <lxlib/lxsafecall.h>
#include <velmtypelib/ivelmdataevents.h>

TVelmorIVelmDataEvents::TVelmorIVelmDataEvents()
    : TVelmorEventsBaseSink(IID_IVelmDataEvents)
{}

QString TVelmorIVelmDataEvents::ClassName() const
{
    return QStringLiteral("TVelmorIVelmDataEvents");
}

HRESULT TVelmorIVelmDataEvents::DoInvoke(int dispid, const QVariantList &, QVariant *)
{
    const std::function<void()> *handler = nullptr;
    switch (static_cast<IVelmDataEventsDispid>(dispid)) {
    case IVelmDataEventsDispid::OnBeforeScroll:
        handler = &OnBeforeScroll;
        break;
    case IVelmDataEventsDispid::OnAfterScroll:
        handler = &OnAfterScroll;
        break;
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
    if (*handler)
        SafeCall(*handler, CallFailure(ClassName()));
    return S_OK;
}
