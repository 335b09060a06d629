// The standard library's other routines: abort, sleep, output, environment and command line.

#include "stdlibroutines.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <algorithm>

namespace script::stdlib {

void registerMisc(EngineImpl *e)
{
    static const Routine routines[] = {
            {"procedure Abort", [](Args &) -> Value { throw ScriptAbort{}; }},
            {"procedure Sleep(Milliseconds: Integer)",
             [](Args &a) {
                 // The delay is clamped to 0..60000 ms, so a negative value does not sleep and no
                 // call blocks for more than a minute.
                 QThread::msleep(ulong(std::clamp<int64_t>(a[0].toInt(), 0, 60000)));
                 return Value();
             }},
            {"procedure ShowMessage(const Msg: string)",
             [](Args &a) {
                 // Writes the message plus a newline through the engine's output instead of
                 // showing a dialog.
                 a.engine.impl()->out(a[0].toString() + QLatin1Char('\n'));
                 return Value();
             }},
            {"function GetEnvironmentVariable(const Name: string): string",
             [](Args &a) {
                 // The name is passed as UTF-8, and an unset variable gives an empty string.
                 return Value(qEnvironmentVariable(a[0].toString().toUtf8().constData()));
             }},
            {"function GetTickCount: Int64",
             [](Args &) { return Value(int64_t(QDateTime::currentMSecsSinceEpoch())); }},
            {"function ParamCount: Integer",
             [](Args &) {
                 // The program name is not counted. Without an application instance the result is
                 // 0.
                 return Value(int64_t(QCoreApplication::instance()
                                              ? QCoreApplication::arguments().size() - 1
                                              : 0));
             }},
            {"function ParamStr(Index: Integer): string",
             [](Args &a) {
                 QStringList args = QCoreApplication::instance() ? QCoreApplication::arguments()
                                                                 : QStringList();
                 // QStringList::value returns an empty string for any out-of-range index. Index 0
                 // is the program itself.
                 return Value(args.value(int(a[0].toInt())));
             }},
    };
    addRoutines(e, routines);
}

} // namespace script::stdlib
