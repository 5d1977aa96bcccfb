/*
 * Reads the text tables of a game's source folder into a PackSources and checks that they fit
 * together. PackSources_Read judges each line by itself; PackSources_Check applies the rules that
 * need several tables, and must run second, since it works on what was read, sorts tables by index
 * and resolves collision targets. Both append to the caller's error list and go on after a bad
 * line, so that one run reports many problems; success means the list did not grow.
 * PackSources_ExpectedRows derives the order of link rows with which the link file is compared.
 */
#include "Pack_Sources.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// One line cut at white space, with its place for messages. Sources_ReadLines drops lines without
// words, which is why the readers may use words[0] without a test.
struct SourceLine {
    SourcePlace at;
    std::vector<std::string> words;
    bool indented = false;
};

bool Sources_ReadText(const std::string& path, std::string& text)
{
    // Binary mode keeps the bytes as they are in the file, CRLF line ends included. If the file
    // cannot be opened, text keeps its old content.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

// The lines of a table file without comments ("#" to the end) and blank lines.
bool Sources_ReadLines(const std::string& path, std::vector<SourceLine>& lines, std::vector<std::string>& errors)
{
    std::string text;
    if (!Sources_ReadText(path, text)) {
        errors.push_back(path + ": cannot be read");
        return false;
    }
    std::istringstream in(text);
    std::string line;
    // The number counts blank and comment lines too, so that messages show the line an editor
    // shows.
    for (int32_t number = 1; std::getline(in, line); ++number) {
        // The cut is made wherever the sign stands, even inside a word: "a#b" reads as "a". No
        // value in a table can contain it.
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        SourceLine l;
        l.at = {path, number};
        // Must be taken from the raw line, because splitting into words loses the leading blanks.
        // Only the object table asks for it.
        l.indented = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        // Extraction treats "\r" as white space, so a CRLF line end does not stick to the last
        // word.
        std::istringstream words(line);
        for (std::string w; words >> w;) l.words.push_back(w);
        if (!l.words.empty()) lines.push_back(std::move(l));
    }
    return true;
}

// The whole text must be the number: "12px" fails because the parse stops before the end, "+5"
// because from_chars takes no plus sign, and a number outside 32 bits by its error code. The value
// may have changed although the result is false, as with "12px", which leaves 12.
bool Sources_Int(const std::string& text, int32_t& value)
{
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end;
}

// An asset index: 0 or more (a negative one would sort first and move every
// other asset of its table to the next index).
bool Sources_Index(const std::string& text, int32_t& value)
{
    return Sources_Int(text, value) && value >= 0;
}

// A finite number: "nan" and "inf" read as numbers but are no value of a source.
bool Sources_Float(const std::string& text, float& value)
{
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && std::isfinite(value);
}

bool Sources_Hex(const std::string& text, uint32_t& value)
{
    // Exactly six hex digits without a prefix: from_chars does not know "0x", and the length test
    // turns down short forms such as "FFF".
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value, 16);
    return ec == std::errc() && p == end && text.size() == 6;
}

bool Sources_Size(const std::string& text, int32_t& w, int32_t& h)
{
    // Splits at the first "x": "64x32" gives 64 and 32. Each side must lie in 1..4096, and a
    // second "x" makes the height unreadable.
    const size_t x = text.find('x');
    return x != std::string::npos && Sources_Int(text.substr(0, x), w) && Sources_Int(text.substr(x + 1), h) &&
           w > 0 && h > 0 && w <= 4096 && h <= 4096;
}

