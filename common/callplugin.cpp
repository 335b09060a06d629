/*
 * Runs another plug-in by its friendly name through the host's plug-in list, connecting it just
 * for the call when it was not already connected. A missing application or plug-in list raises
 * LxError. The inputs are copied in order into a fresh parameter set and Execute's result is
 * returned. Any exception first restores the earlier connection state, then is rethrown as it
 * came.
 */
#include "callplugin.h"

#include "velmplugin.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmapplication.h>
#include <velmtypelib/ivelmpluginitem.h>
#include <velmtypelib/ivelmplugins.h>

QVariant
CallPlugin(const QString &friendlyName, const TPluginInputs &inputs, IVelmApplication *application)
{
    if (!application)
        application = TVelmPlugin::GlobalApplication();
    if (!application || !application->Plugins())
        throw LxError(FormatText(LxTr("Модуль \"%s\" недоступен"), {friendlyName}));
    IVelmPluginItem *item = application->Plugins()->Item(friendlyName);
    // A plug-in the user is working with stays connected: its windows live with its object.
    const bool wasConnected = item->Connect();
    if (!wasConnected)
        item->SetConnect(true);
    QVariant result;
    try {
        const std::unique_ptr<ILxParams> params = CoLxParams::Create();
        for (const auto &[name, value] : inputs)
            params->SetValue(name, value);
        result = item->Execute(params.get());
    } catch (...) {
        // A disconnect that fails inside the handler is only logged, so the rethrow still carries
        // the original failure.
        try {
            if (!wasConnected)
                item->SetConnect(false);
        } catch (const std::exception &error) {
            Log(QStringLiteral("%1: disconnect after a failure: %2")
                        .arg(friendlyName, ErrorMessage(error)),
                elError);
        }
        throw;
    }
    if (!wasConnected)
        item->SetConnect(false);
    return result;
}
