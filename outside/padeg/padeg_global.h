/*
 * Exports padeg symbols when building the library; imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(PADEG_LIBRARY)
#define PADEG_EXPORT Q_DECL_EXPORT
#else
#define PADEG_EXPORT Q_DECL_IMPORT
#endif
