#pragma once

#include "lxlib_global.h"
#include "lxutils.h"

#include <QStringList>

class QSettings;

// The system registry kept in one INI file (QSettings, IniFormat).
//
// The machine's file is $VELMOR_REGISTRY, or /etc/velmor/registry.ini when that is not set. Key
// paths are written with "\" ("Software\Orvane\Velmor\5"); key and value names are matched without
// regard to case, and a new name keeps the spelling it was first written with. An empty value name
// is the key's default value.
//
// RegRoot::CurrentUser is always a file of the user's own, $XDG_CONFIG_HOME/velmor/registry.ini
// or ~/.config/velmor/registry.ini: the machine's file is shared by every user of the machine
// (and not writable by them in an installed system), whatever $VELMOR_REGISTRY names.
//
// The user's layer of HKEY_LOCAL_MACHINE (RegRoot::UserLayer) is a part of its own in the user's
// file: a packaged installation is not writable by its users, so the updater installs a client
// build for one user and records it there. RegRoot::LocalMachine reads the machine's file
// (RegRoot::MachineFile) with the layer over it: keys merged, the layer's values winning. A layer
// that names an older build (the product key's "Version") than the machine's file is set aside
// whole, so a newer installation of the machine wins over an older copy of the user. Writes of
// RegRoot::LocalMachine go to the machine's file, or to the layer in a process whose
// environment sets VELMOR_REGISTRY_LAYER=user (the updater and the programs it runs).
//
// Every call re-reads the file, so changes made by other processes are seen. Writes are saved at
// once; a file that cannot be written raises LxError with the system's error text.
class LXLIB_EXPORT Registry
{
public:
    explicit Registry(RegRoot root = RegRoot::LocalMachine);

    // The file that holds the root (for LocalMachine, the machine's file).
    static QString FileName(RegRoot root);
    // Whether the user's layer is read: it exists and names no older build than the machine.
    static bool LayerInForce();
    QString FileName() const { return FileName(m_root); }

    bool KeyExists(const QString &key) const;
    // Creates the key and every missing parent; nothing happens when it exists.
    void CreateKey(const QString &key);
    // Removes the key with its values and subkeys; nothing happens when it is missing.
    void DeleteKey(const QString &key);
    // Names of the direct subkeys, sorted without regard to case.
    QStringList SubKeys(const QString &key) const;
    // Names of the key's values, sorted without regard to case.
    QStringList ValueNames(const QString &key) const;
    bool ValueExists(const QString &key, const QString &name) const;

    // The value, or "" when the key or value is missing or it has 256 characters or more
    // (longer values never fit the buffers the callers were written for).
    QString Value(const QString &key, const QString &name) const;
    // Stores a value under an existing key; raises LxError (ENOENT's text) when it is missing.
    void SetValue(const QString &key, const QString &name, const QString &value);
    // Removes a value; nothing happens when it is missing.
    void DeleteValue(const QString &key, const QString &name);

private:
    RegRoot m_root;
};

// The product key below HKEY_LOCAL_MACHINE unless the program sets another at start.
inline constexpr char DefaultVelmKey[] = "Software\\Orvane\\Velmor\\5";

// The product key in use.
LXLIB_EXPORT QString rgVelmKey();
// Sets the product key (the program's start-up switch); an empty key restores the default.
LXLIB_EXPORT void SetVelmKey(const QString &key);
// The key of the plug-in registrations: the product key followed by "\Plugins".
LXLIB_EXPORT QString rgPluginsKey();
