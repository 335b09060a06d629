/*
 * Adds file and registry routines to a script engine as free functions. Each one is a lambda that
 * converts its arguments and calls a helper from lxlib or Qt.
 */
#include "filefunctions.h"

#include <lxlib/lxutils.h>
#include <lxlib/registry.h>
#include <velmscript/engine.h>

#include <QFile>
#include <QFileInfo>

namespace scriptdb {

using script::Args;
using script::Value;

void RegisterFileFunctions(script::Engine &engine)
{
    engine.addFunction(QStringLiteral("function CopyFile(SourceFile, DestFile: string; "
                                      "FailIfExists: Boolean): Boolean"),
                       [](Args &a) {
                           // An existing destination makes the call return False when FailIfExists
                           // is set. Otherwise the destination is removed first, and a failed
                           // removal also returns False, because QFile::copy does not overwrite.
                           const QString destination = a[1].toString();
                           if (QFileInfo::exists(destination)) {
                               if (a[2].toBool() || !QFile::remove(destination))
                                   return Value(false);
                           }
                           return Value(QFile::copy(a[0].toString(), destination));
                       });
    engine.addFunction(QStringLiteral("function CopyDir(SourceDir, DestDir: string): Boolean"),
                       [](Args &a) { return Value(CopyDir(a[0].toString(), a[1].toString())); });
    engine.addFunction(
            QStringLiteral("function GetRegValue(const Key, ValueName: string): string"),
            [](Args &a) { return Value(GetRegValue(a[0].toString(), a[1].toString())); });
    engine.addFunction(QStringLiteral("procedure SetRegValue(const Key, ValueName, Value: string)"),
                       [](Args &a) {
                           // Writes always go under the local-machine root, and the key is created
                           // before the value is set so that it exists at that point.
                           Registry registry(RegRoot::LocalMachine);
                           registry.CreateKey(a[0].toString());
                           registry.SetValue(a[0].toString(), a[1].toString(), a[2].toString());
                           return Value();
                       });
    engine.addFunction(QStringLiteral("function AddSlash2(const Dir: string) : string"),
                       [](Args &a) { return Value(AddSlash2(a[0].toString())); });
}

} // namespace scriptdb
