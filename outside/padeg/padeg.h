#pragma once

#include "padeg_global.h"

#include <QString>

// Declension of Russian full names ("Фамилия Имя Отчество") by the rules of petrovich 0.2.1,
// read from its rules.json: $VELMOR_PETROVICH_RULES when set, otherwise the file of the npm
// package installed by scripts/install-deps (the npm global root recorded at build time).
// The rules are read once per process.
//
// Sex: 1 male, 2 female, 0 taken from the patronymic (…ич male, …на female; without one the
// rules common to both apply). Case (padeg): 1 nominative, 2 genitive, 3 dative,
// 4 accusative, 5 instrumental, 6 prepositional. Another sex or case gives the name back
// unchanged. Words are separated by blanks; a word ending in a full stop is an initial and
// stays as it is; a hyphenated surname or name is declined part by part.

extern "C" {

// result: a buffer of 256 bytes that receives a length-prefixed windows-1251 string (first
// byte the length, then the characters). fio: a length-prefixed windows-1251 string.
// Returns the length written to result (0..255); a name whose declined form would not fit in
// 255 bytes comes back unchanged. Returns -1 when the rules cannot be read (PadegError() says
// why; result receives the name unchanged) and -2 when result or fio is null.
PADEG_EXPORT int GetFIOFromStr(char *result, const char *fio, int sex, int padeg);
}

// Why the rules could not be read, naming the file; empty when they were read.
PADEG_EXPORT QString PadegError();

// The full name declined as GetFIOFromStr declines it, without its limits of code page and
// length. Raises LxError with PadegError() when the rules cannot be read.
PADEG_EXPORT QString DeclineFio(const QString &fio, int sex, int padeg);
