#pragma once

#include "velmscriptdb_global.h"

namespace script {
class Engine;
}

namespace scriptdb {

// Registers the file and registry routines the installation's scripts share (CopyFile, CopyDir,
// GetRegValue, SetRegValue, AddSlash2), before the script is compiled.
VELMSCRIPTDB_EXPORT void RegisterFileFunctions(script::Engine &engine);

} // namespace scriptdb
