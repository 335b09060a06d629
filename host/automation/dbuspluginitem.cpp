/*
 * Exposes one plug-in item by its position in the application's collection. Each slot looks the
 * item up again through item(), so a position past the end of the collection fails with a bus
 * error and never reaches the plug-in. Execute does not call the plug-in directly. It first checks
 * the data module's right for the action, then builds the Action element a menu entry holds and
 * runs it through TMenuBuilder::RunPluginCommand.
 */
#include "dbuspluginitem.h"

#include "dbusplugins.h"
#include "menuutils.h"
#include "velmapplication.h"
#include "velmorbus.h"

#include <lxlib/lxnls.h>
#include <velmdm/tdm.h>
#include <velmtypelib/ivelmpluginitem.h>
#include <velmtypelib/ivelmplugins.h>

#include <QDomDocument>
#include <QDomElement>

TDBusPluginItem::TDBusPluginItem(TVelmApplication &application,
                                 TDBusPlugins &plugins,
                                 int position,
                                 QObject *parent)
    : TDBusFace(application, parent)
    , m_plugins(plugins)
    , m_position(position)
{}

IVelmPluginItem &TDBusPluginItem::item() const
{
    IVelmPlugins &plugins = m_plugins.Collection();
    // The collection is read on every call, so an item removed since its path was published gives
    // an error and not a stale reference.
    if (m_position >= plugins.Count())
        throw TDBusFailure(VelmorBus::Failed, LxTr("Нет модуля с номером %1").arg(m_position));
    return *plugins.Item(m_position);
}

QDBusObjectPath TDBusPluginItem::Application()
{
    return Guarded([&] {
        // item() runs here only for its check, so the path is returned only while the item exists.
        item();
        return QDBusObjectPath(QLatin1String(VelmorBus::ApplicationPath));
    });
}

bool TDBusPluginItem::Connect()
{
    return Guarded([&] { return item().Connect(); });
}

void TDBusPluginItem::SetConnect(bool connect)
{
    Guarded([&] { item().SetConnect(connect); });
}

QString TDBusPluginItem::Description()
{
    return Guarded([&] { return item().Description(); });
}

void TDBusPluginItem::SetDescription(const QString &description)
{
    Guarded([&] { item().SetDescription(description); });
}

QString TDBusPluginItem::Guid()
{
    // QUuid writes lowercase hex, so toUpper gives the braced, upper-case form.
    return Guarded([&] { return item().Guid().toString(QUuid::WithBraces).toUpper(); });
}

QString TDBusPluginItem::ProgId()
{
    return Guarded([&] { return item().ProgId(); });
}

QDBusVariant TDBusPluginItem::Execute(const QVariantMap &params)
{
    return Guarded([&] {
        IVelmPluginItem &plugin = item();
        const QString action = params.value(QStringLiteral("Action")).toString();
        if (action.isEmpty())
            throw TDBusFailure(VelmorBus::InvalidArgs,
                               LxTr("Не указано действие модуля (параметр Action)."));
        // Without a data module the right is not checked.
        if (DM && !DM->HasRight(action))
            throw TDBusFailure(
                    VelmorBus::AccessDenied,
                    LxTr("Недостаточно прав для выполнения действия \"%1\"").arg(action));
        // The menu's element for this command: the plug-in, the action's name (its right) and
        // the parameters as texts.
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("Action"));
        element.setAttribute(QStringLiteral("Name"), action);
        element.setAttribute(QStringLiteral("Plugin"), plugin.FriendlyName());
        QDomElement list = document.createElement(QStringLiteral("Params"));
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            QVariant value = it.value();
            // Values that arrive wrapped in a variant are unwrapped first, and FromBus refuses a
            // container among them.
            if (value.userType() == qMetaTypeId<QDBusVariant>())
                value = FromBus(value.value<QDBusVariant>());
            QDomElement param = document.createElement(QStringLiteral("Param"));
            param.setAttribute(QStringLiteral("Name"), it.key());
            // Every parameter becomes text through ToBus: a date as yyyy-MM-dd, a null as an empty
            // string, a bool as "true" or "false".
            param.setAttribute(QStringLiteral("Value"), ToBus(value).toString());
            list.appendChild(param);
        }
        element.appendChild(list);
        QString failure;
        // Errors go to the lambda and not to a message box. Each message overwrites the previous
        // one, so the last one reported becomes a Failed error.
        TMenuBuilder::RunPluginCommand(element,
                                       &m_plugins.Collection(),
                                       [&](const QString &message) { failure = message; });
        if (!failure.isEmpty())
            throw TDBusFailure(VelmorBus::Failed, failure);
        // The menu's command gives no result back.
        return QDBusVariant(QString());
    });
}

QString TDBusPluginItem::FriendlyName()
{
    return Guarded([&] { return item().FriendlyName(); });
}

bool TDBusPluginItem::BeforeApplClose()
{
    return Guarded([&] { return item().BeforeApplClose(); });
}