bool Sources_Name(const std::string& text)
{
    // Letters, digits and "_", with no digit in front. The casts to unsigned char are needed
    // because the ctype functions are undefined for negative values, which a plain char may hold.
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Reads "key value ..." pairs of a record line from position `from`; the
// handler consumes the words of one key and says false for a bad value.
template <typename F>
bool Sources_Fields(const SourceLine& l, size_t from, const std::string& asset, std::vector<std::string>& errors,
                    F field)
{
    // The handler gets i by reference and moves it past the values it takes, so the next round
    // starts at the next key. With "size 64x32 frames 4" from position 3, the loop takes "size" at
    // 3, the handler the word at 4, and the loop goes on with "frames" at 5. A key the handler
    // does not know also returns false. The first failure ends the line, since it is then unclear
    // which word is a key.
    size_t i = from;
    while (i < l.words.size()) {
        const std::string& key = l.words[i++];
        if (!field(key, i) || i > l.words.size()) {
            errors.push_back(PackSources_Message(l.at, asset, "bad or missing value for \"" + key + "\""));
            return false;
        }
    }
    return true;
}

// The words after position i as values: next(v) takes one.
struct SourceCursor {
    const SourceLine& l;
    // Refers to the position of the loop in Sources_Fields, so a word taken through the cursor is
    // skipped there as well.
    size_t& i;
    bool Next(std::string& v)
    {
        // A missing value gives false just as a bad one does, and the caller reports both with the
        // same message.
        if (i >= l.words.size()) return false;
        v = l.words[i++];
        return true;
    }
    bool Int(int32_t& v)
    {
        std::string w;
        return Next(w) && Sources_Int(w, v);
    }
    bool Float(float& v)
    {
        std::string w;
        return Next(w) && Sources_Float(w, v);
    }
};

// "<kind> <index> <name>" at the head of a table line.
template <typename T>
bool Sources_RecordHead(const SourceLine& l, const std::string& kind, T& record, std::vector<std::string>& errors)
{
    record.at = l.at;
    // The count is tested first, so that words[1] and words[2] are read only if they exist.
    if (l.words.size() < 3 || l.words[0] != kind || !Sources_Index(l.words[1], record.index) ||
        !Sources_Name(l.words[2])) {
        errors.push_back(PackSources_Message(l.at, l.words.size() > 2 ? l.words[2] : l.words[0],
                                             "expected \"" + kind + " <index> <name> ...\""));
        return false;
    }
    record.name = l.words[2];
    return true;
}

bool Sources_Event(const std::string& name, SourceEvent& e)
{
    static const std::map<std::string, int32_t> kTypes = {
        {"Create", 0}, {"Destroy", 1}, {"Alarm", 2},  {"Step", 3},     {"Collision", 4},  {"Keyboard", 5},
        {"Other", 7},  {"Draw", 8},    {"KeyPress", 9}, {"KeyRelease", 10}, {"CleanUp", 12}};
    // Splits at the first "_" only. "Alarm_2" gives type 2 and sub 2, while "Collision_obj_wall"
    // keeps "obj_wall" whole as the name of the target.
    const size_t us = name.find('_');
    if (us == std::string::npos) return false;
    auto type = kTypes.find(name.substr(0, us));
    if (type == kTypes.end()) return false;
    e.name = name;
    e.type = type->second;
    // For a collision, sub gets its value in PackSources_Check, as the target may be an object
    // further down the table.
    if (e.type == 4) return Sources_Name(name.substr(us + 1));  // the target's index is known once all are read
    return Sources_Int(name.substr(us + 1), e.sub) && e.sub >= 0;
}

void Sources_ReadObjects(const std::string& path, PackSources& s, std::vector<std::string>& errors)
{
    std::vector<SourceLine> lines;
    if (!Sources_ReadLines(path, lines, errors)) return;
    // Points into s.objects and is set anew after each emplace_back, because a growing vector may
    // move its elements.
    SourceObject* o = nullptr;
    for (const SourceLine& l : lines) {
        const std::string& key = l.words[0];
        if (key == "object") {
            // The record is entered before its head is checked, so that the fields below a bad
            // head go to it and not to the object before.
            s.objects.emplace_back();
            o = &s.objects.back();
            o->at = l.at;
            if (l.words.size() != 3 || !Sources_Index(l.words[1], o->index) || !Sources_Name(l.words[2])) {
                errors.push_back(PackSources_Message(l.at, l.words.size() > 2 ? l.words[2] : "?",
                                                     "expected \"object <index> <name>\""));
                continue;
            }
            o->name = l.words[2];
            continue;
        }
        // A field has to be indented and stand below an object line; the test for null covers
        // fields ahead of the first object.
        if (o == nullptr || !l.indented) {
            errors.push_back(PackSources_Message(l.at, key, "a field outside an object record"));
            continue;
        }
        // A known key with the wrong number of words matches none of the branches and ends up in
        // the last one, as an unknown field.
        const bool one = l.words.size() == 2, none = l.words.size() == 1;
        if (key == "sprite" && one) o->sprite = l.words[1];
        else if (key == "mask" && one) o->mask = l.words[1];
        else if (key == "parent" && one) o->parent = l.words[1];
        else if (key == "persistent" && none) o->persistent = true;
        else if (key == "invisible" && none) o->visible = false;
        else if (key == "solid" && none) o->solid = true;
        else if (key == "events" && !none) {
            // Several "events" lines add up. A bad event is reported alone, and the rest of its
            // line is still read.
            for (size_t i = 1; i < l.words.size(); ++i) {
                SourceEvent e;
                e.at = l.at;
                if (!Sources_Event(l.words[i], e)) {
                    errors.push_back(PackSources_Message(l.at, o->name, "unknown event \"" + l.words[i] + "\""));
                    continue;
                }
                o->events.push_back(e);
            }
        } else {
            errors.push_back(PackSources_Message(l.at, o->name, "unknown field \"" + key + "\""));
        }
    }
}

void Sources_ReadSprites(const std::string& path, PackSources& s, std::vector<std::string>& errors)
{
    std::vector<SourceLine> lines;
    if (!Sources_ReadLines(path, lines, errors)) return;
    for (const SourceLine& l : lines) {
        SourceSprite sp;
        if (!Sources_RecordHead(l, "sprite", sp, errors)) continue;
        bool sized = false;
        const bool ok = Sources_Fields(l, 3, sp.name, errors, [&](const std::string& key, size_t& i) {
            SourceCursor c{l, i};
            std::string v;
            // The key branches assign and test in one expression. Here sized turns true only for a
            // readable size, and the same value tells Sources_Fields whether to go on.
            if (key == "size") return sized = c.Next(v) && Sources_Size(v, sp.width, sp.height);
            if (key == "frames") return c.Int(sp.frames) && sp.frames >= 1 && sp.frames <= 256;
            if (key == "speed") return c.Float(sp.speed) && sp.speed >= 0;
            // A flag key takes no value: the assignment itself yields the true that is returned.
            if (key == "lastframe") return sp.lastFrame = true;
            if (key == "shared") return sp.sharedPage = true;
            if (key == "box") return c.Next(v) && Sources_Size(v, sp.boxWidth, sp.boxHeight);
            if (key == "origin") {
                if (!c.Next(v)) return false;
                // Only noted here, because "size" may come later in the line.
                if (v == "centre") return sp.centred = true;
                const size_t comma = v.find(',');
                return comma != std::string::npos && Sources_Int(v.substr(0, comma), sp.originX) &&
                       Sources_Int(v.substr(comma + 1), sp.originY);
            }
            if (key == "mask") {
                if (!c.Next(v)) return false;
                // An unknown word is stored as "none" for the moment, but the next line refuses
                // it.
                sp.mask = v == "rect" ? SOURCE_MASK_RECT : v == "precise" ? SOURCE_MASK_PRECISE : SOURCE_MASK_NONE;
                return v == "rect" || v == "precise" || v == "none";
            }
            return false;
        });
        // Asked only if all fields were read: after a bad field the line already has its error,
        // and a size further on may not have been reached.
        if (ok && !sized) errors.push_back(PackSources_Message(l.at, sp.name, "no size"));
        // Waits until all fields are read, when the size is known. The division rounds down: 64x33
        // gives the origin 32,16.
        if (sp.centred) sp.originX = sp.width / 2, sp.originY = sp.height / 2;
        // A sprite with a bad field is entered too, so its name and index still count in
        // PackSources_Check.
        s.sprites.push_back(sp);
    }
}

void Sources_ReadSounds(const std::string& path, PackSources& s, std::vector<std::string>& errors)
{
    std::vector<SourceLine> lines;
    if (!Sources_ReadLines(path, lines, errors)) return;
    for (const SourceLine& l : lines) {
        SourceSound so;
        if (!Sources_RecordHead(l, "sound", so, errors)) continue;
        // The result can be ignored, as Sources_Fields has put its message in the list. The sound
        // is entered either way.
        Sources_Fields(l, 3, so.name, errors, [&](const std::string& key, size_t& i) {
            SourceCursor c{l, i};
            float f = 0;
            // Takes any integer; which kinds and groups exist is decided in PackSources_Check.
            if (key == "kind") return c.Int(so.kind);
            if (key == "group") return c.Int(so.group) && so.group >= 0;
            if (key == "gain") return c.Float(so.gain) && so.gain >= 0 && so.gain <= 1;
            // The length is stored first and then tested, so 0 or a negative time is refused.
            if (key == "min") return c.Float(f) && (so.minSeconds = f) > 0;
            if (key == "max") return c.Float(f) && (so.maxSeconds = f) > 0;
            return false;
        });
        s.sounds.push_back(so);
    }
}

void Sources_ReadRoom(const std::string& path, PackSources& s, std::vector<std::string>& errors)
{
    std::vector<SourceLine> lines;
    if (!Sources_ReadLines(path, lines, errors)) return;
    SourceRoom r;
    // The file's name serves as the room's name until the "room" line is read, so that messages
    // before it can name the room.
    r.name = fs::path(path).stem().string();
    r.at = {path, 1};
    bool named = false;
    for (const SourceLine& l : lines) {
        const std::vector<std::string>& w = l.words;
        const std::string& key = w[0];
        bool ok = true;
        if (key == "room") {
            ok = w.size() == 3 && Sources_Index(w[1], r.index) && Sources_Name(w[2]);
            if (ok) r.name = w[2], r.at = l.at, named = true;
        } else if (key == "size") {
            ok = w.size() == 3 && Sources_Int(w[1], r.width) && Sources_Int(w[2], r.height) && r.width > 0 &&
                 r.height > 0;
        } else if (key == "speed") {
            ok = w.size() == 2 && Sources_Int(w[1], r.speed) && r.speed > 0;
        } else if (key == "colour") {
            uint32_t rgb = 0;
            ok = w.size() == 2 && Sources_Hex(w[1], rgb);
            // The text is RRGGBB, the stored colour has red in the low byte: FF8000 becomes
            // 0x0080FF. Green stays in the middle, red and blue change places.
            r.colour = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
        } else if (key == "view") {
            // Ten words: "view", x, y, width, height, "port" and the same four for the port.
            // Positions may be negative, the sizes must be above 0.
            ok = w.size() == 10 && w[5] == "port" && Sources_Int(w[1], r.viewX) && Sources_Int(w[2], r.viewY) &&
                 Sources_Int(w[3], r.viewWidth) && Sources_Int(w[4], r.viewHeight) && Sources_Int(w[6], r.portX) &&
                 Sources_Int(w[7], r.portY) && Sources_Int(w[8], r.portWidth) && Sources_Int(w[9], r.portHeight) &&
                 r.viewWidth > 0 && r.viewHeight > 0 && r.portWidth > 0 && r.portHeight > 0;
        } else if (key == "layer") {
            SourceLayer layer;
            layer.at = l.at;
            // A layer line starts with its name, its kind and its depth; the optional fields begin
            // at word 4.
            ok = w.size() >= 4 && (w[2] == "instances" || w[2] == "background") && Sources_Int(w[3], layer.depth);
            if (ok) {
                layer.name = w[1];
                layer.instances = w[2] == "instances";
                ok = Sources_Fields(l, 4, r.name, errors, [&](const std::string& k, size_t& i) {
                    SourceCursor c{l, i};
                    if (k == "sprite") return c.Next(layer.sprite);
                    if (k == "htiled") return layer.htiled = true;
                    if (k == "vtiled") return layer.vtiled = true;
                    if (k == "vspeed") return c.Float(layer.vspeed);
                    return false;
                });
                // Sources_Fields has reported the field, and going on would add a second message
                // for the same line. The layer is left out of the room.
                if (!ok) continue;
                r.layers.push_back(layer);
            }
        } else if (key == "instance") {
            SourceInstance in;
            in.at = l.at;
            // Either five words, or seven with "id" and a number above 100000. PackSources_Check
            // takes a fixedId of 0 to mean that none was given.
            ok = (w.size() == 5 || (w.size() == 7 && w[5] == "id" && Sources_Int(w[6], in.fixedId) &&
                                    in.fixedId > 100000)) &&
                 Sources_Int(w[3], in.x) && Sources_Int(w[4], in.y);
            if (ok) {
                // Layer and object stay names here; PackSources_Check looks them up, so an
                // instance may stand above its layer in the file.
                in.layer = w[1];
                in.object = w[2];
                r.instances.push_back(in);
            }
        } else {
            ok = false;
        }
        if (!ok) errors.push_back(PackSources_Message(l.at, r.name, "cannot read \"" + key + "\" line"));
    }
    // A room without a readable "room" line has no proper index, so this is reported even if all
    // other lines are good.
    if (!named) errors.push_back(PackSources_Message({path, 1}, r.name, "no \"room <index> <name>\" line"));
    s.rooms.push_back(std::move(r));
}

void Sources_ReadParticles(const std::string& path, PackSources& s, std::vector<std::string>& errors)
{
    std::vector<SourceLine> lines;
    if (!Sources_ReadLines(path, lines, errors)) return;
    for (const SourceLine& l : lines) {
        const std::vector<std::string>& w = l.words;
        if (w[0] == "system") {
            SourceParticleSystem ps;
            ps.at = l.at;
            const bool ok = w.size() == 10 && Sources_Index(w[1], ps.index) && Sources_Name(w[2]) && w[3] == "origin" &&
                            Sources_Int(w[4], ps.originX) && Sources_Int(w[5], ps.originY) && w[6] == "order" &&
                            (w[7] == "old" || w[7] == "new") && w[8] == "space" &&
                            (w[9] == "local" || w[9] == "global");
            if (!ok) {
                errors.push_back(PackSources_Message(l.at, w.size() > 2 ? w[2] : "?", "cannot read the system line"));
                continue;
            }
            ps.name = w[2];
            ps.newestFirst = w[7] == "new";
            ps.globalSpace = w[9] == "global";
            // The emitter lines that follow are added to the last entry of this list, so the order
            // of lines decides which system owns an emitter.
            s.particleSystems.push_back(ps);
            continue;
        }
        SourceEmitter e;
        e.at = l.at;
        // Refuses an emitter line with no system before it, since back() below needs an element.
        // The count of words is tested ahead of the words it guards.
        if (w[0] != "emitter" || s.particleSystems.empty() || w.size() < 5 || !Sources_Int(w[1], e.index) ||
            !Sources_Name(w[2]) || (w[3] != "stream" && w[3] != "burst") || !Sources_Float(w[4], e.number)) {
            errors.push_back(PackSources_Message(l.at, w.size() > 2 ? w[2] : w[0], "cannot read the emitter line"));
            continue;
        }
        e.name = w[2];
        e.burst = w[3] == "burst";
        const bool ok = Sources_Fields(l, 5, e.name, errors, [&](const std::string& key, size_t& i) {
            SourceCursor c{l, i};
            std::string v;
            if (key == "region")
                return c.Float(e.regionX) && c.Float(e.regionY) && c.Float(e.regionWidth) && c.Float(e.regionHeight);
            // The comma operator stores the shape first and then yields the test, so words other
            // than "disk" and "pixel" are refused.
            if (key == "shape") return c.Next(v) && ((e.shape = v == "disk" ? 1 : 0), v == "disk" || v == "pixel");
            if (key == "size") return c.Float(e.sizeMin) && c.Float(e.sizeMax);
            if (key == "colour") return c.Next(v) && Sources_Hex(v, e.colour);
            if (key == "alpha") return c.Float(e.alpha);
            if (key == "speed") return c.Float(e.speedMin) && c.Float(e.speedMax);
            if (key == "direction") return c.Float(e.direction);
            if (key == "life") return c.Float(e.lifeMin) && c.Float(e.lifeMax);
            return false;
        });
        // Unlike a sprite or a sound, an emitter with a bad field is not entered.
        if (ok) s.particleSystems.back().emitters.push_back(e);
    }
}

void Sources_ReadScripts(const std::string& path, PackSources& s, std::vector<std::string>& errors)
{
    std::vector<SourceLine> lines;
    if (!Sources_ReadLines(path, lines, errors)) return;
    for (const SourceLine& l : lines) {
        SourceScript sc;
        sc.at = l.at;
        const std::vector<std::string>& w = l.words;
        // The slot may be any integer here, as its range depends on how many scripts there are. A
        // global script has no slot: its place in the file is its place among the link rows.
        if (w[0] == "script" && w.size() == 3 && Sources_Int(w[1], sc.slot) && Sources_Name(w[2])) {
            sc.name = w[2];
            s.scripts.push_back(sc);
        } else if (w[0] == "global" && w.size() == 2 && Sources_Name(w[1])) {
            sc.name = w[1];
            s.globals.push_back(sc);
        } else {
            errors.push_back(PackSources_Message(l.at, w.size() > 1 ? w.back() : w[0], "cannot read the script line"));
        }
    }
}

void Sources_ReadShaders(const std::string& dir, PackSources& s, std::vector<std::string>& errors)
{
    std::vector<SourceLine> lines;
    // Takes the folder and not the table's path, because the two sources of each shader lie beside
    // the table under the shader's name.
    if (!Sources_ReadLines(dir + "/shaders.txt", lines, errors)) return;
    for (const SourceLine& l : lines) {
        SourceShader sh;
        sh.at = l.at;
        if (l.words.size() != 3 || l.words[0] != "shader" || !Sources_Index(l.words[1], sh.index) ||
            !Sources_Name(l.words[2])) {
            errors.push_back(PackSources_Message(l.at, l.words.back(), "expected \"shader <index> <name>\""));
            continue;
        }
        sh.name = l.words[2];
        if (!Sources_ReadText(dir + "/" + sh.name + ".vsh", sh.vertex) ||
            !Sources_ReadText(dir + "/" + sh.name + ".fsh", sh.fragment))
            errors.push_back(PackSources_Message(l.at, sh.name, "its .vsh or .fsh source cannot be read"));
        s.shaders.push_back(sh);
    }
}

void Sources_ReadOptions(const std::string& path, PackSources& s, std::vector<std::string>& errors)
{
    std::vector<SourceLine> lines;
    if (!Sources_ReadLines(path, lines, errors)) return;
    SourceOptions& o = s.options;
    o.at = {path, 1};
    for (const SourceLine& l : lines) {
        const std::vector<std::string>& w = l.words;
        // Writes the flag even for a line it refuses: any word but "on" leaves it off, and the
        // result tells whether the word was valid.
        auto onOff = [&](bool& flag) {
            flag = w.size() == 2 && w[1] == "on";
            return w.size() == 2 && (w[1] == "on" || w[1] == "off");
        };
        // Stays false for an unknown key, and for "name" without a word after it, so both get the
        // message at the end of the loop.
        bool ok = false;
        if (w[0] == "name" && w.size() >= 2) {
            o.name.clear();
            // The words are joined with single blanks, so a run of blanks in the title shrinks to
            // one.
            for (size_t i = 1; i < w.size(); ++i) o.name += (i > 1 ? " " : "") + w[i];
            ok = true;
        } else if (w[0] == "steps") {
            ok = w.size() == 2 && Sources_Int(w[1], o.steps) && o.steps > 0;
        } else if (w[0] == "first") {
            ok = w.size() == 2;
            if (ok) o.firstRoom = w[1];
        } else if (w[0] == "window") {
            ok = w.size() == 3 && Sources_Int(w[1], o.windowWidth) && Sources_Int(w[2], o.windowHeight) &&
                 o.windowWidth > 0 && o.windowHeight > 0;
        } else if (w[0] == "interpolate") {
            ok = onOff(o.interpolate);
        } else if (w[0] == "pause-unfocused") {
            ok = onOff(o.pauseUnfocused);
        } else if (w[0] == "pads-unfocused") {
            ok = onOff(o.padsUnfocused);
        } else if (w[0] == "keep-aspect") {
            ok = onOff(o.keepAspect);
        } else if (w[0] == "window-colour") {
            int32_t rgb[3] = {};
            ok = w.size() == 4;
            // Testing ok in the loop's condition keeps w[1 + i] within the line if the count of
            // words was wrong, and stops at the first bad value.
            for (int i = 0; ok && i < 3; ++i) ok = Sources_Int(w[1 + i], rgb[i]) && rgb[i] >= 0 && rgb[i] <= 255;
            // Red goes in the low byte, as in the room colours: "255 128 0" gives 0x0080FF.
            if (ok) o.windowColour = rgb[0] | rgb[1] << 8 | rgb[2] << 16;
        }
        if (!ok) errors.push_back(PackSources_Message(l.at, "options", "cannot read \"" + w[0] + "\" line"));
    }
}

void Sources_ReadLink(const std::string& path, PackSources& s, std::vector<std::string>& errors)
{
    std::vector<SourceLine> lines;
    if (!Sources_ReadLines(path, lines, errors)) return;
    for (const SourceLine& l : lines) {
        if (l.words.size() != 1 || !Sources_Name(l.words[0])) {
            errors.push_back(PackSources_Message(l.at, l.words[0], "a link row is one function name"));
            continue;
        }
        // Rows are kept in file order, duplicates included, because PackSources_Check compares
        // both.
        s.link.push_back({l.at, l.words[0]});
    }
}

// Checks that the indices of a table are 0..n-1, each once; sorts by index.
template <typename T>
void Sources_CheckIndices(std::vector<T>& items, const char* kind, std::vector<std::string>& errors)
{
    // Both maps keep the first record of an index or a name, so the later record is the one
    // reported.
    std::map<int32_t, const T*> byIndex;
    std::map<std::string, const T*> byName;
    for (const T& t : items) {
        if (t.index < 0) continue;  // already reported
        if (!byIndex.emplace(t.index, &t).second)
            errors.push_back(PackSources_Message(t.at, t.name, std::string("duplicate ") + kind + " index " +
                                                                   std::to_string(t.index) + " (also " +
                                                                   byIndex[t.index]->name + ")"));
        if (!byName.emplace(t.name, &t).second)
            errors.push_back(PackSources_Message(t.at, t.name, std::string("duplicate ") + kind + " name"));
    }
    // Walks the indices upwards. For 0, 1, 3 it reports that 2 is missing before 3 and then
    // expects 4, so a gap gives one message however wide it is.
    int32_t expected = 0;
    for (const auto& [index, t] : byIndex) {
        if (index != expected)
            errors.push_back(PackSources_Message(t->at, t->name, std::string("index gap: no ") + kind + " " +
                                                                     std::to_string(expected) + " before " +
                                                                     std::to_string(index)));
        expected = index + 1;
    }
    // Must come last: the maps point to elements of items, and sorting puts other records under
    // those pointers. Once the table has passed without errors, the record with index k stands at
    // position k.
    std::stable_sort(items.begin(), items.end(), [](const T& a, const T& b) { return a.index < b.index; });
}

template <typename T>
int32_t Sources_Find(const std::vector<T>& items, const std::string& name)
{
    // Returns the index the record carries, not its position, and -1 for an unknown name. Callers
    // rely on valid indices being 0 or more.
    for (const T& t : items)
        if (t.name == name) return t.index;
    return -1;
}

// The runner finds any asset by its name alone (asset_get_index, the stage
// rooms and music the game's code names), asking the kinds in its own order:
// a name two kinds share finds the first kind's asset for both. Each name
// then belongs to one asset of all the tables.
struct SourceNamed {
    // Points into a table entry, so that table must not be sorted or grown while the map of names
    // is in use.
    const SourcePlace* at;
    const char* kind;
};

template <typename T>
void Sources_CheckNamesAcross(const std::vector<T>& items, const char* kind, std::map<std::string, SourceNamed>& names,
                              std::vector<std::string>& errors)
{
    for (const T& t : items) {
        if (t.name.empty()) continue;  // already reported
        // The first owner of a name stays in the map. A repeat within the same kind is passed over
        // here; Sources_CheckIndices reports it for the tables it is given.
        auto [it, fresh] = names.emplace(t.name, SourceNamed{&t.at, kind});
        if (!fresh && std::string(it->second.kind) != kind)
            errors.push_back(PackSources_Message(
                t.at, t.name, std::string("this ") + kind + "'s name is also that of the " + it->second.kind + " at " +
                                  it->second.at->file + ":" + std::to_string(it->second.at->line) +
                                  ": a lookup by name finds only one of them"));
    }
}

}  // namespace

