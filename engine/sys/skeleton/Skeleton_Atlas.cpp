// Atlas texts: pages and their regions (format in Skeleton.h).
#include "sys/skeleton/Skeleton.h"

#include <cstdlib>
#include <cstring>

namespace {

// Turns an atlas text into pages and regions with texture coordinates, looks regions up by name
// and frees the result. SkelAtlas_Read sorts the lines into pages, regions and their keys, and
// SkelAtlas_Finish then checks and completes the regions, because a rotate or size key may follow
// the values it affects. The page hooks run only after that, so a refused text causes no hook
// call. Both hook pointers are shared by all atlases, so they have to be set before the first read
// for its pages to get their create call.
SkelPageCreateHook g_SkelPageCreate = nullptr;
SkelPageDisposeHook g_SkelPageDispose = nullptr;

// Works on the half-open range begin to end. A carriage return is cut only at the end, so texts
// with CRLF line ends give the same names and values as those with LF.
std::string SkelAtlas_Trim(const char* begin, const char* end)
{
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r')) --end;
    return std::string(begin, end);
}

// Up to four comma-separated integers; false when a value is no integer or
// more are given than wanted.
bool SkelAtlas_Ints(const std::string& value, int32_t* out, int wanted)
{
    const char* p = value.c_str();
    for (int i = 0; i < wanted; ++i) {
        while (*p == ' ' || *p == '\t') ++p;
        char* end = nullptr;
        long v = strtol(p, &end, 10);
        // No digits leaves end at p. The limit of a million also catches what strtol clamps on
        // overflow, and keeps later sums such as x + width far inside int32.
        if (end == p || v < -1000000 || v > 1000000) return false;
        out[i] = int32_t(v);
        p = end;
        while (*p == ' ' || *p == '\t') ++p;
        if (i + 1 < wanted) {
            if (*p != ',') return false;
            ++p;
        }
    }
    // Anything left over is refused: with two wanted, "2, 2, 3" stops at the second comma and
    // fails here.
    return *p == 0;
}

// Returns false in all cases, so a caller can write ok = parse || SkelAtlas_SetError and get both
// the message and the result.
bool SkelAtlas_SetError(std::string* error, const std::string& text, int line)
{
    if (error) *error = "atlas line " + std::to_string(line) + ": " + text;
    return false;
}

// Texture coordinates of a region over its page's size (1 x 1 while unknown).
void SkelAtlas_RegionUVs(const SkelAtlasPage& page, SkelAtlasRegion* r)
{
    // A turned region swaps its sides in the page: 16 x 32 covers 32 across and 16 down. At x = 2
    // in a page 64 wide that gives u = 2/64 and u2 = 34/64.
    const int32_t w = r->rotate ? r->height : r->width;
    const int32_t h = r->rotate ? r->width : r->height;
    const float pw = page.width > 0 ? float(page.width) : 1.0f;
    const float ph = page.height > 0 ? float(page.height) : 1.0f;
    r->u = float(r->x) / pw;
    r->v = float(r->y) / ph;
    r->u2 = float(r->x + w) / pw;
    r->v2 = float(r->y + h) / ph;
}

bool SkelAtlas_Finish(SkelAtlas* atlas, std::string* error)
{
    for (SkelAtlasRegion& r : atlas->regions) {
        const SkelAtlasPage& page = atlas->pages[size_t(r.page)];
        int32_t w = r.rotate ? r.height : r.width;
        int32_t h = r.rotate ? r.width : r.height;
        // Compared as x > page width - w: in a page 64 wide, a region 16 wide may start at 48 at
        // most. An axis whose page size is still 0 has no upper limit to check.
        if (r.x < 0 || r.y < 0 || w < 0 || h < 0 ||
            (page.width > 0 && (r.x > page.width - w)) || (page.height > 0 && (r.y > page.height - h))) {
            if (error) *error = "region \"" + r.name + "\" lies outside its page";
            return false;
        }
        // Without an untrimmed size the region counts as untrimmed. Both have to be zero; one
        // given value keeps the pair as read.
        if (r.originalWidth == 0 && r.originalHeight == 0) {
            r.originalWidth = r.width;
            r.originalHeight = r.height;
        }
        SkelAtlas_RegionUVs(page, &r);
    }
    return true;
}

}  // namespace

void SkelAtlas_SetHooks(SkelPageCreateHook create, SkelPageDisposeHook dispose)
{
    g_SkelPageCreate = create;
    g_SkelPageDispose = dispose;
}

