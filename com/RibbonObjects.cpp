#include "com/RibbonObjects.h"

#include "com/Server.h"

#include <cstring>

namespace lexitally::com {

void RibbonUiObject::Invalidate() { ribbon_.invoke(u"Invalidate"); }

void RibbonUiObject::InvalidateControl(const std::u16string& controlId) {
    ribbon_.invoke(u"InvalidateControl", controlId);
}

std::u16string RibbonControlObject::Id() { return host::com::asText(control_.get(u"Id")); }

namespace {

// Where the pixels start after a packed bitmap's header: the colour masks
// of a BI_BITFIELDS header and the colour table come first.
size_t pixelOffset(const BITMAPINFOHEADER& header) {
    size_t offset = header.biSize;
    if (header.biCompression == BI_BITFIELDS && header.biSize == sizeof(BITMAPINFOHEADER)) offset += 3 * sizeof(DWORD);
    DWORD colours = header.biClrUsed;
    if (colours == 0 && header.biBitCount <= 8) colours = 1u << header.biBitCount;
    return offset + colours * sizeof(RGBQUAD);
}

// A DIB section made from the resource's packed bitmap, as it is stored.
win::unique_hbitmap bitmapOf(const BYTE* data, size_t size) {
    const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(data);
    if (size < sizeof(BITMAPINFOHEADER) || header->biSize < sizeof(BITMAPINFOHEADER) || header->biSize > size ||
        header->biWidth <= 0 || header->biHeight == 0 || header->biWidth > 4096 || header->biHeight > 4096 ||
        header->biHeight < -4096 || header->biClrUsed > 256 ||
        (header->biCompression != BI_RGB && header->biCompression != BI_BITFIELDS))
        throw win::HResultError(E_INVALIDARG, "the picture's resource is not a bitmap we read");
    size_t stride = (static_cast<size_t>(header->biWidth) * header->biBitCount + 31) / 32 * 4;
    size_t rows = static_cast<size_t>(header->biHeight < 0 ? -header->biHeight : header->biHeight);
    size_t offset = pixelOffset(*header);
    if (offset > size || stride * rows > size - offset)
        throw win::HResultError(E_INVALIDARG, "the picture's resource is cut short");
    void* bits = nullptr;
    win::unique_hbitmap bitmap(
        CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(data), DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits) throw win::HResultError(E_OUTOFMEMORY, "the picture could not be made");
    std::memcpy(bits, data + offset, stride * rows);
    return bitmap;
}

} // namespace

win::com_ptr<IPictureDisp> loadPicture(int resourceId) {
    HRSRC found = FindResourceExW(module(), reinterpret_cast<LPCWSTR>(RT_BITMAP), MAKEINTRESOURCEW(resourceId),
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    HGLOBAL loaded = found ? LoadResource(module(), found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        throw win::HResultError(HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND),
                                "no bitmap resource " + std::to_string(resourceId));
    win::unique_hbitmap bitmap = bitmapOf(static_cast<const BYTE*>(data), SizeofResource(module(), found));

    PICTDESC description{};
    description.cbSizeofstruct = sizeof(description);
    description.picType = PICTYPE_BITMAP;
    description.bmp.hbitmap = bitmap.get();
    win::com_ptr<IPictureDisp> picture;
    win::throwIfFailed(OleCreatePictureIndirect(&description, IID_IPictureDisp, TRUE, picture.put_void()),
                       "the picture could not be made");
    // The picture owns the bitmap now.
    (void)bitmap.release();
    return picture;
}

} // namespace lexitally::com
