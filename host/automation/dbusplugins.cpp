/*
 * Publishes the plug-in collection on the bus. Every slot runs its body through Guarded and first
 * calls Collection, which needs a login and throws NoRegister when the application has no
 * collection. Item turns a FriendlyName or a number into a position and asks the itemPath callback
 * for that item's path. Update re-reads the registrations and then calls the callback for each
 * position, so items that appeared get published.
 */
#include "dbusplugins.h"

#include "velmapplication.h"
#include "velmorbus.h"

#include <lxlib/lxnls.h>
#include <velmtypelib/ivelmpluginitem.h>
#include <velmtypelib/ivelmplugins.h>

TDBusPlugins::TDBusPlugins(TVelmApplication &application,
                           std::function<QDBusObjectPath(int position)> itemPath,
                           QObject *parent)
    : TDBusFace(application, parent)
    , m_itemPath(std::move(itemPath))
{}

IVelmPlugins &TDBusPlugins::Collection() const
{
    RequireLogin();
    IVelmPlugins *plugins = TDBusFace::Application().Plugins();
    if (!plugins)
        throw TDBusFailure(VelmorBus::NoRegister,
                           LxTr("Программа запущена без списка студентов: модули не загружены."));
    return *plugins;
}

int TDBusPlugins::Count()
{
    return Guarded([&] { return Collection().Count(); });
}

QDBusObjectPath TDBusPlugins::Item(const QDBusVariant &index)
{
    return Guarded([&] {
        IVelmPlugins &plugins = Collection();
        const QVariant value = FromBus(index);
        int position = -1;
        if (value.typeId() == QMetaType::QString) {
            // The collection looks up a text itself; the loop then finds that item's position by
            // comparing pointers.
            const IVelmPluginItem *item = plugins.Item(value);
            for (int i = 0; i < plugins.Count() && position < 0; ++i)
                if (plugins.Item(i) == item)
                    position = i;
        } else {
            bool ok = false;
            position = value.toInt(&ok);
            // Rejects a value that is not a number, is negative, or is Count or more; for example,
            // 99 with three items gives InvalidArgs.
            if (!ok || position < 0 || position >= plugins.Count())
                throw TDBusFailure(VelmorBus::InvalidArgs,
                                   LxTr("Нет модуля с номером %1").arg(value.toString()));
        }
        return m_itemPath(position);
    });
}

QDBusObjectPath TDBusPlugins::Application()
{
    return Guarded([&] {
        // Called only for its login and NoRegister checks.
        Collection();
        return QDBusObjectPath(QLatin1String(VelmorBus::ApplicationPath));
    });
}

void TDBusPlugins::Update()
{
    Guarded([&] {
        IVelmPlugins &plugins = Collection();
        plugins.Update();
        for (int i = 0; i < plugins.Count(); ++i)
            m_itemPath(i);
    });
}

bool TDBusPlugins::BeforeApplClose()
{
    return Guarded([&] { return Collection().BeforeApplClose(); });
}