std::string PackSources_Message(const SourcePlace& at, const std::string& asset, const std::string& text)
{
    return at.file + ":" + std::to_string(at.line) + ": " + asset + ": " + text;
}

bool PackSources_Read(const std::string& dir, const std::string& linkFile, PackSources& s,
                      std::vector<std::string>& errors)
{
    // Success is measured by growth, so errors the caller had collected before do not make this
    // call fail.
    const size_t before = errors.size();
    // The readers append, so what an earlier call left in s has to go first.
    s = PackSources{};
    s.dir = dir;
    Sources_ReadObjects(dir + "/objects/objects.txt", s, errors);
    Sources_ReadSprites(dir + "/sprites/sprites.txt", s, errors);
    Sources_ReadSounds(dir + "/sounds/sounds.txt", s, errors);
    std::vector<std::string> roomFiles;
    std::error_code ec;
    // If the folder cannot be opened, the iterator equals the end at once: the loop does nothing
    // and ec is reported after it.
    for (const fs::directory_entry& e : fs::directory_iterator(dir + "/rooms", ec))
        if (e.path().extension() == ".txt") roomFiles.push_back(e.path().string());
    if (ec) errors.push_back(dir + "/rooms: cannot be read");
    // A directory is listed in no fixed order; sorting makes the order of rooms and messages the
    // same on each run.
    std::sort(roomFiles.begin(), roomFiles.end());
    for (const std::string& f : roomFiles) Sources_ReadRoom(f, s, errors);
    Sources_ReadParticles(dir + "/particles/ps_stars.txt", s, errors);
    Sources_ReadScripts(dir + "/scripts/scripts.txt", s, errors);
    Sources_ReadShaders(dir + "/shaders", s, errors);
    Sources_ReadOptions(dir + "/game/options.txt", s, errors);
    s.copyrightAt = {dir + "/game/copyright.txt", 1};
    s.creditsAt = {dir + "/game/credits.txt", 1};
    if (!Sources_ReadText(s.copyrightAt.file, s.copyright)) errors.push_back(s.copyrightAt.file + ": cannot be read");
    if (!Sources_ReadText(s.creditsAt.file, s.credits)) errors.push_back(s.creditsAt.file + ": cannot be read");
    while (!s.copyright.empty() && s.copyright.back() == '\n') s.copyright.pop_back();
    while (!s.credits.empty() && s.credits.back() == '\n') s.credits.pop_back();
    Sources_ReadLink(linkFile, s, errors);
    return errors.size() == before;
}

