#pragma once

#include "lxlib_global.h"

#include <QByteArray>
#include <QString>

class QDomDocument;

// The one way XML documents are read into a DOM: settings and definition files, blobs from the
// database and layouts all come through setContent, which refuses documents nested deeper
// than MaxDepth or larger than MaxSize before Qt's DOM parser sees them. That parser takes
// time quadratic in the depth: a file of 200,000 nested elements stalled the start for
// minutes.
class LXLIB_EXPORT LxXml
{
public:
    static constexpr int MaxDepth = 256;
    static constexpr qint64 MaxSize = 64 * 1024 * 1024;

    // As QDomDocument::setContent without namespace processing (the document is parsed in
    // place): false with the reason and where it was found (line and column from 1; 0 when it
    // concerns the whole document). A document refused for its depth or size is not touched.
    static bool setContent(QDomDocument &document,
                           const QByteArray &bytes,
                           QString *message = nullptr,
                           int *line = nullptr,
                           int *column = nullptr);
};
