#pragma once

// Texts shared by the parts of the data module; not part of the package's interface.

#include <lxerror.h>
#include <lxnls.h>

#include <QLatin1String>
#include <QString>

#include <exception>

namespace tdmtext {

// The message of an exception: LxError's own message, otherwise what() in the local encoding.
inline QString ErrorText(const std::exception &e)
{
    if (const auto *lx = dynamic_cast<const LxError *>(&e))
        return lx->message();
    return QString::fromLocal8Bit(e.what());
}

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
