#pragma once

#include "velmscriptdb_global.h"

namespace script {
class Engine;
}

namespace scriptdb {

// Registers the database classes (TpFIBDatabase, TpFIBTransaction, TpFIBQuery, TFIBXSQLVAR,
// TpFIBScripter) with an engine, before its script is compiled. The host then hands its own
// objects to the script with Engine::addObject (TScriptDatabase, TScriptTransaction,
// TSqlScripter); a script makes its statements with TpFIBQuery.Create(nil).
VELMSCRIPTDB_EXPORT void RegisterDatabaseClasses(script::Engine &engine);

} // namespace scriptdb
