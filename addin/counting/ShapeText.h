#pragma once
// Which shapes' text the add-in counts and how it reads it: the text frame
// of text boxes and AutoShapes, the text effect of each item of SmartArt,
// nothing of pictures, charts or groups. The add-in's count and the command
// line's counts beside it walk the shapes this one way.
#include "host/Excel.h"

#include <functional>
#include <string>

namespace addin {

struct Statistics;

// A piece of shape text the walk reaches.
struct ShapeText {
    // Reads the text anew on each call; throws as the host does.
    std::function<std::u16string()> read;
    // Inside a group, where the add-in's count does not look.
    bool inGroup = false;
};

// Visits the worksheet's shape texts in the order of its Shapes, every host
// call guarded as the add-in guards it. With intoGroups, the texts of the
// shapes inside groups (groups within groups too) follow each group's place.
void forEachShapeText(host::Worksheet& ws, bool intoGroups, const std::function<void(const ShapeText&)>& visit);

// Adds a text's words and characters by the add-in's rule, reading it anew
// for each figure, as three separate statements.
void addShapeText(Statistics& stats, const ShapeText& text);

} // namespace addin
