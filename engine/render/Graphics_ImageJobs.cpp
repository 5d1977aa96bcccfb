/*
 * Each queue function picks its decoder as a template argument, so every format gets a plain
 * function of its own for the job manager to call. The request travels as one heap record:
 * ImageJob_Queue allocates it, and ImageJob_Run decodes from it, reports through the callback and
 * deletes it. The encoded bytes are held by pointer only and are neither copied nor freed here.
 */
#include "render/Graphics_ImageJobs.h"

#include "platform/JobManager.h"
#include "render/Graphics_TextureDecode.h"

namespace {

struct ImageDecodeJob {
    const uint8_t* data;
    int32_t size;
    bool flag;
    ImageDecodeCallback callback;
    uint64_t user;
};

using ImageJobDecoder = uint8_t* (*)(const ImageDecodeJob& job, int32_t* w, int32_t* h);

template <ImageJobDecoder Decode>
void ImageJob_Run(void* data)
{
    ImageDecodeJob* job = static_cast<ImageDecodeJob*>(data);
    int32_t w = -1, h = -1;
    uint8_t* pixels = Decode(*job, &w, &h);
    // A decoder may have written a size before it failed, so both are forced back to -1.
    if (!pixels)
        w = h = -1;
    // The callback is called on failure too, and before the delete because it still needs the
    // record's user value and flag.
    job->callback(pixels, w, h, job->user, job->flag);
    delete job;
}

// Each decoder owns its pixels; none shares state with another decode.
uint8_t* ImageJob_DecodePNG(const ImageDecodeJob& job, int32_t* w, int32_t* h)
{
    return GR_DecodePNG(job.data, size_t(job.size), w, h, job.flag);
}

// The flag does not reach this decoder; it is only handed on to the callback, as for GIF and JPEG.
uint8_t* ImageJob_DecodeQOI(const ImageDecodeJob& job, int32_t* w, int32_t* h)
{
    return QOI_Decode(job.data, size_t(job.size), w, h);
}

uint8_t* ImageJob_DecodeGIF(const ImageDecodeJob& job, int32_t* w, int32_t* h)
{
    return ReadGIF(job.data, size_t(job.size), w, h, true);
}

uint8_t* ImageJob_DecodeJPEG(const ImageDecodeJob& job, int32_t* w, int32_t* h)
{
    return ReadJPEG(job.data, size_t(job.size), w, h);
}

bool ImageJob_Queue(JobEntry entry, const uint8_t* data, size_t size, ImageDecodeCallback callback, uint64_t user,
                    int32_t worker, bool flag)
{
    // The record keeps the size as an int32_t, so a larger one is refused before the narrowing
    // cast.
    if (!data || size == 0 || size > size_t(INT32_MAX) || !callback || !g_pJobManager)
        return false;
    ImageDecodeJob* job = new ImageDecodeJob{data, int32_t(size), flag, callback, user};
    // Only worker -2 changes anything here; 3, for example, queues just as -1 does. Once the job
    // is accepted the record belongs to ImageJob_Run and may already be deleted, so it is freed
    // here only on refusal.
    if (g_pJobManager->AddJob(entry, job, -1, nullptr, 0, worker == -2) < 0) {
        delete job;
        return false;
    }
    return true;
}

}  // namespace

bool Image_QueueDecodePNG(const uint8_t* data, size_t size, ImageDecodeCallback callback, uint64_t user, int32_t worker, bool flag)
{
    return ImageJob_Queue(ImageJob_Run<ImageJob_DecodePNG>, data, size, callback, user, worker, flag);
}

bool Image_QueueDecodeQOI(const uint8_t* data, size_t size, ImageDecodeCallback callback, uint64_t user, int32_t worker, bool flag)
{
    return ImageJob_Queue(ImageJob_Run<ImageJob_DecodeQOI>, data, size, callback, user, worker, flag);
}

bool Image_QueueDecodeGIF(const uint8_t* data, size_t size, ImageDecodeCallback callback, uint64_t user, int32_t worker, bool flag)
{
    return ImageJob_Queue(ImageJob_Run<ImageJob_DecodeGIF>, data, size, callback, user, worker, flag);
}

bool Image_QueueDecodeJPEG(const uint8_t* data, size_t size, ImageDecodeCallback callback, uint64_t user, int32_t worker, bool flag)
{
    return ImageJob_Queue(ImageJob_Run<ImageJob_DecodeJPEG>, data, size, callback, user, worker, flag);
}
