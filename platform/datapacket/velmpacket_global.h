/*
 * Marks the library's symbols for export or import, set by VELMPACKET_LIBRARY.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VELMPACKET_LIBRARY)
#define VELMPACKET_EXPORT Q_DECL_EXPORT
#else
#define VELMPACKET_EXPORT Q_DECL_IMPORT
#endif
