#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class TDBusApplication;
class TDBusData;
class TDBusPlugins;
class TDBusPluginItem;
class TVelmApplication;

// The application's object model on a bus (the session bus by default): /Application,
// /Application/Data, /Application/Plugins and one object per plug-in item, under the service
// name org.velmor.Velmor5 (VelmorBus). The objects go from the bus and the name is given up
// when the server is destroyed.
class TAutomationServer : public QObject
{
    Q_OBJECT

public:
    using ErrorBox = std::function<void(const QString &message)>;

    // errorBox: how the program shows the data module's errors (a client's Login gets them
    // back instead).
    TAutomationServer(TVelmApplication &application,
                      ErrorBox errorBox,
                      const QDBusConnection &connection = QDBusConnection::sessionBus(),
                      QObject *parent = nullptr);
    ~TAutomationServer() override;

    // Publishes the objects (the items the collection holds now) and takes the service name.
    // False, with the reason, when there is no bus or another process holds the name.
    bool Start(QString *error = nullptr);
    bool Started() const { return m_started; }

    // The path of the item at that position, published on the first request.
    QDBusObjectPath ItemPath(int position);

private:
    bool publish(const QString &path, QObject *object, QString *error);

    TVelmApplication &m_application;
    QDBusConnection m_connection;
    TDBusData *m_data;
    TDBusApplication *m_applicationFace;
    TDBusPlugins *m_plugins;
    QHash<int, TDBusPluginItem *> m_items;
    QStringList m_paths;
    bool m_started = false;
};
