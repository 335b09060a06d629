/*
 * Lists a frame's blocks and child frames in document order. It then removes at most one empty
 * block at each end: the first when a frame follows it, and the last when a frame precedes it.
 */
#include "framecontent.h"

namespace rtf {

std::vector<FrameContent::Item> FrameContent::of(QTextFrame::iterator it)
{
    std::vector<Item> items;
    for (; !it.atEnd(); ++it)
        items.push_back(Item{it.currentBlock(), it.currentFrame()});
    if (items.size() >= 2 && !items[0].frame && items[0].block.length() <= 1 && items[1].frame)
        items.erase(items.begin());
    if (items.size() >= 2 && !items.back().frame && items.back().block.length() <= 1
        && items[items.size() - 2].frame)
        items.pop_back();
    return items;
}

} // namespace rtf
