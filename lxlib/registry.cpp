/*
 * Implements a registry of keys and values on INI files read through QSettings: a key path is a
 * chain of INI groups, a value is an INI key, and the unnamed value is stored under the name "@".
 * Each root maps to a Store, which is a file plus a group prefix; the user's file holds the user's
 * keys at its top level and the layer under the group MachineLayer. For LocalMachine, reads take
 * the machine's file and, when layerInForce holds, the layer, while writes go to the layer only
 * when an environment variable asks for it. Every operation opens its files anew, and names are
 * matched case-insensitively to their stored spelling before use.
 */
#include "registry.h"

#include "lxerror.h"
#include "lxutils.h"
#include "userclient.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSettings>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// The machine's file, unless the environment variable read in Registry::FileName names another.
const char kSystemFile[] = "/etc/velmor/registry.ini";
// Earlier versions kept the user's keys in the machine's file below this key; it is no key of
// the machine.
const char kUserPrefix[] = "HKEY_CURRENT_USER";
// Stands for the default (unnamed) value; an empty key is kept alive by an empty one.
const char kDefaultValue[] = "@";
// Value texts longer than this are read as empty.
const int kMaxValueLength = 255;

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString joinPath(const QString &path, const QString &name)
{
    // Example: joinPath("", "A") gives "A", and joinPath("A", "B") gives "A/B".
    return path.isEmpty() ? name : path + QLatin1Char('/') + name;
}

QString storedValueName(const QString &name)
{
    return name.isEmpty() ? QString::fromLatin1(kDefaultValue) : name;
}

