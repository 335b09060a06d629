#pragma once

#include "fb_global.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace fb {

// Russian texts for the engine's common errors (files, locks, rights, network, availability),
// shown in place of the engine's English; the engine's own text goes to the log. Each text,
// and the hint added where the user can do something about the error, passes through the
// message translator of Error.
class VELMFB_EXPORT ErrorTexts
{
public:
    // What a status vector says, as far as the texts need it.
    struct Details
    {
        std::vector<qint64> codes;          // gds codes in order
        std::vector<QStringList> arguments; // the text arguments of each code
        int osError = 0;                    // the system's error number, 0 when none
    };

    // The user's text with its hint on a new line; empty when the codes are not among the
    // common ones (the engine's text is shown then).
    static QString userText(const Details &details);
    // The hint alone (empty when there is none).
    static QString hint(const Details &details);
};

} // namespace fb
