/*
 * Symbols are exported when VELMORDERS_LIBRARY is defined, imported otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VELMORDERS_LIBRARY)
#define VELMORDERS_EXPORT Q_DECL_EXPORT
#else
#define VELMORDERS_EXPORT Q_DECL_IMPORT
#endif
