// The standard library's file and directory routines.

#include "stdlibroutines.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace script::stdlib {

namespace {

// Backs both IncludeTrailingPathDelimiter and IncludeTrailingBackslash. Both append a forward
// slash unless the text already ends in '/' or '\\', so "C:\\tmp\\" stays as it is and an empty
// string becomes "/".
Value addDelim(Args &a)
{
    QString f = fileArg(a, 0);
    if (!f.endsWith(QLatin1Char('/')) && !f.endsWith(QLatin1Char('\\')))
        f += QLatin1Char('/');
    return Value(f);
}

} // namespace

void registerFiles(EngineImpl *e)
{
    // Every path argument is read through fileArg, and the string routines below treat both '/'
    // and '\\' as separators.
    static const Routine routines[] = {
            {"function FileExists(const FileName: string): Boolean",
             [](Args &a) { return Value(QFileInfo(fileArg(a, 0)).isFile()); }},
            {"function DirectoryExists(const Directory: string): Boolean",
             [](Args &a) { return Value(QFileInfo(fileArg(a, 0)).isDir()); }},
            {"function ForceDirectories(Dir: string): Boolean",
             [](Args &a) { return Value(QDir().mkpath(fileArg(a, 0))); }},
            {"function CreateDir(const Dir: string): Boolean",
             [](Args &a) { return Value(QDir().mkdir(fileArg(a, 0))); }},
            {"function RemoveDir(const Dir: string): Boolean",
             [](Args &a) { return Value(QDir().rmdir(fileArg(a, 0))); }},
            {"function DeleteFile(const FileName: string): Boolean",
             [](Args &a) { return Value(QFile::remove(fileArg(a, 0))); }},
            {"function RenameFile(const OldName, NewName: string): Boolean",
             [](Args &a) { return Value(QFile::rename(fileArg(a, 0), fileArg(a, 1))); }},
            {"function ExtractFileName(const FileName: string): string",
             [](Args &a) {
                 QString f = fileArg(a, 0);
                 // Takes the last separator of either kind, or -1 if there is none, in which case
                 // mid(0) returns the whole name. For example, "a\\b/c.txt" gives "c.txt".
                 qsizetype i = std::max(f.lastIndexOf(QLatin1Char('/')),
                                        f.lastIndexOf(QLatin1Char('\\')));
                 return Value(f.mid(i + 1));
             }},
            {"function ExtractFilePath(const FileName: string): string",
             [](Args &a) {
                 QString f = fileArg(a, 0);
                 qsizetype i = std::max(f.lastIndexOf(QLatin1Char('/')),
                                        f.lastIndexOf(QLatin1Char('\\')));
                 // Keeps the trailing separator, so "a/b.txt" gives "a/". With no separator,
                 // left(0) gives an empty string.
                 return Value(f.left(i + 1));
             }},
            {"function ExtractFileDir(const FileName: string): string",
             [](Args &a) {
                 QString f = fileArg(a, 0);
                 qsizetype i = std::max(f.lastIndexOf(QLatin1Char('/')),
                                        f.lastIndexOf(QLatin1Char('\\')));
                 // Drops the trailing separator except when it sits at index 0, so the root stays
                 // as is: "a/b.txt" gives "a", "/b.txt" gives "/", and "b.txt" (i = -1) gives an
                 // empty string.
                 return Value(i <= 0 ? f.left(std::max<qsizetype>(i + 1, 0)) : f.left(i));
             }},
            {"function ExtractFileExt(const FileName: string): string",
             [](Args &a) {
                 QString f = fileArg(a, 0);
                 qsizetype dot = f.lastIndexOf(QLatin1Char('.'));
                 qsizetype sep = std::max(f.lastIndexOf(QLatin1Char('/')),
                                          f.lastIndexOf(QLatin1Char('\\')));
                 // A dot only counts when it comes after the last separator, so "dir.d/file" has
                 // no extension. The returned extension includes the dot, as in "x.tar.gz" giving
                 // ".gz".
                 return Value(dot > sep ? f.mid(dot) : QString());
             }},
            {"function ChangeFileExt(const FileName, Extension: string): string",
             [](Args &a) {
                 QString f = fileArg(a, 0);
                 qsizetype dot = f.lastIndexOf(QLatin1Char('.'));
                 qsizetype sep = std::max(f.lastIndexOf(QLatin1Char('/')),
                                          f.lastIndexOf(QLatin1Char('\\')));
                 // Uses the same dot-after-separator rule. The new extension is appended even when
                 // there was none, and it is taken as a plain string, not through fileArg.
                 return Value((dot > sep ? f.left(dot) : f) + a[1].toString());
             }},
            {"function IncludeTrailingPathDelimiter(const S: string): string", addDelim},
            {"function IncludeTrailingBackslash(const S: string): string", addDelim},
            {"function ExcludeTrailingPathDelimiter(const S: string): string",
             [](Args &a) {
                 QString f = fileArg(a, 0);
                 // The size > 1 guard keeps a lone root separator, so "///" becomes "/" instead of
                 // an empty string.
                 while (f.size() > 1
                        && (f.endsWith(QLatin1Char('/')) || f.endsWith(QLatin1Char('\\'))))
                     f.chop(1);
                 return Value(f);
             }},
            {"function GetCurrentDir: string", [](Args &) { return Value(QDir::currentPath()); }},
            {"function SetCurrentDir(const Dir: string): Boolean",
             [](Args &a) { return Value(QDir::setCurrent(fileArg(a, 0))); }},
            {"function FileAge(const FileName: string): TDateTime",
             [](Args &a) {
                 QFileInfo fi(fileArg(a, 0));
                 // A missing file yields the TDateTime -1 instead of raising.
                 if (!fi.exists())
                     return Value::date(-1);
                 return Value::date(fromDateTime(fi.lastModified()));
             }},
            {"function FindFiles(const Mask: string): TStringList",
             [](Args &a) {
                 // The mask is split into a directory and a file-name pattern. entryList returns
                 // only files (no directories), sorted by name, and the list holds bare names
                 // without the directory part.
                 QFileInfo mask(fileArg(a, 0));
                 QDir dir = mask.dir();
                 QStringList names = dir.entryList({mask.fileName()}, QDir::Files, QDir::Name);
                 // Each name is added with an empty object, and the new list is handed to
                 // a.engine.adopt under the class name TStringList, which produces the returned
                 // value.
                 auto *list = new StringListObject;
                 for (auto &n : names)
                     list->add(n, {});
                 return a.engine.adopt(list, QStringLiteral("TStringList"));
             }},
            {"function LoadFileToString(const FileName: string): string",
             [](Args &a) { return Value(loadTextFile(a.engine, fileArg(a, 0))); }},
    };
    // Host registrations with the same names shadow these file routines.
    addRoutines(e, routines);
}

} // namespace script::stdlib