QString findName(const QStringList &names, const QString &name)
{
    // Returns the stored spelling, or a null string when nothing matches; callers test the result
    // with isEmpty or isNull.
    for (const QString &candidate : names) {
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return QString();
}

QStringList childGroups(QSettings &settings, const QString &path)
{
    // With an empty path, beginGroup lists the file's top level.
    settings.beginGroup(path);
    QStringList groups = settings.childGroups();
    settings.endGroup();
    return groups;
}

QStringList childKeys(QSettings &settings, const QString &path)
{
    settings.beginGroup(path);
    QStringList keys = settings.childKeys();
    settings.endGroup();
    return keys;
}

// A key path as stored: the spelling found in the file for each existing level.
struct ResolvedKey
{
    QString path;
    bool exists = true;
};

ResolvedKey resolveKey(QSettings &settings, const QString &key)
{
    ResolvedKey result;
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    // Splits on backslash or slash and drops empty parts. Example: "Software\\App" in a file with
    // a group "SOFTWARE" that holds "app" gives "SOFTWARE/app". From the first level that is not
    // found, exists is false and the remaining parts are kept as given.
    const QStringList parts = key.split(separators, Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QString name;
        if (result.exists)
            name = findName(childGroups(settings, result.path), part);
        if (name.isEmpty()) {
            result.exists = false;
            name = part;
        }
        result.path = joinPath(result.path, name);
    }
    // A group that holds nothing does not count as a key; an empty key path is the root and always
    // exists.
    if (!parts.isEmpty() && result.exists)
        result.exists = !childGroups(settings, result.path).isEmpty()
                        || !childKeys(settings, result.path).isEmpty();
    return result;
}

QString resolveValueName(QSettings &settings, const QString &keyPath, const QString &name)
{
    // The unnamed value becomes "@". A stored spelling that differs only in case is reused, so a
    // write replaces that entry instead of adding a second one.
    const QString stored = storedValueName(name);
    const QString found = findName(childKeys(settings, keyPath), stored);
    return found.isEmpty() ? stored : found;
}

QString parentPath(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

// A key whose last value or subkey went away keeps existing through an empty default value.
void keepAlive(QSettings &settings, const QString &path)
{
    // The root needs no placeholder.
    if (path.isEmpty())
        return;
    if (childGroups(settings, path).isEmpty() && childKeys(settings, path).isEmpty())
        settings.setValue(joinPath(path, QString::fromLatin1(kDefaultValue)), QString());
}

void checkWritable(const QString &fileName)
{
    const QFileInfo info(fileName);
    // Creates the folder, then opens the file for appending with O_CREAT, so writing is tested
    // without truncating the file. On failure it throws the system's text together with the file
    // name.
    QDir().mkpath(info.absolutePath());
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC,
                          0644);
    if (fd < 0) {
        const int error = errno;
        throw LxError(QStringLiteral("%1 (%2)").arg(systemErrorText(error), fileName));
    }
    ::close(fd);
}

void save(QSettings &settings)
{
    settings.sync();
    // Any failure status after sync is reported with the text for EACCES and the file's name.
    if (settings.status() != QSettings::NoError)
        throw LxError(QStringLiteral("%1 (%2)").arg(systemErrorText(EACCES), settings.fileName()));
}

QString variantText(const QVariant &value)
{
    // A hand-written value with commas comes back from QSettings as a list.
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

QStringList sortedNames(QStringList names)
{
    // Case-insensitive order; names that are equal but for case are ordered by a case-sensitive
    // compare, so "ABC" comes before "abc".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
    return names;
}

// Where a root's keys live: a file, and the group of the file that holds them.
struct Store
{
    QString file;
    QString prefix;

    QString key(const QString &key) const
    {
        // Example: prefix MachineLayer and key "Software" give "MachineLayer\\Software", which
        // resolveKey then splits on the backslash.
        return prefix.isEmpty() ? key : prefix + QLatin1Char('\\') + key;
    }
};

const char kLayerGroup[] = "MachineLayer";

Store storeOf(RegRoot root)
{
    // LocalMachine and MachineFile both map to the machine's file; the layer is a group inside the
    // user's file.
    switch (root) {
    case RegRoot::CurrentUser:
        return {Registry::FileName(RegRoot::CurrentUser), QString()};
    case RegRoot::UserLayer:
        return {Registry::FileName(RegRoot::CurrentUser), QString::fromLatin1(kLayerGroup)};
    case RegRoot::LocalMachine:
    case RegRoot::MachineFile:
        break;
    }
    return {Registry::FileName(RegRoot::MachineFile), QString()};
}

bool keyExists(const Store &store, const QString &key)
{
    QSettings settings(store.file, QSettings::IniFormat);
    return resolveKey(settings, store.key(key)).exists;
}

void createKey(const Store &store, const QString &key)
{
    // The file is tested before anything is read, so a file that cannot be written throws even
    // when the key already exists.
    checkWritable(store.file);
    QSettings settings(store.file, QSettings::IniFormat);
    const ResolvedKey resolved = resolveKey(settings, store.key(key));
    if (resolved.exists)
        return;
    // Only the innermost missing key gets a placeholder; QSettings stores the groups above it
    // along with that placeholder.
    keepAlive(settings, resolved.path);
    save(settings);
}

void deleteKey(const Store &store, const QString &key)
{
    QSettings settings(store.file, QSettings::IniFormat);
    const ResolvedKey resolved = resolveKey(settings, store.key(key));
    // A missing key or the root is left alone, and the file is not tested for writing. The parent
    // gets a placeholder if this key was its last entry.
    if (!resolved.exists || resolved.path.isEmpty())
        return;
    checkWritable(store.file);
    settings.remove(resolved.path);
    keepAlive(settings, parentPath(resolved.path));
    save(settings);
}

QStringList subKeys(const Store &store, const QString &key)
{
    QSettings settings(store.file, QSettings::IniFormat);
    const ResolvedKey resolved = resolveKey(settings, store.key(key));
    if (!resolved.exists)
        return {};
    QStringList groups = childGroups(settings, resolved.path);
    // At the top level of the user's file, the old user prefix group and the layer group are not
    // reported as keys of this root.
    if (resolved.path.isEmpty()) {
        groups.removeAll(QString::fromLatin1(kUserPrefix));
        groups.removeAll(QString::fromLatin1(kLayerGroup));
    }
    return groups;
}

QStringList valueNames(const Store &store, const QString &key)
{
    QSettings settings(store.file, QSettings::IniFormat);
    const ResolvedKey resolved = resolveKey(settings, store.key(key));
    if (!resolved.exists)
        return {};
    QStringList names;
    // "@" is listed as the unnamed value "" only when it holds text, so the empty placeholder
    // written by keepAlive stays hidden.
    for (const QString &name : childKeys(settings, resolved.path)) {
        if (name != QLatin1String(kDefaultValue))
            names.append(name);
        else if (!variantText(settings.value(joinPath(resolved.path, name))).isEmpty())
            names.append(QString());
    }
    return names;
}

bool valueExists(const Store &store, const QString &key, const QString &name)
{
    QSettings settings(store.file, QSettings::IniFormat);
    const ResolvedKey resolved = resolveKey(settings, store.key(key));
    if (!resolved.exists)
        return false;
    const QString valueName = resolveValueName(settings, resolved.path, name);
    // Any stored value counts, including the empty placeholder.
    return settings.contains(joinPath(resolved.path, valueName));
}

// The value in an open file; null when the key or the value is missing.
QString valueIn(QSettings &settings, const Store &store, const QString &key, const QString &name)
{
    const ResolvedKey resolved = resolveKey(settings, store.key(key));
    if (!resolved.exists)
        return QString();
    const QString valueName = resolveValueName(settings, resolved.path, name);
    const QString path = joinPath(resolved.path, valueName);
    if (!settings.contains(path))
        return QString();
    const QString text = variantText(settings.value(path));
    // An overlong text gives an empty but non-null string, while a missing value gives null.
    // Registry::Value stops at the first non-null text, so an overlong value in the layer is
    // returned as "" instead of the machine's value.
    return text.size() > kMaxValueLength ? QString(u""_s) : text;
}

QString value(const Store &store, const QString &key, const QString &name)
{
    QSettings settings(store.file, QSettings::IniFormat);
    const QString text = valueIn(settings, store, key, name);
    // Null, meaning the key or value is missing, becomes an empty string for the caller.
    return text.isNull() ? QString(u""_s) : text;
}

// Whether the layer in the user's file is read over the machine's (Registry::LayerInForce) on
// files already open.
bool layerInForce(QSettings &user, QSettings &machine, const Store &layer, const Store &system)
{
    // Without a layer group, the layer is not in force. A layer with no Version value under
    // rgVelmKey is in force; otherwise its BuildNumber must be at least that of the machine's
    // Version.
    if (!resolveKey(user, layer.key(QString())).exists)
        return false;
    const QString version = QStringLiteral("Version");
    const QString layerVersion = valueIn(user, layer, rgVelmKey(), version);
    if (layerVersion.isEmpty())
        return true;
    return BuildNumber(layerVersion) >= BuildNumber(valueIn(machine, system, rgVelmKey(), version));
}

void setValue(const Store &store, const QString &key, const QString &name, const QString &text)
{
    QSettings settings(store.file, QSettings::IniFormat);
    const ResolvedKey resolved = resolveKey(settings, store.key(key));
    // A value needs an existing key; otherwise the system's text for ENOENT is thrown.
    if (!resolved.exists)
        throw LxError(systemErrorText(ENOENT));
    checkWritable(store.file);
    const QString valueName = resolveValueName(settings, resolved.path, name);
    settings.setValue(joinPath(resolved.path, valueName), text);
    save(settings);
}

void deleteValue(const Store &store, const QString &key, const QString &name)
{
    QSettings settings(store.file, QSettings::IniFormat);
    const ResolvedKey resolved = resolveKey(settings, store.key(key));
    if (!resolved.exists)
        return;
    const QString valueName = resolveValueName(settings, resolved.path, name);
    // A missing value changes nothing and does not test the file for writing.
    if (!settings.contains(joinPath(resolved.path, valueName)))
        return;
    checkWritable(store.file);
    settings.remove(joinPath(resolved.path, valueName));
    keepAlive(settings, resolved.path);
    save(settings);
}

QStringList merged(const QStringList &a, const QStringList &b)
{
    // Keeps a's order and appends each name of b that is not already present in any letter case.
    QStringList names = a;
    for (const QString &name : b) {
        if (findName(names, name).isNull())
            names.append(name);
    }
    return names;
}

bool writesToLayer()
{
    // Writes for LocalMachine go to the layer only when the variable holds exactly "user".
    return qEnvironmentVariable("VELMOR_REGISTRY_LAYER") == QLatin1String("user");
}

} // namespace

Registry::Registry(RegRoot root)
    : m_root(root)
{}

QString Registry::FileName(RegRoot root)
{
    // The user's file lies under the XDG config folder, or under .config in the home folder.
    if (root == RegRoot::CurrentUser || root == RegRoot::UserLayer) {
        return UserBaseDirectory("XDG_CONFIG_HOME", QStringLiteral(".config"))
               + QStringLiteral("/velmor/registry.ini");
    }
    const QString configured = qEnvironmentVariable("VELMOR_REGISTRY");
    return configured.isEmpty() ? QString::fromLatin1(kSystemFile) : configured;
}

bool Registry::LayerInForce()
{
    const Store layer = storeOf(RegRoot::UserLayer);
    // Without the user's file there is no layer, and the machine's file is not opened.
    if (!QFileInfo::exists(layer.file))
        return false;
    const Store system = storeOf(RegRoot::MachineFile);
    QSettings user(layer.file, QSettings::IniFormat);
    QSettings machine(system.file, QSettings::IniFormat);
    return layerInForce(user, machine, layer, system);
}

bool Registry::KeyExists(const QString &key) const
{
    if (m_root != RegRoot::LocalMachine)
        return keyExists(storeOf(m_root), key);
    // A key exists if it is in the machine's file or, when the layer is in force, in the layer.
    return keyExists(storeOf(RegRoot::MachineFile), key)
           || (LayerInForce() && keyExists(storeOf(RegRoot::UserLayer), key));
}

void Registry::CreateKey(const QString &key)
{
    // For LocalMachine, key creation goes to the layer when writesToLayer holds, and to the
    // machine's file otherwise.
    createKey(storeOf(m_root == RegRoot::LocalMachine && writesToLayer() ? RegRoot::UserLayer
                                                                         : m_root),
              key);
}

void Registry::DeleteKey(const QString &key)
{
    deleteKey(storeOf(m_root == RegRoot::LocalMachine && writesToLayer() ? RegRoot::UserLayer
                                                                         : m_root),
              key);
}

QStringList Registry::SubKeys(const QString &key) const
{
    // The layer's names are added only for LocalMachine with the layer in force; the result is
    // sorted for every root.
    QStringList names = subKeys(storeOf(m_root), key);
    if (m_root == RegRoot::LocalMachine && LayerInForce())
        names = merged(names, subKeys(storeOf(RegRoot::UserLayer), key));
    return sortedNames(names);
}

QStringList Registry::ValueNames(const QString &key) const
{
    QStringList names = valueNames(storeOf(m_root), key);
    if (m_root == RegRoot::LocalMachine && LayerInForce())
        names = merged(names, valueNames(storeOf(RegRoot::UserLayer), key));
    return sortedNames(names);
}

bool Registry::ValueExists(const QString &key, const QString &name) const
{
    if (m_root != RegRoot::LocalMachine)
        return valueExists(storeOf(m_root), key, name);
    return valueExists(storeOf(RegRoot::MachineFile), key, name)
           || (LayerInForce() && valueExists(storeOf(RegRoot::UserLayer), key, name));
}

QString Registry::Value(const QString &key, const QString &name) const
{
    const Store layer = storeOf(RegRoot::UserLayer);
    // Other roots, and LocalMachine without a user file, are read from one store.
    if (m_root != RegRoot::LocalMachine || !QFileInfo::exists(layer.file))
        return value(storeOf(m_root), key, name);
    // Each file is read once: this is the read every start does many times.
    const Store system = storeOf(RegRoot::MachineFile);
    QSettings user(layer.file, QSettings::IniFormat);
    QSettings machine(system.file, QSettings::IniFormat);
    // A layer in force wins for each value it holds; otherwise the machine's file answers.
    if (layerInForce(user, machine, layer, system)) {
        const QString text = valueIn(user, layer, key, name);
        if (!text.isNull())
            return text;
    }
    const QString text = valueIn(machine, system, key, name);
    return text.isNull() ? QString(u""_s) : text;
}

void Registry::SetValue(const QString &key, const QString &name, const QString &text)
{
    if (m_root == RegRoot::LocalMachine && writesToLayer()) {
        // A key of the machine is taken into the layer on its first value there.
        const Store layer = storeOf(RegRoot::UserLayer);
        // KeyExists covers both files, so a key found only in the machine's file is first created
        // in the layer and setValue does not throw for it. A key found in neither file throws.
        if (!keyExists(layer, key) && KeyExists(key))
            createKey(layer, key);
        setValue(layer, key, name, text);
        return;
    }
    setValue(storeOf(m_root), key, name, text);
}

void Registry::DeleteValue(const QString &key, const QString &name)
{
    deleteValue(storeOf(m_root == RegRoot::LocalMachine && writesToLayer() ? RegRoot::UserLayer
                                                                           : m_root),
                key,
                name);
}

namespace {

QMutex &keyMutex()
{
    // A function-local static, so the mutex exists before its first use.
    static QMutex mutex;
    return mutex;
}

// Guarded by keyMutex().
QString &velmKey()
{
    // Starts as DefaultVelmKey until SetVelmKey replaces it.
    static QString key = QString::fromLatin1(DefaultVelmKey);
    return key;
}

} // namespace

QString rgVelmKey()
{
    QMutexLocker locker(&keyMutex());
    return velmKey();
}

void SetVelmKey(const QString &key)
{
    QMutexLocker locker(&keyMutex());
    // An empty key restores the default.
    velmKey() = key.isEmpty() ? QString::fromLatin1(DefaultVelmKey) : key;
}

QString rgPluginsKey()
{
    // Example: a key "X" gives "X\\Plugins".
    return rgVelmKey() + QStringLiteral("\\Plugins");
}
