#include "addin/counting/ShapeText.h"

#include "addin/AddinState.h"
#include "addin/Resume.h"
#include "addin/counting/Formulas.h"
#include "host/HostError.h"

namespace addin {

namespace {

using Visit = std::function<void(const ShapeText&)>;

// GroupItems.Count, which the add-in keeps in a 16-bit Integer.
int itemCount(const std::shared_ptr<host::Shape>& shape) {
    int items = 0;
    step([&] {
        int n = deref(shape).groupItemsCount();
        if (n > 32767) host::raise(host::errors::overflow);
        items = n;
    });
    return items;
}

void visitShape(const std::shared_ptr<host::Shape>& shape, bool inGroup, bool intoGroups, const Visit& visit) {
    if (condition([&] {
            int type = deref(shape).type();
            return type == 1 || type == 17;
        })) {
        visit({[&] { return deref(shape).textFrameText(); }, inGroup});
    }
    if (condition([&] { return deref(shape).type() == 24; })) {
        int items = itemCount(shape);
        for (int j = 1; j <= items; ++j) {
            std::shared_ptr<host::Shape> item;
            step([&] { item = deref(shape).groupItem(j); });
            visit({[&] { return deref(item).textEffectText(); }, inGroup});
        }
    }
    if (intoGroups && condition([&] { return deref(shape).type() == 6; })) {
        int items = itemCount(shape);
        for (int j = 1; j <= items; ++j) {
            std::shared_ptr<host::Shape> item;
            step([&] { item = deref(shape).groupItem(j); });
            visitShape(item, true, true, visit);
        }
    }
}

} // namespace

void forEachShapeText(host::Worksheet& ws, bool intoGroups, const Visit& visit) {
    std::shared_ptr<host::Shapes> shapes;
    int count = 0;
    step([&] { shapes = ws.shapes(); });
    step([&] { count = deref(shapes).count(); });
    for (int i = 1; i <= count; ++i) {
        std::shared_ptr<host::Shape> shape;
        step([&] { shape = deref(shapes).item(i); });
        visitShape(shape, false, intoGroups, visit);
    }
}

void addShapeText(Statistics& stats, const ShapeText& text) {
    step([&] { stats.totalWords += wordsOf(text.read()); });
    step([&] { stats.totalChars += charsNoSpacesOf(text.read()); });
    step([&] { stats.totalCharsSpaces += charsWithSpacesOf(text.read()); });
}

} // namespace addin