std::vector<std::string> PackSources_ExpectedRows(const PackSources& s)
{
    // The rows follow the objects in table order, then the scripts by slot, then the global
    // scripts as they stand in their file. This is the final order only if the objects are sorted
    // and the collision targets resolved, which is why PackSources_Check calls it near its end.
    std::vector<std::string> rows;
    for (const SourceObject& o : s.objects) {
        std::vector<SourceEvent> events = o.events;
        std::stable_sort(events.begin(), events.end(), [](const SourceEvent& a, const SourceEvent& b) {
            // By type, then by sub: "Step_0 Create_0 Alarm_1" becomes Create_0, Alarm_1, Step_0.
            // Collisions follow the index of their target, not its name.
            return a.type != b.type ? a.type < b.type : a.sub < b.sub;
        });
        for (const SourceEvent& e : events) rows.push_back("txs_Object_" + o.name + "_" + e.name);
    }
    std::vector<SourceScript> scripts = s.scripts;
    std::stable_sort(scripts.begin(), scripts.end(),
                     [](const SourceScript& a, const SourceScript& b) { return a.slot < b.slot; });
    for (const SourceScript& sc : scripts) rows.push_back("txs_Script_" + sc.name);
    for (const SourceScript& sc : s.globals) rows.push_back("txs_GlobalScript_" + sc.name);
    return rows;
}

