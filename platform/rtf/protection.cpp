#include "protection.h"

namespace rtf {

bool Protection::isProtected(const QTextCharFormat &format)
{
    return format.boolProperty(Property);
}

void Protection::setProtected(QTextCharFormat &format, bool on)
{
    if (on)
        format.setProperty(Property, true);
    else
        format.clearProperty(Property);
}

} // namespace rtf
