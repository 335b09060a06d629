/*
 * Creates objects of registered in-process classes and registers or unregisters plug-in libraries.
 * CreateComObject resolves the class id to a library path through ComRegistry, loads that library
 * with one QPluginLoader kept per canonical path, checks the factory's class id and asks it for an
 * instance. RegisterServer reads the library's manifest, writes the class, ProgID and plug-in
 * keys, and on an LxError deletes only the keys that did not exist before. UnregisterServer
 * reverses this, but only when the class still names the same library.
 */
#include "comserver.h"

#include "comregistry.h"
#include "pluginmanifest.h"

#include <lxlib/lxerror.h>
#include <lxlib/lxlog.h>
#include <lxlib/registry.h>
#include <velmtypelib/ivelmclassfactory.h>

#include <QFileInfo>
#include <QPluginLoader>

#include <map>
#include <memory>

namespace {

// One loader per library file, for the life of the process. The map is never destroyed: the
// libraries stay loaded to the end, and loaders torn down among the other statics at exit would
// race Qt's own library bookkeeping.
QPluginLoader &LoaderOf(const QString &canonicalPath)
{
    static auto *loaders = new std::map<QString, std::unique_ptr<QPluginLoader>>;
    auto &loader = (*loaders)[canonicalPath];
    if (!loader)
        loader = std::make_unique<QPluginLoader>(canonicalPath);
    return *loader;
}

IVelmClassFactory *FactoryOf(const QString &path)
{
    // An empty canonical path means the file is absent. Canonical paths also let relative or
    // symlinked names of one file share a single loader.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty())
        throw LxError(QStringLiteral("The plug-in library %1 does not exist").arg(path));
    QPluginLoader &loader = LoaderOf(canonical);
    if (!loader.load())
        throw LxError(QStringLiteral("The plug-in library %1 cannot be loaded: %2")
                              .arg(path, loader.errorString()));
    // instance() returns the plug-in's root object, which is owned by the loader, so repeated
    // calls for one library reach the same factory.
    auto factory = qobject_cast<IVelmClassFactory *>(loader.instance());
    if (!factory)
        throw LxError(QStringLiteral("The plug-in library %1 has no class factory").arg(path));
    return factory;
}

QString PluginKey(const PluginManifest &manifest)
{
    return rgPluginsKey() + '\\' + manifest.progId;
}

void WritePluginKey(const PluginManifest &manifest)
{
    Registry registry;
    const QString key = PluginKey(manifest);
    registry.CreateKey(key);
    registry.SetValue(key, QStringLiteral("LoadBehavior"), QString::number(manifest.loadBehavior));
    registry.SetValue(key, QStringLiteral("FriendlyName"), manifest.friendlyName);
}

} // namespace

IVelmUnknown *CreateComObject(const QUuid &classId)
{
    const QString path = ComRegistry::LibraryPath(classId);
    IVelmClassFactory *factory = FactoryOf(path);
    // The registry may point a class id at a library whose factory serves another class; that case
    // is refused here.
    if (factory->ClassId() != classId)
        throw LxError(QStringLiteral("The plug-in library %1 serves the class %2, not %3")
                              .arg(path,
                                   ComRegistry::ClassIdText(factory->ClassId()),
                                   ComRegistry::ClassIdText(classId)));
    IVelmUnknown *object = factory->CreateInstance();
    if (!object)
        throw LxError(QStringLiteral("The plug-in library %1 created no object of the class %2")
                              .arg(path, ComRegistry::ClassIdText(classId)));
    return object;
}

// Intentionally empty: libraries are never unloaded.
void FreeUnusedLibraries() {}

void RegisterServer(const QString &libraryPath)
{
    const PluginManifest manifest = PluginManifest::Read(libraryPath);
    Registry registry;
    // The keys that are missing before the write are exactly the ones a rollback may delete; keys
    // that existed already are left alone.
    const QStringList created = {ComRegistry::ClassKey(manifest.classId),
                                 ComRegistry::ProgIdKey(manifest.progId),
                                 PluginKey(manifest)};
    QStringList missing;
    for (const QString &key : created) {
        if (!registry.KeyExists(key))
            missing.append(key);
    }
    try {
        ComRegistry::RegisterClass(manifest.progId, manifest.classId, manifest.libraryPath);
        WritePluginKey(manifest);
    } catch (const LxError &) {
        for (const QString &key : missing) {
            try {
                registry.DeleteKey(key);
            } catch (const LxError &) {
                // The registry is not writable at all: nothing of ours stayed in it either.
            }
        }
        throw;
    }
    Log(QStringLiteral("Registered %1 (%2) from %3")
                .arg(manifest.progId,
                     ComRegistry::ClassIdText(manifest.classId),
                     manifest.libraryPath),
        elInfo);
}

void UnregisterServer(const QString &libraryPath)
{
    const PluginManifest manifest = PluginManifest::Read(libraryPath);
    // A false result means the class belongs to another library; nothing is deleted, including the
    // plug-in key.
    if (!ComRegistry::UnregisterClass(manifest.progId, manifest.classId, manifest.libraryPath)) {
        Log(QStringLiteral("%1 is registered for another library; %2 left it alone")
                    .arg(ComRegistry::ClassIdText(manifest.classId), manifest.libraryPath),
            elWarning);
        return;
    }
    // The plug-in key is removed only after the class keys were taken out for this library.
    Registry().DeleteKey(PluginKey(manifest));
    Log(QStringLiteral("Unregistered %1 (%2)")
                .arg(manifest.progId, ComRegistry::ClassIdText(manifest.classId)),
        elInfo);
}
