// A text no catalogue has: the catalogue check must name it.
#include <lxlib/lxnls.h>

QString untranslated()
{
    return LxTr("Текст, которого нет в каталогах");
}
