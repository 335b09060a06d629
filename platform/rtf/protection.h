#pragma once

#include "velmrtf_global.h"

#include <QTextFormat>

class QTextDocument;

namespace rtf {

// Protected text: a character property that the reader sets from \protect and the writer writes
// back; the order editor refuses to change characters that carry it.
class VELMRTF_EXPORT Protection
{
public:
    static constexpr int Property = QTextFormat::UserProperty + 0x5250;

    static bool isProtected(const QTextCharFormat &format);
    static void setProtected(QTextCharFormat &format, bool on);

    // Whether the character at the position is protected. A paragraph end is protected when
    // it lies inside a protected run: the characters on both sides of it are.
    static bool isProtectedAt(const QTextDocument *document, int position);
    // Whether any character of [from, to) is protected.
    static bool anyProtected(const QTextDocument *document, int from, int to);
    // Whether replacing [from, to) with other text (or, when from equals to, inserting there)
    // leaves every protected character as it was: nothing protected is removed and nothing is
    // put between two protected characters.
    static bool canReplace(const QTextDocument *document, int from, int to);
};

} // namespace rtf
