#pragma once

#include <QTextBlock>
#include <QTextFrame>

#include <vector>

namespace rtf {

// The blocks and child frames of a frame or a table cell in order, without the empty paragraphs
// that QTextDocument keeps before a frame that opens its parent and after one that closes it:
// RTF has no such paragraphs, so the writer leaves them out and the reader gets them back.
class FrameContent
{
public:
    struct Item
    {
        QTextBlock block;
        QTextFrame *frame = nullptr;
    };

    static std::vector<Item> of(QTextFrame::iterator it);
};

} // namespace rtf
