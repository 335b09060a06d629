/*
 * Opens the plans window modally once the view right is checked; parameters are ignored and
 * nothing is returned.
 */
#include "placeplanplugin.h"

#include "fmplaceplan.h"

#include <velmdm/requireright.h>

TPlacePlanPlugin::TPlacePlanPlugin()
    : TVelmPlugin(QStringLiteral("PlacePlan"))
{}

QVariant TPlacePlanPlugin::DoExecute(ILxParams *)
{
    RequireRight(QStringLiteral("actPlacePlanView"));
    TfmPlacePlan window(Application());
    window.exec();
    return {};
}
