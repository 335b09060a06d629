/*
 * Sends the plug-in's two actions to their modal windows, matching action names without regard to
 * case; each action checks its own right before any window is built.
 */
#include "optionsplugin.h"

#include "fmcolorsettings.h"
#include "fmoptions.h"

#include <velmdm/requireright.h>
#include <velmtypelib/ilxparams.h>

// Empty by default, so DoExecute builds and runs the real dialogs.
std::function<void(const char *window)> TOptionsPlugin::ShowWindowHook;

TOptionsPlugin::TOptionsPlugin()
    : TVelmPlugin(QStringLiteral("Options"))
{}

QVariant TOptionsPlugin::DoExecute(ILxParams *params)
{
    const QString action = Action(*params);
    if (action.compare(QLatin1String("OptionsView"), Qt::CaseInsensitive) == 0) {
        RequireRight(QStringLiteral("actOptionsView"));
        // With a hook set, only the window's class name reaches it and no dialog is constructed;
        // the right has already been checked.
        if (ShowWindowHook) {
            ShowWindowHook("TfmOptions");
            return true;
        }
        TfmOptions window;
        window.exec();
        return true;
    }
    if (action.compare(QLatin1String("ColorSettingsView"), Qt::CaseInsensitive) == 0) {
        RequireRight(QStringLiteral("actColorSettingsView"));
        if (ShowWindowHook) {
            ShowWindowHook("TfmColorSettings");
            return true;
        }
        TfmColorSettings window(Application());
        window.exec();
        return true;
    }
    return false;
}
