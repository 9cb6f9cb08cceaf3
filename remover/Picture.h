#pragma once
// A picture decoded by the system's picture loader (OleLoadPicture), which
// reads JPEG, GIF and BMP data.
#include "com/Handles.h"

#include <cstddef>
#include <ocidl.h>
#include <windows.h>

namespace remover {

class Picture {
public:
    // Empty when the data is missing or the loader cannot read it.
    static Picture fromBytes(const void* data, std::size_t size);
    static Picture fromResource(HINSTANCE module, int id);

    bool empty() const { return !picture_; }
    // Stretched to fill the box.
    void render(HDC dc, const RECT& box) const;

private:
    lexitally::win::com_ptr<IPicture> picture_;
};

} // namespace remover
