#pragma once

// Texts shared by the parts of the data module; not part of the package's interface.

#include <lxlib/lxnls.h>

#include <QLatin1String>
#include <QString>

namespace tdmtext {

// A translated message with its one "%s" replaced by the argument.
inline QString FormatMessage(const char *msgid, const QString &argument)
{
    QString text = LxTr(msgid);
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, argument);
    return text;
}

} // namespace tdmtext
