#pragma once

#include "dbusface.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariantMap>

class IVelmPluginItem;
class TDBusPlugins;

// IVelmPluginItem on the bus (/Application/Plugins/<position>,
// org.velmor.Velmor5.PluginItem.xml): the item at that position of the collection, looked up
// on every call.
class TDBusPluginItem : public TDBusFace
{
    Q_OBJECT

public:
    TDBusPluginItem(TVelmApplication &application,
                    TDBusPlugins &plugins,
                    int position,
                    QObject *parent = nullptr);

public slots:
    QDBusObjectPath Application();
    bool Connect();
    void SetConnect(bool connect);
    QString Description();
    void SetDescription(const QString &description);
    QString Guid();
    QString ProgId();
    // Runs the command named by the entry "Action" as the menu runs it: the user's right of the
    // action is checked, the plug-in connected when it is not, and the values handed over as
    // the menu's texts.
    QDBusVariant Execute(const QVariantMap &params);
    QString FriendlyName();
    bool BeforeApplClose();

private:
    IVelmPluginItem &item() const;

    TDBusPlugins &m_plugins;
    int m_position;
};
