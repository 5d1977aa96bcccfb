// Image decoding as jobs on the job manager's workers, for asynchronous loads. The data
// must stay valid until the callback, which runs on the worker that decoded and owns the
// pixels (null, -1, -1 on failure). Jobs share no decoder state.
#pragma once

#include <cstddef>
#include <cstdint>

using ImageDecodeCallback = void (*)(uint8_t* pixels, int32_t width, int32_t height, uint64_t user, bool flag);

// worker: -1 any worker, -2 the main thread's queue (run in its frame wait).
// False when data, size or callback is missing or the job cannot be queued.
// The PNG job's flag halves the image under the global texture scale.
bool Image_QueueDecodePNG(const uint8_t* data, size_t size, ImageDecodeCallback callback, uint64_t user, int32_t worker, bool flag);
bool Image_QueueDecodeQOI(const uint8_t* data, size_t size, ImageDecodeCallback callback, uint64_t user, int32_t worker, bool flag);
bool Image_QueueDecodeGIF(const uint8_t* data, size_t size, ImageDecodeCallback callback, uint64_t user, int32_t worker, bool flag);
bool Image_QueueDecodeJPEG(const uint8_t* data, size_t size, ImageDecodeCallback callback, uint64_t user, int32_t worker, bool flag);