SkelAtlas* SkelAtlas_Read(const char* text, size_t length, const char* directory, void* rendererObject,
                          std::string* error)
{
    if (!text) {
        if (error) *error = "no atlas text";
        return nullptr;
    }
    auto* atlas = new SkelAtlas;
    // Page names are appended to this as it stands, so it has to end in its own separator.
    atlas->directory = directory ? directory : "";
    atlas->rendererObject = rendererObject;
    bool ok = true;
    // True from the start, so the first name needs no blank line before it to count as a page.
    bool newPage = true;
    bool inRegion = false;
    int line = 0;
    const char* end = text + length;
    for (const char* p = text; p < end && ok;) {
        const char* eol = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        if (!eol) eol = end;
        ++line;
        std::string s = SkelAtlas_Trim(p, eol);
        p = eol + 1;
        if (s.empty()) {
            newPage = true;
            continue;
        }
        if (s.find('\0') != std::string::npos) {
            ok = SkelAtlas_SetError(error, "a zero byte", line);
            break;
        }
        size_t colon = s.find(':');
        if (colon == std::string::npos) {
            if (newPage) {
                atlas->pages.push_back(SkelAtlasPage{s, 0, 0, nullptr});
                newPage = false;
                // Otherwise the new page's size key would go to the last region of the page
                // before.
                inRegion = false;
            } else if (atlas->pages.empty()) {
                ok = SkelAtlas_SetError(error, "a region before any page", line);
            } else {
                SkelAtlasRegion r;
                r.name = s;
                // An index, since a pointer into pages would dangle once the vector grows.
                r.page = int32_t(atlas->pages.size() - 1);
                atlas->regions.push_back(r);
                inRegion = true;
            }
            continue;
        }
        if (atlas->pages.empty()) {
            // Keys before the first page (a header) are ignored.
            continue;
        }
        // A key after a blank line still belongs to the last page or region, and the next bare
        // name is then a region, not a page.
        newPage = false;
        std::string key = SkelAtlas_Trim(s.c_str(), s.c_str() + colon);
        std::string value = SkelAtlas_Trim(s.c_str() + colon + 1, s.c_str() + s.size());
        int32_t v[4] = {};
        if (!inRegion) {
            if (key == "size") {
                if (!SkelAtlas_Ints(value, v, 2) || v[0] < 0 || v[1] < 0)
                    ok = SkelAtlas_SetError(error, "bad page size", line);
                atlas->pages.back().width = v[0];
                atlas->pages.back().height = v[1];
            }
            continue;
        }
        SkelAtlasRegion& r = atlas->regions.back();
        if (key == "rotate") {
            r.rotate = value == "true" || value == "90";
        } else if (key == "xy") {
            ok = SkelAtlas_Ints(value, v, 2) || SkelAtlas_SetError(error, "bad xy", line);
            r.x = v[0], r.y = v[1];
        } else if (key == "size") {
            ok = SkelAtlas_Ints(value, v, 2) || SkelAtlas_SetError(error, "bad size", line);
            r.width = v[0], r.height = v[1];
        } else if (key == "bounds") {
            ok = SkelAtlas_Ints(value, v, 4) || SkelAtlas_SetError(error, "bad bounds", line);
            r.x = v[0], r.y = v[1], r.width = v[2], r.height = v[3];
        } else if (key == "orig") {
            ok = SkelAtlas_Ints(value, v, 2) || SkelAtlas_SetError(error, "bad orig", line);
            r.originalWidth = v[0], r.originalHeight = v[1];
        } else if (key == "offset") {
            ok = SkelAtlas_Ints(value, v, 2) || SkelAtlas_SetError(error, "bad offset", line);
            r.offsetX = v[0], r.offsetY = v[1];
        } else if (key == "offsets") {
            ok = SkelAtlas_Ints(value, v, 4) || SkelAtlas_SetError(error, "bad offsets", line);
            r.offsetX = v[0], r.offsetY = v[1], r.originalWidth = v[2], r.originalHeight = v[3];
        }
    }
    if (ok && atlas->pages.empty()) ok = SkelAtlas_SetError(error, "no page", line);
    if (ok) ok = SkelAtlas_Finish(atlas, error);
    if (!ok) {
        // Plain delete, not SkelAtlas_Free: the dispose hook must not see pages that the create
        // hook never got.
        delete atlas;
        return nullptr;
    }
    if (g_SkelPageCreate) {
        for (SkelAtlasPage& page : atlas->pages) {
            // Taken before the call, because the hook can fill in the page's width and height.
            const bool sized = page.width > 0 && page.height > 0;
            std::string path = atlas->directory + page.name;
            g_SkelPageCreate(atlas, &page, path.c_str());
            // A page the text gave no size takes its image's: its regions'
            // texture coordinates were taken over 1 x 1 (in pixels).
            if (sized || page.width <= 0 || page.height <= 0) continue;
            const auto index = int32_t(&page - atlas->pages.data());
            for (SkelAtlasRegion& r : atlas->regions)
                if (r.page == index) SkelAtlas_RegionUVs(page, &r);
        }
    }
    return atlas;
}

// The create hook is not called, as the renderer object is handed in, but SkelAtlas_Free does pass
// this page to the dispose hook. Page and region share the name, so SkelAtlas_FindRegion finds the
// region by pageName.
SkelAtlas* SkelAtlas_MakeSingle(const char* pageName, int32_t width, int32_t height, void* pageRendererObject)
{
    auto* atlas = new SkelAtlas;
    atlas->pages.push_back(SkelAtlasPage{pageName ? pageName : "", width, height, pageRendererObject});
    SkelAtlasRegion r;
    r.name = pageName ? pageName : "";
    r.width = r.originalWidth = width;
    r.height = r.originalHeight = height;
    atlas->regions.push_back(r);
    SkelAtlas_Finish(atlas, nullptr);
    return atlas;
}

void SkelAtlas_Free(SkelAtlas* atlas)
{
    if (!atlas) return;
    if (g_SkelPageDispose) {
        // Runs before the delete, so the hook can still read the atlas and its pages.
        for (SkelAtlasPage& page : atlas->pages) g_SkelPageDispose(atlas, &page);
    }
    delete atlas;
}

// The first of several regions with one name wins. The pointer leads into the atlas's own vector,
// so whatever keeps it, as attachments do, must not outlive the atlas.
const SkelAtlasRegion* SkelAtlas_FindRegion(const SkelAtlas* atlas, const char* name)
{
    if (!atlas || !name) return nullptr;
    for (const SkelAtlasRegion& r : atlas->regions)
        if (r.name == name) return &r;
    return nullptr;
}
