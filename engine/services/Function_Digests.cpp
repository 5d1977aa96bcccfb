// The digest and base64 rows of the "Zabro.." area: base64 text, MD5 and
// SHA-1 digests of strings and files, and the SHA-256 text other services
// build keys from.
#include "services/Function_Digests.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Code_Function.h"
#include "core/RValue.h"
#include "library/BufferBase64.h"
#include "library/Utf8.h"
#include "platform/LoadSave.h"
#include "platform/Md5.h"
#include "platform/Sha1.h"

namespace {

void F_Base64Encode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* text = ZBGetString(args, 0);
    RValue_InitString(&result,
                      Base64_EncodeBytes(reinterpret_cast<const uint8_t*>(text), static_cast<int64_t>(strlen(text)))
                          .c_str());
}

// The bytes up to the first zero byte, decoded into (length * 3) / 4 + 4
// bytes with a terminator.
void F_Base64Decode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const char* text = ZBGetString(args, 0);
    const size_t length = strlen(text);
    std::vector<uint8_t> bytes(length * 3 / 4 + 4, 0);
    Base64_DecodeBytes(text, static_cast<int32_t>(bytes.size()), bytes.data(), true);
    bytes.back() = 0;
    RValue_InitString(&result, reinterpret_cast<const char*>(bytes.data()));
}

// ---- digests ----

enum class DigestKind { Md5, Sha1 };

std::string Zabro_Digest(DigestKind kind, const void* bytes, size_t count)
{
    return kind == DigestKind::Md5 ? MD5_Hex(bytes, count) : SHA1_Hex(bytes, count);
}

// The 16-bit units of a text: code points above 0xFFFF give their low 16 bits
// and then the bits above them (the layout stored digests were made with).
std::vector<uint8_t> Zabro_Units(const char* text)
{
    std::vector<uint8_t> out;
    auto put = [&](uint32_t unit) {
        out.push_back(static_cast<uint8_t>(unit));
        out.push_back(static_cast<uint8_t>(unit >> 8));
    };
    const char* p = text;
    while (*p) {
        const uint32_t c = UTF8_DecodeChar(&p);
        put(c & 0xFFFF);
        if (c > 0xFFFF) put(c >> 16);
    }
    return out;
}

void Zabro_DigestString(RValue& result, RValue* args, DigestKind kind, bool unicode)
{
    const char* text = ZBGetString(args, 0);
    if (unicode) {
        const std::vector<uint8_t> units = Zabro_Units(text);
        RValue_InitString(&result, Zabro_Digest(kind, units.data(), units.size()).c_str());
    } else {
        RValue_InitString(&result, Zabro_Digest(kind, text, strlen(text)).c_str());
    }
}

// Bytes read per step: a file is digested piece by piece, so its size is
// not bounded by what one block of memory (or an int32 count) holds.
constexpr size_t kDigestFileStep = 64 * 1024;

// The digest of the regular file at a mapped path, read up to the size it
// has when opened (a device or a growing file never keeps the call going).
// False when it cannot be opened.
bool Zabro_DigestPath(DigestKind kind, const char* path, std::string* hex)
{
    FILE* f = path[0] ? LoadSave_OpenFile(path, "rb") : nullptr;
    if (f == nullptr) return false;
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(f);
        return false;
    }
    MD5Context md5;
    SHA1Context sha1;
    if (kind == DigestKind::Md5) MD5_Begin(&md5);
    else SHA1_Begin(&sha1);
    std::vector<uint8_t> step(kDigestFileStep);
    uint64_t left = static_cast<uint64_t>(st.st_size);
    while (left > 0) {
        const size_t n = fread(step.data(), 1, static_cast<size_t>(std::min<uint64_t>(left, step.size())), f);
        if (n == 0) break;
        if (kind == DigestKind::Md5) MD5_Add(&md5, step.data(), n);
        else SHA1_Add(&sha1, step.data(), n);
        left -= n;
    }
    fclose(f);
    if (kind == DigestKind::Md5) {
        MD5_Finish(&md5);
        *hex = MD5_HexOf(md5);
    } else {
        *hex = SHA1_Finish(&sha1) ? SHA1_HexOf(sha1) : "";
    }
    return true;
}

void Zabro_DigestFile(RValue& result, RValue* args, DigestKind kind)
{
    const char* name = ZBGetString(args, 0);
    char path[LOADSAVE_PATH_MAX];
    path[0] = 0;
    if (LoadSave_SaveFileExists(name)) LoadSave_SavePath(path, sizeof path, name);
    else if (LoadSave_BundleFileExists(name)) LoadSave_BundlePath(path, sizeof path, name);
    std::string hex;
    RValue_InitString(&result, Zabro_DigestPath(kind, path, &hex) ? hex.c_str() : "");
}

void F_Md5StringUtf8(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { Zabro_DigestString(r, a, DigestKind::Md5, false); }
void F_Md5StringUnicode(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { Zabro_DigestString(r, a, DigestKind::Md5, true); }
void F_Md5File(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { Zabro_DigestFile(r, a, DigestKind::Md5); }
void F_Sha1StringUtf8(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { Zabro_DigestString(r, a, DigestKind::Sha1, false); }
void F_Sha1StringUnicode(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { Zabro_DigestString(r, a, DigestKind::Sha1, true); }
void F_Sha1File(RValue& r, CInstance*, CInstance*, int32_t, RValue* a) { Zabro_DigestFile(r, a, DigestKind::Sha1); }

const BuiltinFunctionRow kDigestRows[] = {
    {"base64_encode", F_Base64Encode, 1},
    {"base64_decode", F_Base64Decode, 1},
    {"md5_string_unicode", F_Md5StringUnicode, 1},
    {"md5_string_utf8", F_Md5StringUtf8, 1},
    {"md5_file", F_Md5File, 1},
    {"sha1_string_unicode", F_Sha1StringUnicode, 1},
    {"sha1_string_utf8", F_Sha1StringUtf8, 1},
    {"sha1_file", F_Sha1File, 1},
};

}  // namespace

std::string Digest_Sha256Hex(const void* bytes, size_t count)
{
    uint8_t out[EVP_MAX_MD_SIZE];
    unsigned n = 0;
    if (EVP_Digest(bytes, count, out, &n, EVP_sha256(), nullptr) != 1) return "";
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned i = 0; i < n; ++i) {
        hex += kDigits[out[i] >> 4];
        hex += kDigits[out[i] & 15];
    }
    return hex;
}

void Digest_RegisterBuiltins() { Function_Attach(kDigestRows); }
