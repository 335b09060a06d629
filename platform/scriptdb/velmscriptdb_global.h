/*
 * Export macro for the scriptdb library, which exports symbols when the library itself is built
 * and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VELMSCRIPTDB_LIBRARY)
#define VELMSCRIPTDB_EXPORT Q_DECL_EXPORT
#else
#define VELMSCRIPTDB_EXPORT Q_DECL_IMPORT
#endif
