/*
 * Builds the bus objects and their adaptors, then publishes them on a D-Bus connection. The
 * constructor makes the data, application and plug-ins objects children of the server. Start
 * registers their paths, then one path per current plug-in item, and only then claims the service
 * name. Each path that registers is recorded in m_paths, so the destructor can release the name
 * and then unregister the paths in reverse order.
 */
#include "automationserver.h"

#include "ApplicationAdaptor.h"
#include "DataAdaptor.h"
#include "PluginItemAdaptor.h"
#include "PluginsAdaptor.h"
#include "dbusapplication.h"
#include "dbusdata.h"
#include "dbuspluginitem.h"
#include "dbusplugins.h"
#include "velmapplication.h"
#include "velmorbus.h"

#include <lxlib/lxlog.h>
#include <lxlib/lxnls.h>
#include <velmtypelib/ivelmplugins.h>

#include <QDBusConnectionInterface>

TAutomationServer::TAutomationServer(TVelmApplication &application,
                                     ErrorBox errorBox,
                                     const QDBusConnection &connection,
                                     QObject *parent)
    : QObject(parent)
    , m_application(application)
    , m_connection(connection)
{
    m_data = new TDBusData(application, this);
    // The adaptor becomes a child of m_data, and publishing with ExportAdaptors exposes the
    // adaptor's interface rather than the object's own slots.
    new DataAdaptor(m_data);
    m_applicationFace = new TDBusApplication(application, *m_data, std::move(errorBox), this);
    new ApplicationAdaptor(m_applicationFace);
    m_plugins = new TDBusPlugins(
            application, [this](int position) { return ItemPath(position); }, this);
    new PluginsAdaptor(m_plugins);
}

TAutomationServer::~TAutomationServer()
{
    if (m_started)
        m_connection.unregisterService(QLatin1String(VelmorBus::Service));
    // Items first: a parent path goes with its children.
    for (auto it = m_paths.crbegin(); it != m_paths.crend(); ++it)
        m_connection.unregisterObject(*it);
}

bool TAutomationServer::publish(const QString &path, QObject *object, QString *error)
{
    if (m_connection.registerObject(path, object, QDBusConnection::ExportAdaptors)) {
        m_paths << path;
        return true;
    }
    if (error)
        *error = LxTr("Не удалось опубликовать объект %1 на шине D-Bus.").arg(path);
    return false;
}

bool TAutomationServer::Start(QString *error)
{
    if (m_started)
        return true;
    if (!m_connection.isConnected()) {
        if (error)
            *error = LxTr("Нет подключения к сеансовой шине D-Bus: %1")
                             .arg(m_connection.lastError().message());
        return false;
    }
    if (!publish(QLatin1String(VelmorBus::ApplicationPath), m_applicationFace, error)
        || !publish(QLatin1String(VelmorBus::DataPath), m_data, error)
        || !publish(QLatin1String(VelmorBus::PluginsPath), m_plugins, error))
        return false;
    // Items present now are published before the name is taken, so they already exist when the
    // name becomes visible. Items added later are published on their first ItemPath request.
    if (IVelmPlugins *plugins = m_application.Plugins())
        for (int i = 0; i < plugins->Count(); ++i)
            ItemPath(i);
    if (!m_connection.registerService(QLatin1String(VelmorBus::Service))) {
        if (error)
            *error = LxTr("Имя %1 на шине D-Bus занято другой программой: %2")
                             .arg(QLatin1String(VelmorBus::Service),
                                  m_connection.lastError().message());
        return false;
    }
    // Only a fully successful Start sets the flag, and the flag is also what makes the destructor
    // release the service name.
    m_started = true;
    Log(QStringLiteral("D-Bus service ") + QLatin1String(VelmorBus::Service)
                + QStringLiteral(" started"),
        elInfo);
    return true;
}

QDBusObjectPath TAutomationServer::ItemPath(int position)
{
    const QString path
            = QLatin1String(VelmorBus::PluginsPath) + QLatin1Char('/') + QString::number(position);
    if (!m_items.contains(position)) {
        auto item = new TDBusPluginItem(m_application, *m_plugins, position, this);
        new PluginItemAdaptor(item);
        m_items.insert(position, item);
        // The item is kept in m_items whether or not publishing succeeds, so each position is
        // created and published at most once.
        publish(path, item, nullptr);
    }
    return QDBusObjectPath(path);
}
