#pragma once

#include <QString>

// The message SafeCall gives a plug-in library's call that threw something other than an
// exception: "<context> failed".
inline auto CallFailure(const QString &context)
{
    return [context] { return QStringLiteral("%1 failed").arg(context); };
}
