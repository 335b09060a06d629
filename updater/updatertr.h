#pragma once

#include <lxlib/lxnls.h>

// The updater's texts are translated in their own gettext domain.
inline constexpr char UpdaterDomain[] = "velmupdate";

inline QString UpdTr(const char *text)
{
    return LxTrDomain(UpdaterDomain, QString::fromUtf8(text));
}
