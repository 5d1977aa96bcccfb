// The image files of a skeletal sprite of one region, for tests that write
// their own skeleton JSON beside them into the save area: a white 16 x 16
// "RAW " page and the atlas that names its one region "head".
#pragma once

#include <cstdint>
#include <string>

inline std::string SkeletonRegion_Page()
{
    std::string page = "RAW ";
    const int32_t w = 16, h = 16;
    page.append(reinterpret_cast<const char*>(&w), 4);
    page.append(reinterpret_cast<const char*>(&h), 4);
    page.append(4, '\0');
    page.append(size_t(w) * h * 4, '\xFF');
    return page;
}

// The atlas of the page written as base + ".png".
inline std::string SkeletonRegion_Atlas(const std::string& base)
{
    return "\n" + base + ".png\nsize: 16, 16\nhead\n  xy: 0, 0\n  size: 16, 16\n";
}
