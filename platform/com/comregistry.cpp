/*
 * Maps between ProgIDs, class ids and in-process library paths through the Registry wrapper below
 * Software\Classes. A ProgID key holds the class id under CLSID. A class key holds the library
 * path under InprocServer32 and the ProgID under ProgID. Lookups throw LxError when the value they
 * need is missing. RegisterClass writes both directions, and UnregisterClass removes them only
 * while the class still names the caller's library.
 */
#include "comregistry.h"

#include <lxlib/lxerror.h>
#include <lxlib/registry.h>

namespace {

const QString classesKey = QStringLiteral("Software\\Classes");
const QString defaultValue;

QUuid ClassIdValue(const Registry &registry, const QString &progId)
{
    return QUuid::fromString(
            registry.Value(ComRegistry::ProgIdKey(progId) + "\\CLSID", defaultValue));
}

} // namespace

QString ComRegistry::ProgIdKey(const QString &progId)
{
    return classesKey + '\\' + progId;
}

QString ComRegistry::ClassKey(const QUuid &classId)
{
    return classesKey + "\\CLSID\\" + ClassIdText(classId);
}

QString ComRegistry::ClassIdText(const QUuid &classId)
{
    // Braced and upper-cased, e.g. {0A1B...}, so the key name matches what RegisterClass wrote.
    return classId.toString(QUuid::WithBraces).toUpper();
}

QUuid ComRegistry::ClassIdFromProgId(const QString &progId)
{
    QUuid classId;
    // An empty ProgID skips the lookup, so the class id stays null and the same not-registered
    // error follows.
    if (!progId.isEmpty())
        classId = ClassIdValue(Registry(), progId);
    // A missing or unparsable CLSID value turns into a null QUuid in QUuid::fromString.
    if (classId.isNull())
        throw LxError(QStringLiteral("The class \"%1\" is not registered").arg(progId));
    return classId;
}

QString ComRegistry::LibraryPath(const QUuid &classId)
{
    const QString path = Registry().Value(ClassKey(classId) + "\\InprocServer32", defaultValue);
    if (path.isEmpty())
        throw LxError(QStringLiteral("The class %1 is not registered").arg(ClassIdText(classId)));
    return path;
}

QString ComRegistry::ProgIdOf(const QUuid &classId)
{
    return Registry().Value(ClassKey(classId) + "\\ProgID", defaultValue);
}

void ComRegistry::RegisterClass(const QString &progId,
                                const QUuid &classId,
                                const QString &libraryPath)
{
    Registry registry;
    const QString classKey = ClassKey(classId);
    registry.CreateKey(classKey + "\\InprocServer32");
    registry.SetValue(classKey + "\\InprocServer32", defaultValue, libraryPath);
    registry.CreateKey(classKey + "\\ProgID");
    registry.SetValue(classKey + "\\ProgID", defaultValue, progId);
    registry.CreateKey(ProgIdKey(progId) + "\\CLSID");
    registry.SetValue(ProgIdKey(progId) + "\\CLSID", defaultValue, ClassIdText(classId));
}

bool ComRegistry::UnregisterClass(const QString &progId,
                                  const QUuid &classId,
                                  const QString &libraryPath)
{
    Registry registry;
    const QString classKey = ClassKey(classId);
    const QString registered = registry.Value(classKey + "\\InprocServer32", defaultValue);
    // A class with no library path at all is still removed; only a path naming a different library
    // stops the removal.
    if (!registered.isEmpty() && registered != libraryPath)
        return false;
    registry.DeleteKey(classKey);
    const QUuid progIdClass = ClassIdValue(registry, progId);
    // The ProgID key goes only when it names no parsable class or names this one, so a ProgID
    // since taken by another class survives.
    if (progIdClass.isNull() || progIdClass == classId)
        registry.DeleteKey(ProgIdKey(progId));
    return true;
}
