/*
 * Connects one registered plug-in to the host application and forwards calls to it. The
 * constructor takes the class id from the subkey name, reads LoadBehavior and FriendlyName, and
 * connects at once when LoadBehavior is 3. Connecting creates the object, checks that it is an
 * IVelmPlugin and calls Init before storing it, so m_plugin is set only for a plug-in whose Init
 * returned. Execute, BeforeApplClose and the release of the object all run through SafeCall with a
 * PluginFailure for the ProgID.
 */
#include "velmpluginitem.h"

#include "plugincall.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <lxlib/registry.h>
#include <velmcom/comregistry.h>
#include <velmcom/comserver.h>
#include <velmtypelib/ilxparams.h>
#include <velmtypelib/ivelmplugin.h>

namespace {

// Braced, upper-case text of the id, used only in the constructor's log line.
QString guidText(const QUuid &guid)
{
    return guid.toString(QUuid::WithBraces).toUpper();
}

} // namespace

TVelmPluginItem::TVelmPluginItem(IVelmApplication *application, const QString &subkey)
    : m_application(application)
    , m_progId(subkey)
{
    Log(QStringLiteral("Start PluginItem creation"), elInfo);
    // A subkey that parses as a braced class id is used as it is; any other name gives a null
    // QUuid and is looked up as a ProgID.
    m_guid = QUuid::fromString(subkey);
    if (m_guid.isNull())
        m_guid = ComRegistry::ClassIdFromProgId(subkey);
    Log(QStringLiteral("Found plugin: ") + m_progId + QStringLiteral("; GUID = ")
                + guidText(m_guid),
        elInfo);
    readRegistration();
    // An exception from connecting leaves the constructor, so no item exists for a start-time
    // plug-in that fails to connect.
    if (m_loadBehavior == 3)
        SetConnect(true);
    Log(QStringLiteral("End PluginItem creation"), elInfo);
}

TVelmPluginItem::~TVelmPluginItem()
{
    Log(QStringLiteral("Start PluginItem destroying"), elInfo);
    disconnectPlugin();
    Log(QStringLiteral("End PluginItem destroying. RefCount = ") + QString::number(RefCount()),
        elInfo);
}

void TVelmPluginItem::readRegistration()
{
    const Registry registry;
    const QString key = rgPluginsKey() + QLatin1Char('\\') + m_progId;
    // A subkey that has vanished leaves LoadBehavior at 0 and FriendlyName empty, so the item
    // exists but does not connect at creation.
    if (!registry.KeyExists(key))
        return;
    if (!registry.ValueExists(key, QStringLiteral("LoadBehavior")))
        throw LxError(LxTr("Не задано значение LoadBehavior модуля %1").arg(m_progId));
    bool isNumber = false;
    // Trimmed first, so " 3 " reads as 3.
    m_loadBehavior = registry.Value(key, QStringLiteral("LoadBehavior")).trimmed().toInt(&isNumber);
    if (!isNumber)
        throw LxError(LxTr("Значение LoadBehavior модуля %1 не является числом").arg(m_progId));
    m_friendlyName = registry.Value(key, QStringLiteral("FriendlyName"));
}

void TVelmPluginItem::SetConnect(bool connect)
{
    // Asking for the state the item is already in does nothing, so a second connect never creates
    // a second object.
    if (connect == Connect())
        return;
    if (connect)
        connectPlugin();
    else
        disconnectPlugin();
}

void TVelmPluginItem::connectPlugin()
{
    IVelmUnknown *object = CreateComObject(m_guid);
    auto *plugin = dynamic_cast<IVelmPlugin *>(object);
    if (!plugin) {
        object->Release();
        throw LxError(LxTr("Модуль %1 не реализует интерфейс IVelmPlugin").arg(m_progId));
    }
    // When Init throws, the object is released and the error passes on; m_plugin is assigned only
    // afterwards, so Connect() stays false.
    try {
        SafeCall([&] { plugin->Init(m_application); }, PluginFailure(m_progId));
    } catch (...) {
        plugin->Release();
        throw;
    }
    m_plugin = plugin;
}

void TVelmPluginItem::disconnectPlugin()
{
    // m_plugin is cleared before releasing, so Connect() is false even when the release fails.
    IVelmPlugin *plugin = m_plugin;
    m_plugin = nullptr;
    if (!plugin)
        return;
    try {
        SafeCall([plugin] { plugin->Release(); }, PluginFailure(m_progId));
    } catch (const LxError &error) {
        // The item lets go of the object either way; the fault is only worth a log line.
        Log(m_progId + QStringLiteral(": ") + error.message(), elAppException);
    }
}

QVariant TVelmPluginItem::Execute(ILxParams *params)
{
    if (!m_plugin)
        throw LxError(LxTr("Plugin is not connected."));
    // The Action parameter is checked with RequireRight before the plug-in sees the call; without
    // params no right is checked.
    if (params)
        RequireRight(params->Value(QStringLiteral("Action")).toString());
    return SafeCall([&] { return m_plugin->Execute(params); }, PluginFailure(m_progId));
}

bool TVelmPluginItem::BeforeApplClose()
{
    // A disconnected plug-in never holds up closing.
    if (!m_plugin)
        return true;
    return SafeCall([&] { return m_plugin->BeforeApplClose(); }, PluginFailure(m_progId));
}