bool PackSources_Check(PackSources& s, std::vector<std::string>& errors)
{
    const size_t before = errors.size();
    // The sorting in these calls has to be finished before the name map below is filled, because
    // the map keeps pointers into the tables.
    Sources_CheckIndices(s.objects, "object", errors);
    Sources_CheckIndices(s.sprites, "sprite", errors);
    Sources_CheckIndices(s.sounds, "sound", errors);
    Sources_CheckIndices(s.rooms, "room", errors);
    Sources_CheckIndices(s.shaders, "shader", errors);
    Sources_CheckIndices(s.particleSystems, "particle system", errors);
    // One map for all kinds, filled in the order of the calls: in a clash the kind named later is
    // reported, with a pointer to the place of the earlier one.
    std::map<std::string, SourceNamed> names;
    Sources_CheckNamesAcross(s.objects, "object", names, errors);
    Sources_CheckNamesAcross(s.sprites, "sprite", names, errors);
    Sources_CheckNamesAcross(s.sounds, "sound", names, errors);
    Sources_CheckNamesAcross(s.rooms, "room", names, errors);
    Sources_CheckNamesAcross(s.scripts, "script", names, errors);
    Sources_CheckNamesAcross(s.shaders, "shader", names, errors);
    Sources_CheckNamesAcross(s.particleSystems, "particle system", names, errors);

    // Objects: references, the one parent, events.
    const int32_t shotParent = Sources_Find(s.objects, "obj_enemy_shot_parent");
    for (SourceObject& o : s.objects) {
        if (!o.sprite.empty() && Sources_Find(s.sprites, o.sprite) < 0)
            errors.push_back(PackSources_Message(o.at, o.name, "unknown sprite \"" + o.sprite + "\""));
        if (!o.mask.empty() && Sources_Find(s.sprites, o.mask) < 0)
            errors.push_back(PackSources_Message(o.at, o.name, "unknown mask sprite \"" + o.mask + "\""));
        if (!o.parent.empty()) {
            const int32_t parent = Sources_Find(s.objects, o.parent);
            // An unknown parent is tested by itself, because shotParent is also -1 if the table
            // lacks that object, and two misses would then count as equal.
            if (parent < 0 || parent != shotParent)
                errors.push_back(PackSources_Message(
                    o.at, o.name, "parent \"" + o.parent + "\": only the enemy-shot parent (obj_enemy_shot_parent) may be a parent"));
        }
        std::set<std::pair<int32_t, int32_t>> seen;
        // The event is taken by reference, as the resolved target is stored in it for the sorting
        // in PackSources_ExpectedRows.
        for (SourceEvent& e : o.events) {
            if (e.type == 4) {
                const std::string target = e.name.substr(e.name.find('_') + 1);
                e.sub = Sources_Find(s.objects, target);
                if (e.sub < 0) {
                    errors.push_back(PackSources_Message(e.at, o.name, "collision with unknown object \"" + target + "\""));
                    continue;
                }
            }
            // Compares type and number, not the text: "Alarm_1" and "Alarm_01" are the same event
            // and the second is reported.
            if (!seen.emplace(e.type, e.sub).second)
                errors.push_back(PackSources_Message(e.at, o.name, "event " + e.name + " given twice"));
        }
    }

    // Sprites: a last-frame sprite advances by an exact binary fraction each step.
    for (const SourceSprite& sp : s.sprites) {
        // At 60 steps a second these speeds advance 1, 0.5, 0.25 and 0.125 frames a step, which a
        // float holds exactly; 10 would give 1/6, which it cannot. The values have exact float
        // forms themselves, so comparing with != is sound.
        if (sp.lastFrame && sp.speed != 60 && sp.speed != 30 && sp.speed != 15 && sp.speed != 7.5f)
            errors.push_back(PackSources_Message(sp.at, sp.name,
                                                 "a last-frame sprite must run at 60, 30, 15 or 7.5 frames per second"));
        if (sp.boxWidth > sp.width || sp.boxHeight > sp.height)
            errors.push_back(PackSources_Message(sp.at, sp.name, "its box is larger than the sprite"));
    }

    for (const SourceSound& so : s.sounds) {
        if (so.kind != 101 && so.kind != 102)
            errors.push_back(PackSources_Message(so.at, so.name, "kind must be 101 (effect) or 102 (music)"));
        if (so.group != 0) errors.push_back(PackSources_Message(so.at, so.name, "the game has one audio group, 0"));
    }

    // Rooms: layers, instances, ids. A fixed id may recur in other rooms for
    // the same object (a persistent object that takes over its carried copy).
    std::map<int32_t, std::string> fixedIds;
    for (SourceRoom& r : s.rooms) {
        std::set<std::string> layerNames, ids;
        for (const SourceLayer& l : r.layers) {
            // Names that differ only in case count as duplicates: "Main" and "main" clash. The
            // search for an instance's layer further down does compare case.
            std::string lower = l.name;
            std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
            if (!layerNames.insert(lower).second)
                errors.push_back(PackSources_Message(l.at, r.name, "duplicate layer \"" + l.name + "\""));
            if (!l.sprite.empty() && Sources_Find(s.sprites, l.sprite) < 0)
                errors.push_back(PackSources_Message(l.at, r.name, "unknown sprite \"" + l.sprite + "\""));
        }
        // Made anew for each room, while fixedIds spans them all. An id used twice in one room is
        // an error in itself; in another room it is one only if it belongs to a different object.
        std::set<int32_t> roomIds;
        for (const SourceInstance& in : r.instances) {
            // Only a layer of the instance kind counts, so a background layer with the right name
            // is still reported as missing.
            auto layer = std::find_if(r.layers.begin(), r.layers.end(),
                                      [&](const SourceLayer& l) { return l.instances && l.name == in.layer; });
            if (layer == r.layers.end())
                errors.push_back(PackSources_Message(in.at, r.name, "instance of " + in.object +
                                                                        " on missing instance layer \"" + in.layer + "\""));
            if (Sources_Find(s.objects, in.object) < 0)
                errors.push_back(PackSources_Message(in.at, r.name, "unknown object \"" + in.object + "\""));
            if (in.fixedId == 0) continue;
            if (!roomIds.insert(in.fixedId).second)
                errors.push_back(PackSources_Message(in.at, r.name, "duplicate instance id " + std::to_string(in.fixedId)));
            auto [it, fresh] = fixedIds.emplace(in.fixedId, in.object);
            if (!fresh && it->second != in.object)
                errors.push_back(PackSources_Message(in.at, r.name, "instance id " + std::to_string(in.fixedId) +
                                                                        " already belongs to " + it->second));
        }
    }
    // An unknown name gives -1 and fails with the same message; an option left empty is not
    // checked.
    if (!s.options.firstRoom.empty() && Sources_Find(s.rooms, s.options.firstRoom) != 0)
        errors.push_back(PackSources_Message(s.options.at, "options", "the first room must be room 0"));

    // Scripts: slots 0..n-1.
    std::set<int32_t> slots;
    // With n scripts, n different slots that all lie in 0..n-1 leave none free, so no separate
    // test for gaps is needed. Slots 0, 1, 3 fail because 3 is out of range.
    for (const SourceScript& sc : s.scripts)
        if (!slots.insert(sc.slot).second || sc.slot < 0 || sc.slot >= static_cast<int32_t>(s.scripts.size()))
            errors.push_back(PackSources_Message(sc.at, sc.name, "script slots must be 0.." +
                                                                     std::to_string(s.scripts.size() - 1) + ", each once"));

    // Screen text uses only the glyphs of the bitmap font.
    static const std::string kGlyphs = "!#$%&*()-=+\\;:/?'\",.<> 1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    // Reports the first bad character of a text and stops, so a text in the wrong case gives one
    // message and not hundreds. Lines are counted from the text's place to name the right one.
    // "\r" is no glyph, so CRLF line ends are refused as well.
    auto checkText = [&](const SourcePlace& at, const std::string& text, const char* what) {
        int32_t line = at.line;
        for (char c : text) {
            if (c == '\n') {
                ++line;
                continue;
            }
            if (kGlyphs.find(c) == std::string::npos) {
                errors.push_back(PackSources_Message({at.file, line}, what,
                                                     std::string("character '") + c + "' is not a glyph of the font"));
                return;
            }
        }
    };
    checkText(s.copyrightAt, s.copyright, "copyright");
    checkText(s.creditsAt, s.credits, "credits");
    if (s.copyright.size() != 15)
        errors.push_back(PackSources_Message(s.copyrightAt, "copyright", "the line must be 15 characters long"));
    // The credits roll draws this text, one string of 51 lines.
    constexpr ptrdiff_t kCreditsLines = 51;
    // 51 lines have 50 breaks between them, as the breaks at the end were dropped on reading;
    // hence the + 1.
    if (std::count(s.credits.begin(), s.credits.end(), '\n') + 1 != kCreditsLines)
        errors.push_back(PackSources_Message(s.creditsAt, "credits",
                                             "the text must be " + std::to_string(kCreditsLines) + " lines long"));

    // The link record: exactly the events and scripts, in their one order.
    if (errors.size() == before) {
        // Reached only if nothing was reported above: the expected order rests on sorted tables,
        // resolved collision targets and valid slots, and without them this part would mostly
        // repeat earlier errors in another form.
        const std::vector<std::string> expected = PackSources_ExpectedRows(s);
        // Maps a row's name to its first position; a second row of the same name is reported, not
        // stored.
        std::map<std::string, size_t> rowOf;
        for (size_t i = 0; i < s.link.size(); ++i)
            if (!rowOf.emplace(s.link[i].name, i).second)
                errors.push_back(PackSources_Message(s.link[i].at, s.link[i].name, "duplicate link row"));
        // The names are compared in both directions: each event and script must have a row, and
        // each row must be claimed by one of them.
        std::set<std::string> claimed(expected.begin(), expected.end());
        for (const SourceObject& o : s.objects)
            for (const SourceEvent& e : o.events)
                if (!rowOf.count("txs_Object_" + o.name + "_" + e.name))
                    errors.push_back(PackSources_Message(e.at, o.name, "event " + e.name + " has no link row"));
        for (const SourceScript& sc : s.scripts)
            if (!rowOf.count("txs_Script_" + sc.name))
                errors.push_back(PackSources_Message(sc.at, sc.name, "script has no link row"));
        for (const SourceScript& sc : s.globals)
            if (!rowOf.count("txs_GlobalScript_" + sc.name))
                errors.push_back(PackSources_Message(sc.at, sc.name, "global script has no link row"));
        for (const SourceLinkRow& row : s.link)
            if (!claimed.count(row.name))
                errors.push_back(PackSources_Message(row.at, row.name, "no object, script or global script claims this row"));
        // The order is compared only when the names agree, since one missing row would shift all
        // rows after it. For the same reason the loop stops at the first difference.
        if (errors.size() == before)
            for (size_t i = 0; i < expected.size() && i < s.link.size(); ++i)
                if (expected[i] != s.link[i].name) {
                    errors.push_back(PackSources_Message(s.link[i].at, s.link[i].name,
                                                         "out of order: row " + std::to_string(i) + " must be " +
                                                             expected[i]));
                    break;
                }
    }
    return errors.size() == before;
}
