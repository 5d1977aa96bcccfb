/*
 * Loads file contents through one opening routine that turns away everything but regular files. A
 * whole-file read can hand out a stamp, and a later range read goes ahead only while the file
 * still matches it. Failures come back as -1 or null with a short reason. Whole files live in
 * memory manager blocks and ranges in anonymous mappings, so each kind needs its own release.
 */
#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/MemoryManager.h"

int RegularFile_Open(const char* path, bool forWriting, std::string& reason, int64_t* size)
{
    // The code below takes an empty reason as success, so text left from an earlier call would
    // make a good file fail.
    reason.clear();
    if (size) *size = 0;
    if (!path || !*path) {
        reason = REGULARFILE_NOT_FOUND;
        return -1;
    }
    // O_NONBLOCK makes the open of a FIFO return at once; O_NOCTTY keeps a
    // terminal named by mistake from becoming the process's own. Writing opens
    // without O_TRUNC: nothing is emptied before it is known to be a plain file.
    const int flags = (forWriting ? O_RDWR | O_CREAT : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = open(path, flags, 0666);
    // Reads errno when called, so it must run before close or another call can change it.
    const auto failed = [forWriting] {
        return std::string(forWriting ? "unwritable (" : "unreadable (") + strerror(errno) + ")";
    };
    if (fd < 0) {
        // Opening a directory fails here only for writing; a read-only open succeeds and S_ISDIR
        // catches it below.
        if (errno == EISDIR)
            reason = "a directory";
        else if (!forWriting && (errno == ENOENT || errno == ENOTDIR))
            reason = REGULARFILE_NOT_FOUND;
        else
            reason = failed();
        return -1;
    }
    struct stat st = {};
    // These checks use the descriptor, not the path, so they hold for the opened file even if the
    // path is replaced meanwhile. The chain stops at its first failure.
    if (fstat(fd, &st) != 0)
        reason = failed();
    else if (S_ISDIR(st.st_mode))
        reason = "a directory";
    else if (!S_ISREG(st.st_mode))
        reason = "not a regular file";
    else if (forWriting && ftruncate(fd, 0) != 0)
        reason = failed();
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        reason = failed();
    if (!reason.empty()) {
        close(fd);
        return -1;
    }
    // st was filled before ftruncate, so when writing its size is still the old one.
    if (size) *size = forWriting ? 0 : static_cast<int64_t>(st.st_size);
    return fd;
}

namespace {

// The change time becomes one nanosecond count: 2 s and 5 ns give 2000000005.
RegularFileStamp RegularFile_StampOf(const struct stat& st)
{
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// A default stamp has size -1 and so matches no real file.
bool RegularFile_SameStamp(const RegularFileStamp& a, const RegularFileStamp& b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.changedNs == b.changedNs;
}

size_t RegularFile_PageSize()
{
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return page;
}

}  // namespace

uint8_t* RegularFile_Read(const char* path, uint32_t& length, std::string& reason, RegularFileStamp* stamp)
{
    length = 0;
    int64_t size = 0;
    const int fd = RegularFile_Open(path, false, reason, &size);
    if (fd < 0) return nullptr;
    // 4294967295 bytes still pass; one more is refused.
    if (static_cast<uint64_t>(size) > UINT32_MAX) {
        reason = "too large (" + std::to_string(static_cast<uint64_t>(size)) + " bytes; at most 4 GiB)";
        close(fd);
        return nullptr;
    }
    struct stat st = {};
    // Taken before the bytes are read, so a change during the read leaves an outdated stamp and a
    // later range read refuses.
    if (stamp) *stamp = fstat(fd, &st) == 0 ? RegularFile_StampOf(st) : RegularFileStamp();
    const uint32_t wanted = static_cast<uint32_t>(size);
    // Added in 64 bits, since 4294967295 + 1 would wrap to 0 in 32. An empty file still gets one
    // byte, which keeps null for failure.
    uint8_t* block = static_cast<uint8_t*>(MEM_ALLOC(static_cast<uint64_t>(wanted) + 1));
    if (!block) reason = "out of memory for " + std::to_string(wanted) + " bytes";
    uint32_t done = 0;
    // One read may deliver less than asked, so the loop continues from done; 0 bytes means the
    // file shrank.
    while (block && done < wanted) {
        const ssize_t n = read(fd, block + done, wanted - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = n < 0 ? std::string("unreadable (") + strerror(errno) + ")"
                           : "unreadable (it ended after " + std::to_string(done) + " of " + std::to_string(wanted) +
                                 " bytes)";
            MEM_FREE(block);
            block = nullptr;
            break;
        }
        done += static_cast<uint32_t>(n);
    }
    close(fd);
    if (!block) return nullptr;
    block[wanted] = 0;
    length = wanted;
    return block;
}

uint8_t* RegularFile_ReadRange(const char* path, const RegularFileStamp& stamp, uint64_t offset, uint64_t length,
                               std::string& reason)
{
    int64_t size = 0;
    const int fd = RegularFile_Open(path, false, reason, &size);
    if (fd < 0) return nullptr;
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !RegularFile_SameStamp(RegularFile_StampOf(st), stamp)) {
        reason = "changed on disk since it was read";
    } else if (length == 0 || offset > static_cast<uint64_t>(size) || length > static_cast<uint64_t>(size) - offset) {
        reason = "the range lies outside the file";
    }
    // Copying into private memory keeps later writes to the file from altering the range.
    void* pages = reason.empty() ? mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                                 : MAP_FAILED;
    if (reason.empty() && pages == MAP_FAILED) reason = "out of memory for " + std::to_string(length) + " bytes";
    uint8_t* bytes = pages == MAP_FAILED ? nullptr : static_cast<uint8_t*>(pages);
    for (uint64_t done = 0; bytes && done < length;) {
        const ssize_t n = pread(fd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            reason = n < 0 ? std::string("unreadable (") + strerror(errno) + ")" : "the file ended early";
            munmap(bytes, length);
            bytes = nullptr;
            break;
        }
        done += static_cast<uint64_t>(n);
    }
    close(fd);
    return bytes;
}

// The length must be the one given to RegularFile_ReadRange, because munmap needs the extent.
void RegularFile_FreeRange(uint8_t* bytes, uint64_t length)
{
    if (bytes) munmap(bytes, length);
}

// Rounds the start up and the end down, so partly covered pages keep their neighbours' bytes. With
// 4096-byte pages, address 5000 and length 10000 give 8192 to 12288, one page. Zeros afterwards
// hold for private anonymous memory.
uint64_t RegularFile_GiveBackPages(uint8_t* at, uint64_t length)
{
    const uintptr_t page = RegularFile_PageSize();
    const uintptr_t first = (reinterpret_cast<uintptr_t>(at) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(at) + length) & ~(page - 1);
    if (!at || end <= first) return 0;
    if (madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED) != 0) return 0;
    return end - first;
}
