#pragma once

#include <QString>

class QTextDocument;

// A document as text for comparing: every paragraph with its format, every run with its
// effective character format (absent properties resolved against the document's default
// font), lists by style, level and identity, tables with their spans and cell contents.
struct DumpOptions
{
    bool protection = true;
    bool widths = true;
    // what LibreOffice changes on the way: widths by a twip, automatic colour to black, headings
    bool lenient = false;
};

QString dumpDocument(const QTextDocument *document, DumpOptions options = {});
