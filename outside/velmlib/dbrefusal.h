#pragma once

#include "velmlib_global.h"

#include <QString>

#include <exception>

// The text of a refusal the database raised with one of its own exceptions (in a trigger or a
// procedure: "exception N", "-NAME", "-text", "-At ..."), for the user without the engine's
// wrapping; empty for any other error.
VELMLIB_EXPORT QString DatabaseRefusal(const std::exception &error);
