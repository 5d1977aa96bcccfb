// Secure map files: the map as JSON, base64-encoded behind a tag derived from
// this machine's identity, so that a file copied from another machine is not
// loaded.
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "library/BufferBase64.h"
#include "library/DsMap.h"
#include "library/Json.h"
#include "platform/MemoryManager.h"
#include "sys/os/OsServices.h"

std::string DsMap_SecureBody(int32_t map)
{
    std::string json;
    if (!DsMap_SaveJSON(map, &json) || json.empty()) json = "{ }";
    return Base64_EncodeBytes(reinterpret_cast<const uint8_t*>(json.c_str()), static_cast<int64_t>(json.size()) + 1);
}

int32_t DsMap_FromSecureBody(const std::string& body)
{
    std::vector<uint8_t> bytes(body.size() * 3 / 4 + 4, 0);
    Base64_DecodeBytes(body.c_str(), bytes.data(), static_cast<int64_t>(bytes.size()) - 1);
    bytes.back() = 0;
    return DsMap_LoadJSON(reinterpret_cast<const char*>(bytes.data()), -1);
}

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
    char hex[kDsMapSecureTagLength + 1];
    for (int i = 0; i < kDsMapSecureTagLength / 2; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    s_tag.assign(hex, kDsMapSecureTagLength);
    return s_tag;
}

bool DsMap_SecureTagMatches(const char* tag80)
{
    const std::string tag = DsMap_SecureTag();
    if (tag80 == nullptr || tag.size() != static_cast<size_t>(kDsMapSecureTagLength)) return false;
    return CRYPTO_memcmp(tag.data(), tag80, kDsMapSecureTagLength) == 0;
}
