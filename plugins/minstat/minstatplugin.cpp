/*
 * Names the plug-in MinStat; Execute requires the view right, then holds the packages window
 * modally until it closes.
 */
#include "minstatplugin.h"

#include "fmmain.h"

#include <velmdm/requireright.h>

TMinStatPlugin::TMinStatPlugin()
    : TVelmPlugin(QStringLiteral("MinStat"))
{}

QVariant TMinStatPlugin::DoExecute(ILxParams *)
{
    RequireRight(QStringLiteral("actMinStatView"));
    TfmMain window(Application());
    window.exec();
    return {};
}
