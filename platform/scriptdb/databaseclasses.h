#pragma once

#include "velmscriptdb_global.h"

namespace script {
class Engine;
}

namespace scriptdb {

class TScriptDatabase;

// Registers the database classes (TpFIBDatabase, TpFIBTransaction, TpFIBQuery, TFIBXSQLVAR,
// TFIBXSQLDA, TpFIBScripter) with an engine, before its script is compiled. The host then hands
// its own objects to the script with Engine::addObject (TScriptDatabase, TScriptTransaction,
// TSqlScripter); a script makes its statements with TpFIBQuery.Create(nil). With a default
// database, such a statement runs on it and in its default transaction unless the script sets
// others; the database must outlive the engine.
VELMSCRIPTDB_EXPORT void RegisterDatabaseClasses(script::Engine &engine,
                                                 TScriptDatabase *defaultDatabase = nullptr);

} // namespace scriptdb
