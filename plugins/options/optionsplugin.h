#pragma once

#include <velmplugin/velmplugin.h>

#include <functional>

// The plug-in object of the administration. Execute runs "OptionsView" (the administration
// window, modal) and "ColorSettingsView" (the colour settings, modal), each only for a user who
// holds its right, whoever calls; any other action answers false.
class TOptionsPlugin : public TVelmPlugin
{
public:
    TOptionsPlugin();

    // Shows a modal window; tests replace it to see which window would open.
    static std::function<void(const char *window)> ShowWindowHook;

protected:
    QVariant DoExecute(ILxParams *params) override;
};
