/*
 * Defines VELMRTF_EXPORT as export when building the library, import otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(VELMRTF_LIBRARY)
#define VELMRTF_EXPORT Q_DECL_EXPORT
#else
#define VELMRTF_EXPORT Q_DECL_IMPORT
#endif
