#include "ResourceFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace {

using resources_test::readResource;

struct Picture {
    int id;
    std::int32_t width;
    std::int32_t height;
};

const Picture pictures[] = {
    {101, 30, 29}, {102, 30, 29}, {103, 30, 29}, {104, 30, 29}, {105, 30, 29}, {106, 30, 29},
    {107, 30, 29}, {108, 30, 29}, {109, 30, 29}, {110, 30, 29}, {111, 30, 29}, {112, 16, 16},
};

std::uint32_t le(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::string bitmapFile(int id) { return readResource("bitmaps/" + std::to_string(id) + ".bmp"); }

constexpr std::size_t headerSize = 14 + 40;

std::size_t stride(std::int32_t width) { return (static_cast<std::size_t>(width) * 2 + 3) / 4 * 4; }

TEST(RibbonBitmaps, AreUncompressedBottomUp16BitBitmapsOfTheirSize) {
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.id);
        const std::string bytes = bitmapFile(picture.id);
        ASSERT_GE(bytes.size(), headerSize) << "missing or truncated";
        const std::size_t image = stride(picture.width) * picture.height;
        EXPECT_EQ(bytes.substr(0, 2), "BM");
        EXPECT_EQ(le(bytes, 2, 4), bytes.size()) << "file size field";
        EXPECT_EQ(le(bytes, 10, 4), headerSize) << "pixels right after the headers, no colour table";
        EXPECT_EQ(le(bytes, 14, 4), 40u) << "BITMAPINFOHEADER";
        EXPECT_EQ(static_cast<std::int32_t>(le(bytes, 18, 4)), picture.width);
        EXPECT_EQ(static_cast<std::int32_t>(le(bytes, 22, 4)), picture.height) << "bottom-up: positive height";
        EXPECT_EQ(le(bytes, 26, 2), 1u) << "planes";
        EXPECT_EQ(le(bytes, 28, 2), 16u) << "bits per pixel";
        EXPECT_EQ(le(bytes, 30, 4), 0u) << "BI_RGB";
        const auto sizeImage = le(bytes, 34, 4);
        EXPECT_TRUE(sizeImage == 0 || sizeImage == image) << sizeImage;
        EXPECT_EQ(le(bytes, 46, 4), 0u) << "no palette";
        EXPECT_EQ(bytes.size(), headerSize + image);
    }
}

// 5-5-5 leaves each pixel's top bit clear; each language has a colour of its
// own and dark letters on it.
TEST(RibbonBitmaps, TilesAreLanguageColouredWithDarkLetters) {
    std::set<std::uint32_t> tileColours;
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.id);
        const std::string bytes = bitmapFile(picture.id);
        ASSERT_EQ(bytes.size(), headerSize + stride(picture.width) * picture.height);
        std::map<std::uint32_t, int> counts;
        int dark = 0;
        for (std::int32_t y = 0; y < picture.height; ++y) {
            for (std::int32_t x = 0; x < picture.width; ++x) {
                const auto pixel = le(bytes, headerSize + y * stride(picture.width) + x * 2, 2);
                EXPECT_EQ(pixel & 0x8000, 0u);
                ++counts[pixel];
                const auto brightness = (pixel >> 10 & 31) + (pixel >> 5 & 31) + (pixel & 31);
                if (brightness < 12) ++dark;
            }
        }
        if (picture.id == 112) continue;
        EXPECT_GT(dark, 40) << "letters";
        const auto commonest = std::max_element(counts.begin(), counts.end(),
                                                [](const auto& a, const auto& b) { return a.second < b.second; });
        EXPECT_TRUE(tileColours.insert(commonest->first).second) << "same colour as another tile";
    }
}

TEST(RibbonBitmaps, AreUsEnglishBitmapResourcesOfTheLibrary) {
    const std::string rc = readResource("LXT2.rc");
    EXPECT_NE(rc.find("1 TYPELIB \"LXT2.tlb\""), std::string::npos);
    const auto language = rc.find("LANGUAGE 9, 1");
    ASSERT_NE(language, std::string::npos);
    for (const auto& picture : pictures) {
        const std::string id = std::to_string(picture.id);
        const auto at = rc.find("\n" + id + " BITMAP \"bitmaps/" + id + ".bmp\"");
        EXPECT_TRUE(at != std::string::npos && at > language) << id;
    }
}

} // namespace
