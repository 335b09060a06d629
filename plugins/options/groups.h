#pragma once

#include "ugitem.h"

// The groups page without its widgets: the list and deleting a group.
class TGroups
{
public:
    // Every group, ordered by name.
    static TUgList List();
    static bool CanEdit();
    // Deletes the group (its memberships go with it) with its journal row, in one commit.
    static void DeleteGroup(const TUgItem &group);
};
