// "GEN8" and "OPTN" layouts, written field by field as the loader reads them.
#include "Pack_Header.h"

#include "runner/Run_Header.h"

void Pack_WriteGEN8(PackForm& form, const PackHeader& h)
{
    const uint8_t v = h.bytecodeVersion;
    const uint32_t end = Header_RoomOrderOffset(v);
    form.BeginChunk("GEN8");
    // A field stands in the header only when it comes before the room order.
    auto at = [&](uint32_t offset) { return offset < end; };

    form.U8(h.debugDisable);
    form.U8(v);
    form.U16(0);
    form.U32(0);
    form.StringRefOrNull(h.configName);   // 8
    form.U32(h.lastInstanceId);           // 12
    form.U32(h.lastTileId);               // 16
    form.U32(h.gameId);                   // 20
    form.Bytes(h.identifier.data(), 16);  // 24
    form.StringRefOrNull(h.projectName);  // 40
    if (at(44)) {
        form.U32(h.majorVersion);         // 44
        form.Zeros(12);                   // 48: not read
        form.U32(h.windowWidth);          // 60
        form.U32(h.windowHeight);         // 64
        form.U32(h.windowFlags);          // 68
        form.U32(h.kept72);               // 72
        form.Bytes(h.kept76.data(), 16);  // 76
        form.U64(h.timeStamp);            // 92
    }
    if (at(100)) form.StringRefOrNull(h.displayName);
    if (at(104)) form.U64(h.kept104);
    if (at(112)) form.U64(h.featureFlags);
    if (at(120)) form.U32(h.kept120);
    if (at(124)) form.U32(h.kept124);

    form.U32(static_cast<uint32_t>(h.roomOrder.size()));
    for (uint32_t room : h.roomOrder) form.U32(room);
    // The reserved words and the game speed follow only in version-2 data of
    // bytecode version 14 and above (the loader reads the major version at 44).
    if (v >= 14 && static_cast<int32_t>(h.majorVersion) >= 2) {
        for (int i = 0; i < 5; ++i) form.U64(0);
        form.F32(h.gameSpeed);
    }
    form.EndChunk();
}

// Old layout: which option flag bit stands at each i32 slot (-1: a value, or
// nothing). Values sit at 20 (A), 32 (window colour), 56 (B), 84 (C),
// 104 (string D), 112 (E).
static const int kOldLayoutBit[35] = {
    0, 1, -1, 3, 4, -1, 5, 6, -1, -1, -1, -1, -1, 8, -1, 9, 10, 11,
    12, 13, 14, -1, 15, 16, -1, -1, -1, 17, -1, 18, -1, 20, 21, 22, 23,
};

void Pack_WriteOPTN(PackForm& form, const PackOptions& o)
{
    form.BeginChunk("OPTN");
    if (o.oldLayout) {
        for (int slot = 0; slot < 35; ++slot) {
            const uint32_t offset = slot * 4;
            const int bit = kOldLayoutBit[slot];
            if (offset == 20) form.I32(o.valueA);
            else if (offset == 32) form.I32(o.windowColour);
            else if (offset == 56) form.I32(o.valueB);
            else if (offset == 84) form.I32(o.valueC);
            else if (offset == 104) form.StringRefOrNull(o.stringD);
            else if (offset == 112) form.I32(o.valueE);
            else form.I32(bit >= 0 && (o.flags >> bit) & 1 ? 1 : 0);
        }
    } else {
        form.I32(-1);
        form.I32(o.layoutVersion);
        form.U64(o.flags);
        form.I32(o.valueA);        // 16
        form.I32(o.windowColour);  // 20
        form.Zeros(12);            // 24
        form.I32(o.valueB);        // 36
        form.I32(o.valueC);        // 40
        form.Zeros(8);             // 44
        form.StringRefOrNull(o.stringD);  // 52
        form.I32(o.valueE);        // 56
    }
    form.U32(static_cast<uint32_t>(o.constants.size()));  // 60 new, 140 old
    for (const auto& [name, value] : o.constants) {
        form.StringRef(name);
        form.StringRef(value);
    }
    form.EndChunk();
}
