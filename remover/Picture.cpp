#include "remover/Picture.h"

#include <cstring>
#include <olectl.h>

namespace remover {

namespace win = lexitally::win;

namespace {

struct GlobalFreeCloser {
    void operator()(HGLOBAL h) const noexcept { GlobalFree(h); }
};
using unique_hglobal = win::UniqueHandle<HGLOBAL, GlobalFreeCloser>;

} // namespace

Picture Picture::fromBytes(const void* data, std::size_t size) {
    Picture result;
    if (!data || size == 0) return result;
    unique_hglobal memory(GlobalAlloc(GMEM_MOVEABLE, size));
    if (!memory) return result;
    void* target = GlobalLock(memory.get());
    if (!target) return result;
    std::memcpy(target, data, size);
    GlobalUnlock(memory.get());
    win::com_ptr<IStream> stream;
    // The stream frees the memory once it owns it.
    if (FAILED(CreateStreamOnHGlobal(memory.get(), TRUE, stream.put()))) return result;
    memory.release();
    OleLoadPicture(stream.get(), static_cast<LONG>(size), FALSE, IID_IPicture, result.picture_.put_void());
    return result;
}

Picture Picture::fromResource(HINSTANCE module, int id) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10)); // RT_RCDATA
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    // Resource memory belongs to the module: nothing to free.
    return fromBytes(loaded ? LockResource(loaded) : nullptr, SizeofResource(module, found));
}

void Picture::render(HDC dc, const RECT& box) const {
    if (!picture_) return;
    OLE_XSIZE_HIMETRIC width = 0;
    OLE_YSIZE_HIMETRIC height = 0;
    if (FAILED(picture_->get_Width(&width)) || FAILED(picture_->get_Height(&height))) return;
    // HIMETRIC runs upwards: start at the bottom and go up.
    picture_->Render(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, 0, height, width, -height,
                     nullptr);
}

} // namespace remover
