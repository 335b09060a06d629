/*
 * Reads and sets a custom boolean character property and answers protection questions about
 * positions and ranges of a QTextDocument. isProtectedAt resolves one position through
 * charProtected, which walks the fragments of the block that holds it. anyProtected scans the
 * overlapping fragments of every block in a range, together with those blocks' paragraph ends.
 * canReplace combines the two, refusing both the removal of protected text and an insertion inside
 * a protected run.
 */
#include "protection.h"

#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>

namespace rtf {

namespace {

// The protection of the character at the position, paragraph ends counting as unprotected.
bool charProtected(const QTextDocument *document, int position)
{
    const QTextBlock block = document->findBlock(position);
    // A block's own end, and any position with no block, both give false. This lets isProtectedAt
    // probe position - 1 and position + 1 without bounds checks of its own.
    if (!block.isValid() || position >= block.position() + block.length() - 1)
        return false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (position >= f.position() && position < f.position() + f.length())
            return Protection::isProtected(f.charFormat());
    }
    return false;
}

} // namespace

bool Protection::isProtected(const QTextCharFormat &format)
{
    return format.boolProperty(Property);
}

void Protection::setProtected(QTextCharFormat &format, bool on)
{
    // The property is cleared rather than set to false, so an unprotected format stays equal to
    // one that never had the property.
    if (on)
        format.setProperty(Property, true);
    else
        format.clearProperty(Property);
}

bool Protection::isProtectedAt(const QTextDocument *document, int position)
{
    // The final position, the last paragraph end, is never protected, and neither is a negative
    // one.
    if (position < 0 || position >= document->characterCount() - 1)
        return false;
    const QTextBlock block = document->findBlock(position);
    if (position == block.position() + block.length() - 1) // a paragraph end
        return charProtected(document, position - 1) && charProtected(document, position + 1);
    return charProtected(document, position);
}

bool Protection::anyProtected(const QTextDocument *document, int from, int to)
{
    from = std::max(from, 0);
    // characterCount() - 1 leaves the document's final paragraph end out of every range.
    to = std::min(to, document->characterCount() - 1);
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.position() + f.length() <= from || f.position() >= to)
                continue;
            if (isProtected(f.charFormat()))
                return true;
        }
        const int end = block.position() + block.length() - 1;
        // A block's paragraph end counts only when it lies inside the range, and then by the
        // both-sides rule of isProtectedAt.
        if (end >= from && end < to && isProtectedAt(document, end))
            return true;
    }
    return false;
}

bool Protection::canReplace(const QTextDocument *document, int from, int to)
{
    if (from > to)
        std::swap(from, to);
    if (anyProtected(document, from, to))
        return false;
    // Even with nothing protected inside the range, a replacement is refused when the characters
    // at from - 1 and at to are both protected, since the new text would land inside a protected
    // run. When from equals to, this is the insertion check.
    return !(isProtectedAt(document, from - 1) && isProtectedAt(document, to));
}

} // namespace rtf
