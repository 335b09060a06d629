#pragma once

#include "velmrtf_global.h"

#include <QTextFormat>

namespace rtf {

// Protected text: a character property that the reader sets from \protect and the writer writes
// back; the order editor refuses to change characters that carry it.
class VELMRTF_EXPORT Protection
{
public:
    static constexpr int Property = QTextFormat::UserProperty + 0x5250;

    static bool isProtected(const QTextCharFormat &format);
    static void setProtected(QTextCharFormat &format, bool on);
};

} // namespace rtf
