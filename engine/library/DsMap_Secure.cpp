// Secure map files: the map as JSON, base64-encoded behind a tag derived from
// this machine's identity, so that a file copied from another machine is not
// loaded.
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "library/BufferBase64.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "library/DsPool.h"
#include "library/DsText.h"
#include "library/Json.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "sys/os/OsServices.h"

namespace {

constexpr int32_t kTagLength = 80;

// base64 of the JSON text with its terminating zero byte.
std::string SecureBody(int32_t map)
{
    std::string json;
    if (!DsMap_SaveJSON(map, &json) || json.empty()) json = "{ }";
    return Base64_EncodeBytes(reinterpret_cast<const uint8_t*>(json.c_str()), static_cast<int64_t>(json.size()) + 1);
}

// The map a body of base64 text decodes to; -1 when it is not a JSON object.
int32_t MapFromBody(const std::string& body)
{
    std::vector<uint8_t> bytes(body.size() * 3 / 4 + 4, 0);
    Base64_DecodeBytes(body.c_str(), bytes.data(), static_cast<int64_t>(bytes.size()) - 1);
    bytes.back() = 0;
    return DsMap_LoadJSON(reinterpret_cast<const char*>(bytes.data()), -1);
}


void SetMapHandle(RValue& result, int32_t index)
{
    RValue_Release(&result);
    RValue_InitRef(&result, REFTYPE_DS_MAP, index);
}

int32_t ArgMap(RValue* args)
{
    const RValue* v = &args[0];
    return (v->kind & KIND_MASK) == VALUE_REF ? v->v32 : ZBGetInt32(args, 0);
}

}  // namespace

std::string DsMap_SecureTag()
{
    static std::string s_tag;
    if (!s_tag.empty()) return s_tag;
    char* id = OS_GetDeviceId();
    // A domain prefix keeps this digest apart from any other use of the id.
    std::string input = std::string("ostrel.secure-map.v1:") + (id ? id : "");
    if (id) MEM_FREE(id);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha512(), nullptr) != 1 || length < 40) return {};
    char hex[kTagLength + 1];
    for (int i = 0; i < kTagLength / 2; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    s_tag.assign(hex, kTagLength);
    return s_tag;
}

bool DsMap_SecureTagMatches(const char* tag80)
{
    const std::string tag = DsMap_SecureTag();
    if (tag80 == nullptr || tag.size() != static_cast<size_t>(kTagLength)) return false;
    return CRYPTO_memcmp(tag.data(), tag80, kTagLength) == 0;
}

void F_DsMapSecureSave(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    std::string text = DsMap_SecureTag() + SecureBody(ArgMap(args));
    LoadSave_WriteFile(ZBGetString(args, 1), text.data(), static_cast<int64_t>(text.size()));
    RValue_SetReal(&result, 0);
}

void F_DsMapSecureLoad(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, -1);
    char path[1024];
    if (LoadSave_SavePath(path, sizeof path, ZBGetString(args, 0)) != 0 || !path[0]) return;
    FILE* f = LoadSave_OpenFile(path, "rb");
    if (f == nullptr) return;
    char tag[kTagLength];
    std::string body;
    bool tagged = std::fread(tag, 1, kTagLength, f) == static_cast<size_t>(kTagLength) && DsMap_SecureTagMatches(tag);
    if (tagged) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) body.append(chunk, n);
    }
    std::fclose(f);
    if (!tagged) return;
    SetMapHandle(result, MapFromBody(body));
}

void F_DsMapSecureSaveBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, -1);
    int32_t index = ZBGetInt32(args, 1);
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr) {
        Error_Report("Illegal Buffer Index %d", index);
        return;
    }
    std::string text = DsMap_SecureTag() + SecureBody(ArgMap(args));
    RValue value;
    RValue_InitString(&value, text.c_str());
    int32_t written = b->Write(buffer_text, &value);
    RValue_Release(&value);
    RValue_SetReal(&result, written);
}

void F_DsMapSecureLoadBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, -1);
    IBuffer* b = Buffer_Get(ZBGetInt32(args, 0));
    if (b == nullptr) return;
    char tag[kTagLength];
    if (b->ReadData(tag, kTagLength, 1) != kTagLength || !DsMap_SecureTagMatches(tag)) return;
    int32_t rest = b->Size() - b->Position();
    std::string body(rest > 0 ? static_cast<size_t>(rest) : 0, '\0');
    if (rest > 0) body.resize(static_cast<size_t>(b->ReadData(body.data(), rest, 1)));
    // The text ends at its first zero byte.
    body.resize(std::strlen(body.c_str()));
    SetMapHandle(result, MapFromBody(body));
}
