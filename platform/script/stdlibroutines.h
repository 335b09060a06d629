#pragma once

// The parts of the standard library (see stdlib.cpp); not part of the engine's interface.

#include "classlib.h"
#include "engineimpl.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <span>
#include <vector>

namespace script::stdlib {

// One routine of the standard library: its Pascal declaration and its code.
struct Routine
{
    const char *decl;
    Value (*fn)(Args &);
};

// Adds the routines in their order as standard-library routines (host registrations shadow
// them).
void addRoutines(EngineImpl *e, std::span<const Routine> routines);
void constant(EngineImpl *e, const char *name, const Value &v);

// The areas, registered in this order.
void registerConstants(EngineImpl *e);
void registerVariants(EngineImpl *e);
void registerStrings(EngineImpl *e);
void registerConversions(EngineImpl *e);
void registerMath(EngineImpl *e);
void registerDates(EngineImpl *e);
void registerFiles(EngineImpl *e);
void registerMisc(EngineImpl *e);

// Helpers shared by the areas.
[[noreturn]] void convertError(const QString &msg);
// TDateTime: days since 1899-12-30, the time of day as the fraction.
QDate toDate(double v);
QTime toTime(double v);
double fromDate(const QDate &d);
double fromTime(const QTime &t);
double fromDateTime(const QDateTime &dt);
double encodeDate(int64_t y, int64_t m, int64_t d);
double encodeTime(int64_t h, int64_t n, int64_t s, int64_t ms);
bool parseDate(const QString &s0, double &out);
bool parseTime(const QString &s0, double &out);
bool parseDateTime(const QString &s0, double &out);
// Round half to even, as Object Pascal's Round.
int64_t bankersRound(double v);
QString fixed(double v, int prec, bool groups);
QString formatFloat(const QString &fmt, double v);
QString formatDateTime(const QString &fmt, double v);
std::vector<Value> arrayItems(const Value &v0);
QString fileArg(const Args &a, size_t i);
int64_t varTypeOf(const Value &v);

} // namespace script::stdlib
