// Archives made in memory with libzip for the unzip tests: fill adds the
// entries (and sets what else a test needs of them); the archive's bytes come
// back, empty when libzip refused it.
#pragma once

#include <zip.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

inline std::string ZipInMemory(const std::function<void(zip_t*)>& fill)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* za = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (za == nullptr) {
        if (target) zip_source_free(target);
        return {};
    }
    zip_source_keep(target);
    fill(za);
    std::string archive;
    if (zip_close(za) == 0 && zip_source_open(target) == 0) {
        char chunk[65536];
        for (zip_int64_t got; (got = zip_source_read(target, chunk, sizeof chunk)) > 0;)
            archive.append(chunk, static_cast<size_t>(got));
        zip_source_close(target);
    }
    zip_source_free(target);
    return archive;
}

// An archive of the named entries, stored under their names as given.
inline std::string ZipOfEntries(const std::vector<std::pair<std::string, std::string>>& entries)
{
    return ZipInMemory([&](zip_t* za) {
        for (const auto& [name, bytes] : entries)
            zip_file_add(za, name.c_str(), zip_source_buffer(za, bytes.data(), bytes.size(), 0), ZIP_FL_ENC_RAW);
    });
}
