#pragma once

class BasicResizeableItem;

// The scene side of selecting a resizeable item: the scene clears the other selections
// and remembers the items that made themselves selectable.
class SelectableItemHost
{
public:
    virtual ~SelectableItemHost() = default;

    virtual void setItemsSelectable(bool selectable) = 0;
    virtual void noteSelectable(BasicResizeableItem *item) = 0;
};
