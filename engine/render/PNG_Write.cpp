// PNG files of 32-bit pixels, encoded by libpng.
#include "render/PNG_Write.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"

namespace {

// The encoded bytes go to an open file, or with none into memory.
struct PNGSink {
    FILE* file;
    std::vector<uint8_t>* bytes;
    bool failed;
};

void WriteData(png_structp png, png_bytep data, png_size_t length) {
    PNGSink* sink = static_cast<PNGSink*>(png_get_io_ptr(png));
    if (!sink->file) {
        sink->bytes->insert(sink->bytes->end(), data, data + length);
        return;
    }
    if (std::fwrite(data, 1, length, sink->file) != length) {
        sink->failed = true;
        png_error(png, "write failed");
    }
}

void FlushData(png_structp) {}

// libpng reports errors by long jump, so each stage runs in its own small
// function without C++ objects whose destructors a jump would skip.
bool StageInitIO(png_structp png, PNGSink* sink) {
    if (setjmp(png_jmpbuf(png))) {
        ErrorConsole_Output("[write_png_file] Error during init_io\n");
        return false;
    }
    png_set_write_fn(png, sink, WriteData, FlushData);
    return true;
}

bool StageHeader(png_structp png, png_infop info, int32_t width, int32_t height) {
    if (setjmp(png_jmpbuf(png))) {
        ErrorConsole_Output("[write_png_file] Error during writing header\n");
        return false;
    }
    // libpng's default limits (a million pixels a side) guard readers; every size
    // a PNG can hold is written, such as a long strip of frames.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    return true;
}

bool StageRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) {
        ErrorConsole_Output("[write_png_file] Error during writing bytes");
        return false;
    }
    png_write_image(png, rows);
    return true;
}

bool StageEnd(png_structp png) {
    if (setjmp(png_jmpbuf(png))) {
        ErrorConsole_Output("[write_png_file] Error during end of write");
        return false;
    }
    png_write_end(png, nullptr);
    return true;
}

bool Encode(PNGSink* sink, const uint8_t* pixels, int32_t width, int32_t height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) {
        ErrorConsole_Output("[write_png_file] png_create_write_struct failed\n");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        ErrorConsole_Output("[write_png_file] png_create_info_struct failed\n");
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    png_bytepp rows = nullptr;
    bool ok = StageInitIO(png, sink) && StageHeader(png, info, width, height);
    if (ok) {
        rows = static_cast<png_bytepp>(MEM_ALLOC(sizeof(png_bytep) * static_cast<uint64_t>(height)));
        const size_t stride = static_cast<size_t>(width) * 4;
        for (int32_t i = 0; i < height; ++i) rows[i] = const_cast<png_bytep>(pixels + stride * static_cast<size_t>(i));
        ok = StageRows(png, rows) && StageEnd(png);
    }
    if (rows) MEM_FREE(rows);
    png_destroy_write_struct(&png, &info);
    return ok && !sink->failed;
}

bool ValidImage(const uint8_t* pixels, int32_t width, int32_t height) {
    if (pixels && width > 0 && height > 0) return true;
    ErrorConsole_Output("[write_png_file] Error during writing header\n");
    return false;
}

// Whether the mapped path can be opened as the file to write: a missing file
// can (it is made, with its folders), a folder, a FIFO or device, or a file
// the player may not write cannot. The file layer refuses those with its own
// line before anything of the image is written.
bool TargetOpens(const char* path) {
    const size_t length = strlen(path);
    if (length == 0 || path[length - 1] == '/') return false;
    const int fd = LoadSave_OpenContained(path, O_WRONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno == ENOENT;
    struct stat st {};
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular;
}

}  // namespace

bool PNG_WriteFile(const char* path, const uint8_t* pixels, int32_t width, int32_t height) {
    if (!path || !path[0]) return false;
    if (!ValidImage(pixels, width, height)) return false;
    FILE* file = LoadSave_OpenFile(path, "wb");
    if (!file) return false;
    PNGSink sink{file, nullptr, false};
    bool ok = Encode(&sink, pixels, width, height);
    // Closing writes the buffered bytes: a failure there loses the file's end.
    if (std::fclose(file) != 0) {
        if (ok) ErrorConsole_Output("[write_png_file] Error during close\n");
        ok = false;
    }
    return ok;
}

bool write_png_file(const char* fileName, const uint8_t* pixels, int32_t width, int32_t height) {
    if (!fileName) return false;
    char path[LOADSAVE_PATH_MAX];
    if (LoadSave_SavePath(path, sizeof path, fileName) != 0 || path[0] == '\0') return false;
    if (LoadSave_DirectoryExists(path)) return false;  // a folder cannot be opened as the file
    if (!ValidImage(pixels, width, height)) return false;
    const bool opens = TargetOpens(path);
    // Encoded whole first, then written beside the old file and renamed over
    // it: a write that fails part-way (a full disk) leaves the old file.
    std::vector<uint8_t> bytes;
    PNGSink sink{nullptr, &bytes, false};
    if (!Encode(&sink, pixels, width, height)) return false;
    if (!LoadSave_WriteFileAtomic(fileName, bytes.data(), static_cast<int64_t>(bytes.size()))) {
        // A file that cannot be opened fails with the file layer's line alone.
        if (opens) ErrorConsole_Output("[write_png_file] Error during close\n");
        return false;
    }
    return true;
}
