#include "padeg.h"

#include <lxlib/lxerror.h>

int GetFIOFromStr(char *result, const char *fio, int sex, int padeg)
{
    Q_UNUSED(sex)
    Q_UNUSED(padeg)
    if (!result || !fio)
        return -2;
    const unsigned char length = static_cast<unsigned char>(fio[0]);
    memcpy(result, fio, length + 1);
    return length;
}

QString PadegError()
{
    return QString();
}

QString DeclineFio(const QString &fio, int sex, int padeg)
{
    Q_UNUSED(sex)
    Q_UNUSED(padeg)
    return fio;
}
