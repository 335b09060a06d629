#pragma once

// A page of the record card that keeps its own data: the traditional page and the credit
// page. The card loads the active page once after each
// LoadCard, and saves and cancels every page together.
class IMarkBookFrame
{
public:
    virtual ~IMarkBookFrame() = default;

    // Reads the page for the card's current student.
    virtual void Load() = 0;
    // Writes what the page holds (commits its transaction, keeping the user's position).
    virtual void Save() = 0;
    // Drops what the page holds (rolls its transaction back, keeping the user's position).
    virtual void Cancel() = 0;
    // The page's commands are evaluated again.
    virtual void UpdateCommands() = 0;
    // Something was written into the page's transaction since it last ended.
    virtual bool Written() const { return false; }

    // Set by Load, cleared by the card's LoadCard.
    bool Loaded = false;
};
