#pragma once

#include "dbusface.h"

#include <QDBusObjectPath>
#include <QDBusVariant>

#include <functional>

class IVelmPlugins;

// IVelmPlugins on the bus (/Application/Plugins, org.velmor.Velmor5.Plugins.xml). Every member
// needs a login and the collection, which exists from the register's start to its end.
class TDBusPlugins : public TDBusFace
{
    Q_OBJECT

public:
    // itemPath: publishes the item at that position (when not yet) and gives its path.
    TDBusPlugins(TVelmApplication &application,
                 std::function<QDBusObjectPath(int position)> itemPath,
                 QObject *parent = nullptr);

    // The collection; NoRegister without one.
    IVelmPlugins &Collection() const;

public slots:
    int Count();
    // "Модуль \"%s\" не найден" for an unknown FriendlyName; a position out of range is an
    // error too.
    QDBusObjectPath Item(const QDBusVariant &index);
    QDBusObjectPath Application();
    // Reads the registrations again and publishes the items that came.
    void Update();
    bool BeforeApplClose();

private:
    std::function<QDBusObjectPath(int position)> m_itemPath;
};
