#pragma once

#include "velmlib_global.h"

#include <QList>
#include <QString>
#include <QVariant>

// The values of the rows a list has checked, as text joined by the delimiter, in the rows'
// order (the ids of the checked lines a procedure is given). values and checked go row by row;
// a row without a flag counts as unchecked.
VELMLIB_EXPORT QString JoinCheckedValues(const QList<QVariant> &values,
                                         const QList<bool> &checked,
                                         const QString &delimiter = QStringLiteral(","));
