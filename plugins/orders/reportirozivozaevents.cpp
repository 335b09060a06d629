/*
 * Receives the template engine's IRoZivozaEvents calls as a sink and hands each dispid to its
 * std::function handler. An unset handler turns the event into a no-op that still answers S_OK.
 * Only an unknown dispid gives DISP_E_MEMBERNOTFOUND.
 */
#include "reportirozivozaevents.h"

#include <velmordertemplates/irozivozaevents.h>

TReportIRoZivozaEvents::TReportIRoZivozaEvents()
    : TVelmorEventsBaseSink(IID_IRoZivozaEvents)
{}

HRESULT TReportIRoZivozaEvents::DoInvoke(int dispid, const QVariantList &args, QVariant *)
{
    switch (IRoZivozaEventsDispid(dispid)) {
    case IRoZivozaEventsDispid::OnProgress:
        if (OnProgress) {
            // The third argument carries a pointer to the engine's cancel flag. The handler sees
            // its current value and may change it, and the answer is written back only through an
            // existing pointer. With a null pointer, cancel starts false and the answer is lost.
            const RzCancelFlag flag = args.value(2).value<RzCancelFlag>();
            bool cancel = flag.cancel && *flag.cancel;
            OnProgress(this, args.value(0).toInt(), args.value(1).toInt(), cancel);
            if (flag.cancel)
                *flag.cancel = cancel;
        }
        return S_OK;
    case IRoZivozaEventsDispid::OnBeginTemplate:
        if (OnBeginTemplate)
            OnBeginTemplate(this, args.value(0).toInt());
        return S_OK;
    case IRoZivozaEventsDispid::OnEndTemplate:
        if (OnEndTemplate)
            OnEndTemplate(this, args.value(0).toInt());
        return S_OK;
    case IRoZivozaEventsDispid::OnMessage:
        if (OnMessage)
            OnMessage(this, args.value(0).toString(), args.value(1).toString());
        return S_OK;
    case IRoZivozaEventsDispid::OnStage:
        if (OnStage)
            OnStage(this, args.value(0).toInt());
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}
