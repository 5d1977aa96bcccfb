/*
 * Writes a whole PackGame into one PackForm, chunk by chunk, and saves finished bytes to disk. The
 * writers share the form, so a label placed by one chunk can be referred to from another, as
 * "VARI" and "FUNC" do with bytecode in "CODE". Building and saving are separate steps:
 * Pack_WriteDataFile touches no file, and Pack_SaveDataFile takes bytes as they are.
 */
#include "Pack_Game.h"

#include <filesystem>
#include <fstream>

#include "Pack_Animation.h"
#include "Pack_Assets.h"
#include "Pack_Audio.h"
#include "Pack_Extensions.h"
#include "Pack_Graphics.h"
#include "Pack_Languages.h"
#include "Pack_Lists.h"
#include "Pack_Objects.h"
#include "Pack_Particles.h"
#include "Pack_Sprites.h"
#include "Pack_Strings.h"

bool Pack_WriteDataFile(const PackGame& g, std::vector<uint8_t>& out, std::string* error)
{
    const uint8_t version = g.header.bytecodeVersion;
    PackForm form;
    // The header's last instance id covers every id the rooms place, so that
    // instances made at run time never take a placed one's id.
    PackHeader header = g.header;
    for (const std::optional<PackRoom>& room : g.rooms) {
        if (!room) continue;
        // Ids of 0 or below are passed over, as -1 cast to unsigned would become the highest id of
        // all. With 100100 in the header and placed ids 100005 and 100200, the result is 100200.
        for (const PackRoomInstance& i : room->instances)
            if (i.id > 0 && static_cast<uint32_t>(i.id) > header.lastInstanceId)
                header.lastInstanceId = static_cast<uint32_t>(i.id);
    }
    Pack_WriteGEN8(form, header);
    Pack_WriteOPTN(form, g.options);
    Pack_WriteLANG(form, g.languages);
    Pack_WriteEXTN(form, g.extensions);
    Pack_WriteSOND(form, g.sounds);
    Pack_WriteAGRP(form, g.audioGroups);
    Pack_WriteSPRT(form, g.sprites, g.header.majorVersion >= 2);
    Pack_WriteBGND(form, g.backgrounds);
    Pack_WritePATH(form, g.paths);
    Pack_WriteSCPT(form, g.scripts);
    Pack_WriteGLOB(form, g.globalInitialisers);
    Pack_WriteGMEN(form, g.gameEndCode);
    Pack_WriteSHDR(form, g.shaders);
    Pack_WriteFONT(form, g.fonts, version < 17);
    Pack_WriteTMLN(form, g.timelines);
    Pack_WriteOBJT(form, g.objects, version);
    Pack_WriteFEDS(form, g.effects);
    Pack_WriteACRV(form, g.curves);
    Pack_WriteSEQN(form, g.sequences);
    Pack_WriteTAGS(form, g.tags);
    Pack_WriteROOM(form, g.rooms);
    Pack_WriteEMBI(form, g.embeddedImages);
    Pack_WriteTPAG(form, g.texturePageEntries);
    Pack_WriteTGIN(form, g.textureGroups);
    // Explicit entries replace those of the link altogether; the two are not merged.
    Pack_WriteCODE(form, g.codeEntries.empty() ? Pack_CodeEntriesFromLink(g.link) : g.codeEntries, version);
    Pack_WriteVARI(form, g.variables, version);
    Pack_WriteFUNC(form, g.functions, g.codeLocals, version);
    Pack_WriteFEAT(form, g.features);
    Pack_WritePSEM(form, g.particleEmitters);
    Pack_WritePSYS(form, g.particleSystems);
    Pack_WriteSTRG(form, g.stringConstants);
    Pack_WriteTXTR(form, g.texturePages);
    Pack_WriteAUDO(form, g.audio);
    return form.Finish(out, error);
}

bool Pack_SaveDataFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    // Staying in the same directory keeps the rename below within one file system.
    const std::string temporary = path + ".part";
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    if (!file) {
        if (error) *error = temporary + ": cannot be written";
        return false;
    }
    // A failed write leaves the stream in a failed state that close does not clear, so the one
    // test after close covers both.
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The last of the bytes reach the file at close: a full disk shows there.
    file.close();
    std::error_code ec;
    if (!file) {
        std::filesystem::remove(temporary, ec);
        if (error) *error = temporary + ": cannot be written";
        return false;
    }
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        // The message is taken first, because the remove below overwrites ec.
        if (error) *error = path + ": cannot be written: " + ec.message();
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}
