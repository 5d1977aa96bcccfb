// The live-wallpaper settings and the link to the wallpaper host.
//
// A game describes its settings once with wallpaper_set_config; the engine
// keeps a struct of current values (wallpaper_config), applies the host's
// updates and resets to it and performs the Other event 79 on every instance
// each time the values change. In wallpaper mode ("-wallpaper") one TCP link
// to the host on the loopback port carries length-prefixed JSON both ways:
// pings every ten seconds, the settings description and the current values
// out, updates and resets in. Linux has no wallpaper host of its own: the
// link talks to whatever listens on the port, and the game window stays an
// ordinary window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/RValue.h"
#include "net/Net_Socket.h"

class ZBObjectBase;

constexpr int32_t kWallpaperEventSub = 79;
constexpr int32_t kWallpaperDefaultPort = 38183;
// The longest JSON text of one link packet, either way.
constexpr int32_t kWallpaperMaxText = 65536;

// ---- the settings ----
bool Wallpaper_BuildConfig(ZBObjectBase* target, const RValue* entries);
// wallpaper_set_config: the configuration built from the description entries
// (an array) replaces the current one with both texts, the configuration
// event runs and the description and values go to the host. False, with
// nothing changed, when the entries make no configuration.
bool Wallpaper_SetConfig(const RValue* entries);
// False when the update ended early (an unsupported value, or a struct member
// the configuration lacks).
bool Wallpaper_UpdateValues(ZBObjectBase* target, ZBObjectBase* update);
void Wallpaper_ApplyUpdateText(const char* text);
void Wallpaper_ApplyUpdateValue(const RValue* value);
void Wallpaper_Reset();
void Wallpaper_SendConfig();
void Wallpaper_SendDefinition();
// The configuration struct, or null before the first wallpaper_set_config.
ZBObjectBase* Wallpaper_Config();
// A struct's own member of that name (null when it has none), and the object
// of a value that is a plain struct (else null).
RValue* Wallpaper_Member(ZBObjectBase* object, const char* name);
ZBObjectBase* Wallpaper_StructOf(const RValue* value);
// Drops the configuration and its texts.
void Wallpaper_Clear();
// At a pass's start: the configuration and its texts of the game before are
// forgotten. That game's last collection freed the configuration with every
// other object of it, so the holder is let go of without being touched.
void Wallpaper_ForgetGame();
// Performs the configuration event (tests may count it here).
// Same-folder: filled by Net_WallpaperConfig (Get_WallpaperConfig).
extern void (*g_pWallpaperConfigEvent)();
// While set, reports go to the error console instead of being raised as
// script errors: what the host sends is outside input and must not end the game.
struct WallpaperHostReports {
    WallpaperHostReports();
    ~WallpaperHostReports();
    WallpaperHostReports(const WallpaperHostReports&) = delete;
    WallpaperHostReports& operator=(const WallpaperHostReports&) = delete;
    bool saved;
};

// Attach wallpaper_set_config (Function_Network.cpp) and wallpaper_config.
void Wallpaper_RegisterBuiltins();
void Wallpaper_RegisterVariables();

// ---- the host link ----
struct NetworkManager {
    zbSocket* socket = nullptr;
    bool connected = false;
    // Bytes of a packet not yet whole (at most a length word and its text).
    std::vector<uint8_t> pending;
    std::vector<uint8_t> receive;
    std::vector<uint8_t> send;
    int64_t lastPing = 0;
    std::string host = "localhost";
    // OSTREL_WALLPAPER_PORT in the environment, else 38183.
    int32_t port = kWallpaperDefaultPort;
    int64_t pingInterval = 10'000'000;
    // Packets dropped, by reason (DROP_OVERSIZE, DROP_TRUNCATED, DROP_MALFORMED_TYPE).
    uint32_t drops[DROP_REASON_COUNT] = {};
    uint32_t connects = 0;  // connection attempts started
    uint32_t closes = 0;    // connections closed (by either end, or dropped)
};

// Makes the link once ("-wallpaper") and starts its first connection.
void NetworkManager_Init();
// The link, or null outside wallpaper mode.
NetworkManager* NetworkManager_Get();
// Closes and forgets the link (the process end; tests between cases).
void NetworkManager_Free();
void NetworkManager_Connect(NetworkManager* m);
// Once a frame, last in the update: the ping and reconnect, then the packets waiting.
void NetworkManager_Process(NetworkManager* m);
// Bytes read from the host: every whole packet is handled in order, an
// incomplete one kept for the next read; a length over the limit drops the
// packet and closes the link.
void NetworkManager_Receive(NetworkManager* m, const uint8_t* bytes, size_t count);
// -1 without a connected link or for a text that does not fit a packet; else
// what the write returned. A write that failed or left some of the
// packet unsent closes the link (the next ping time reconnects).
int32_t NetworkManager_Send(NetworkManager* m, const char* text, int32_t length);
void NetworkManager_HandlePacket(NetworkManager* m, const char* text);
