#pragma once

#include "velmrtf_global.h"

#include <QString>

class QTextDocument;

namespace rtf {

class VELMRTF_EXPORT PlainText
{
public:
    // One line per paragraph, a table row per line with its cells separated by a tab (the
    // paragraphs of a cell joined by a blank); a line break inside a paragraph is a blank.
    static QString of(const QTextDocument *document);
};

} // namespace rtf
