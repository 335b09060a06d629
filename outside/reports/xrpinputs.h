#pragma once

#include "xrpreport.h"

#include <QHash>
#include <QList>
#include <QVariant>

#include <functional>
#include <utility>

using TXrpGiven = QList<std::pair<QString, QVariant>>;

// The inputs of one run, typed: integers and bigints as qint64, dates as QDate, texts and
// file names as QString (null when an optional input is left out), id lists apart.
struct TXrpValues
{
    QHash<QString, QVariant> scalars; // by upper-case name
    QHash<QString, QList<qint64>> lists;
};

class TXrpInputs
{
public:
    // The value of one input from what the caller gave (text or a typed value); LxError naming
    // the input and the value when it does not fit the type. Id lists come as text "1, 2"
    // (commas, semicolons or blanks between the keys; each key an integer, each once).
    static QVariant ParseScalar(const TXrpInput &input, const QVariant &given);
    static QList<qint64> ParseList(const TXrpInput &input, const QVariant &given);

    // All inputs of a report: the given entries (names without regard to case; "ReportFile"
    // and "Action" are the caller's, not inputs), else the default ("selection": what
    // selection() returns, "today" for a date), else null when not required. LxError for an
    // undeclared entry, a missing required input or a value of the wrong type.
    static TXrpValues Bind(const TXrpReport &report,
                           const TXrpGiven &given,
                           const std::function<QString()> &selection = {});
};
