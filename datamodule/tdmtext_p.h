#pragma once

// Texts shared by the parts of the data module; not part of the package's interface.

#include <lxlib/lxnls.h>

#include <QLatin1String>
#include <QString>

namespace tdmtext {

// A translated message with its one "%s" replaced by the argument.
inline QString FormatMessage(const char *msgid, const QString &argument)
{
    return FormatText(LxTr(msgid), {argument});
}

} // namespace tdmtext
