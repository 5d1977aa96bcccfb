#include "scene/Draw_Layers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/RValue.h"
#include "core/Script.h"
#include "core/Struct.h"
#include "objects/Command_Instance.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Room.h"
#include "particles/Particle_Draw.h"
#include "platform/Console.h"
#include "platform/Profiler.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Colour.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "rooms/Background.h"
#include "rooms/Layer.h"
#include "rooms/Tilemap.h"
#include "scene/Draw_Tilemap.h"
#include "scene/Graphics_Camera.h"
#include "scene/Graphics_Effects.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "window/Graphics_Window.h"

int32_t g_DrawCurrentLayerId = -1;

namespace {

// What the layer draw has told the console of, as (what, layer or element
// id, value): one line for each, not one a frame. Emptied when it grows past
// the limit, so a game that keeps making such layers does not keep growing it.
enum LayerDrawReportKind : int32_t { LAYERDRAW_REPORT_SHADER, LAYERDRAW_REPORT_NINESLICE, LAYERDRAW_REPORT_TILE };
struct LayerDrawReports {
    std::vector<std::array<int32_t, 3>> told;
};
LayerDrawReports g_LayerDrawReports;
constexpr size_t kLayerDrawReportLimit = 1024;

// True the first time the draw meets this (what, id, value).
bool LayerDraw_FirstReport(LayerDrawReportKind what, int32_t id, int32_t value)
{
    const std::array<int32_t, 3> key{what, id, value};
    auto& told = g_LayerDrawReports.told;
    if (std::find(told.begin(), told.end(), key) != told.end()) return false;
    if (told.size() >= kLayerDrawReportLimit) told.clear();
    told.push_back(key);
    return true;
}

// Keeps the current layer id, event type and sub-kind and sets them for one
// step of a layer's framing; restores them when it goes.
struct LayerDrawContext {
    int32_t layerId, type, sub;
    LayerDrawContext(int32_t newLayer, int32_t newType, int32_t newSub)
        : layerId(g_DrawCurrentLayerId), type(g_CurrentEventType), sub(g_CurrentEventNumber)
    {
        g_DrawCurrentLayerId = newLayer;
        g_CurrentEventType = newType;
        g_CurrentEventNumber = newSub;
    }
    ~LayerDrawContext()
    {
        g_DrawCurrentLayerId = layerId;
        g_CurrentEventType = type;
        g_CurrentEventNumber = sub;
    }
    LayerDrawContext(const LayerDrawContext&) = delete;
    LayerDrawContext& operator=(const LayerDrawContext&) = delete;
};

bool LayerDraw_Drawable(const CInstance* inst)
{
    return (inst->m_instanceFlags & INSTANCE_VISIBLE) != 0 && !inst->IsSkipped();
}

void LayerDraw_SetDepth(const CLayer* layer)
{
    if (g_LayerForceDepth) GR_SetDepth(g_LayerForcedDepth);
    else GR_SetDepth(static_cast<float>(layer->m_depth));
}

// The host of the layer's effect while the effect is active; null otherwise.
ZBObjectBase* LayerDraw_EffectHost(const CLayer* layer)
{
    return layer->m_effectActive ? Effect_GetHost(&layer->m_effect) : nullptr;
}

// Clears the target with the window colour (before Pre-Draw).
void LayerDraw_ClearToWindowColour() { GR_Clear(Window_GetColour() | 0xFF000000u, 1.0f, 7); }

// A layer or element record that game code removed while it drew goes back
// to its pool (kept for the whole run, reset) and may be taken again by a new
// one, which has a new id: so both are told by their id.
bool LayerDraw_LayerLive(const CLayer* layer, int32_t id) { return layer->m_id == id && !layer->m_destroying; }

// What a layer's begin set up, for LayerDraw_Finish: the host of the effect
// whose begin ran and the shader set for the layer (-1 none).
struct LayerDrawOpened {
    ZBObjectBase* began;
    int32_t shader;
};

LayerDrawOpened LayerDraw_Open(CLayer* layer, int32_t type, int32_t sub)
{
    LayerDrawOpened opened{LayerDraw_EffectHost(layer), -1};
    const int32_t id = layer->m_id;
    Layer_RunEffectMethod(layer, "layer_begin", type, sub);
    // An effect's begin (game code) may destroy the layer; its record may
    // then be a new layer's already, whose shader and script are not this one's.
    if (!LayerDraw_LayerLive(layer, id)) return opened;
    opened.shader = Layer_SetShader(layer->m_id, layer->m_shader);
    Layer_RunScript(layer->m_id, layer->m_beginScript, type, sub);
    return opened;
}

// An instance of a layer's Draw: its Draw event, else its sprite.
void LayerDraw_Instance(CInstance* inst)
{
    if (!LayerDraw_Drawable(inst)) return;
    const uint32_t bySequence = INSTANCE_SEQUENCE_B | INSTANCE_DRAWN_BY_SEQUENCE;
    if ((inst->m_instanceFlags & bySequence) == bySequence) return;
    Draw_InstanceItself(inst);
}

// Whether the box (x, y) to (right, bottom) overlaps the region, either way round.
bool LayerDraw_Overlaps(const DrawRegion& region, float x, float y, float right, float bottom)
{
    return region.right >= std::fmin(x, right) && region.bottom >= std::fmin(y, bottom) &&
           std::fmax(x, right) >= region.left && std::fmax(y, bottom) >= region.top;
}

// The sprite a tile is cut from; null when there is none or when it has
// nine-slice drawing on: the part draw refuses such a sprite, which outside
// any script would end the game, so the tile is told of once and skipped.
CSprite* LayerDraw_TileSprite(int32_t elementId, int32_t spriteIndex)
{
    CSprite* s = Sprite_Data(spriteIndex);
    if (s == nullptr || !(s->m_nineSlice && s->m_nineSlice->enabled)) return s;
    if (LayerDraw_FirstReport(LAYERDRAW_REPORT_TILE, elementId, spriteIndex))
        ErrorConsole_Output("Tile can't draw sprite %s: it has nine-slice drawing enabled\n",
                            s->m_name ? s->m_name : "");
    return nullptr;
}

// Tiles are culled where they are drawn, at the layer's offset: a tile on a
// scrolled layer is not dropped while it is in view.
void LayerDraw_OldTiles(const DrawRegion& region, const CLayer* layer, const CLayerOldTilemapElement* element)
{
    for (const CLayerOldTileBlock* block = element->m_blocksHead; block; block = block->next)
        for (int32_t i = 0; i < block->used && i < 32; ++i) {
            const CLayerOldTileBlock::Slot& t = block->slots[i];
            if (!t.visible) continue;
            const float x = layer->m_x + t.x, y = layer->m_y + t.y;
            if (!LayerDraw_Overlaps(region, x, y, x + t.width * t.xscale, y + t.height * t.yscale)) continue;
            if (CSprite* s = LayerDraw_TileSprite(element->m_id, t.background))
                s->DrawPart(0, static_cast<float>(t.left), static_cast<float>(t.top), static_cast<float>(t.width),
                            static_cast<float>(t.height), x, y, t.xscale, t.yscale, t.blend, t.alpha);
        }
}

void LayerDraw_Tile(const DrawRegion& region, const CLayer* layer, const CLayerTileElement* t)
{
    if (!t->m_visible) return;
    const float x = layer->m_x + t->m_x, y = layer->m_y + t->m_y;
    if (!LayerDraw_Overlaps(region, x, y, x + t->m_width * t->m_xscale, y + t->m_height * t->m_yscale)) return;
    if (CSprite* s = LayerDraw_TileSprite(t->m_id, t->m_sprite))
        s->DrawPart(0, static_cast<float>(t->m_left), static_cast<float>(t->m_top), static_cast<float>(t->m_width),
                    static_cast<float>(t->m_height), x, y, t->m_xscale, t->m_yscale, t->m_blend, t->m_alpha);
}

// A layer that its own drawing's code destroyed (its end script included)
// has no end to run, but the shader set for it is reset and a single-layer
// pass its filter opened for it (the filter is kept: the layer took its
// effect with it) is finished, so the shader, the target and the render state
// are the ones the layer began with.
void LayerDraw_Finish(CLayer* layer, int32_t id, const LayerDrawOpened& opened, int32_t type, int32_t sub)
{
    if (LayerDraw_LayerLive(layer, id)) Layer_RunScript(id, layer->m_endScript, type, sub);
    if (LayerDraw_LayerLive(layer, id)) {
        // Also when its drawing took the shader off the layer: the one its
        // begin set would stay on for the rest of the frame.
        if (layer->m_shader != -1 || opened.shader != -1) Shader_Reset();
        Layer_RunEffectMethod(layer, "layer_end", type, sub);
        return;
    }
    if (opened.shader != -1) Shader_Reset();
    Effects_EndHostPass(opened.began, id);
}

// The element to draw after e. An element that left the layer while it drew
// (an instance moving itself to another layer from its Draw event, a sequence
// element removed by code its update ran) hands the walk to the element that
// followed it, so the rest of the layer still draws; the walk ends with its layer.
struct LayerDrawWalk {
    const CLayer* layer;
    int32_t layerId;
    CLayerElementBase* following = nullptr;
    int32_t id = -1, followingId = -1;

    void Take(const CLayerElementBase* e)
    {
        id = e->m_id;
        following = e->m_next;
        followingId = following ? following->m_id : -1;
    }
    CLayerElementBase* Next(CLayerElementBase* e) const
    {
        if (!LayerDraw_LayerLive(layer, layerId)) return nullptr;
        if (e->m_layer == layer && e->m_id == id) return e->m_next;
        return following && following->m_layer == layer && following->m_id == followingId ? following : nullptr;
    }
};

// The layer to draw after a layer, towards the nearest; a layer destroyed
// while it drew hands the walk to the one that came after it, and when that
// went too, to the next of the layers there when the walk began that is
// still there. A layer that its drawing moved to another depth hands the
// walk on as well (its place in the list is no longer where the walk is), and
// no layer is drawn twice in a pass: else a layer that keeps moving behind
// the others would keep the pass from ending.
struct LayerDrawLayerWalk {
    CRoom* room;
    std::vector<int32_t> order;  // the ids from the deepest, as the walk began
    std::vector<int32_t> drawn;  // the ids taken in this pass
    uint32_t moves = g_LayerDepthMoves;
    size_t at = 0;               // where the layer drawn last stands in order
    CLayer* following = nullptr;
    int32_t id = -1, followingId = -1, depth = 0;

    explicit LayerDrawLayerWalk(CRoom* r) : room(r)
    {
        for (const CLayer* l = r->m_layers.last; l; l = l->m_prev) order.push_back(l->m_id);
        drawn.reserve(order.size());
    }
    void Take(CLayer* layer)
    {
        id = layer->m_id;
        depth = layer->m_depth;
        drawn.push_back(id);
        following = layer->m_prev;
        followingId = following ? following->m_id : -1;
        for (size_t k = at; k < order.size(); ++k)
            if (order[k] == id) {
                at = k;
                break;
            }
    }
    bool Drawn(int32_t layerId) const { return std::find(drawn.begin(), drawn.end(), layerId) != drawn.end(); }
    CLayer* Next(CLayer* layer) const
    {
        CLayer* next = nullptr;
        if (LayerDraw_LayerLive(layer, id) && layer->m_depth == depth) {
            next = layer->m_prev;
        } else if (following && LayerDraw_LayerLive(following, followingId)) {
            next = following;
        } else {
            for (size_t k = at + 1; k < order.size() && next == nullptr; ++k)
                if (CLayer* l = Room_FindLayer(room, order[k]); l && !l->m_destroying) next = l;
        }
        // Only a layer moved meanwhile can bring the walk back to one drawn.
        if (moves != g_LayerDepthMoves)
            while (next && Drawn(next->m_id)) next = next->m_prev;
        return next;
    }
};

// Each element is culled to the area in force when it is drawn: the layer's
// begin script (or an instance before it) may have set a surface target,
// whose area the layer's sprites are drawn into and culled to as well.
void LayerDraw_Elements(CLayer* layer)
{
    LayerDrawWalk walk{layer, layer->m_id};
    for (CLayerElementBase* e = layer->m_elementsHead; e; e = walk.Next(e)) {
        walk.Take(e);
        const DrawRegion region = Draw_CurrentRegion();
        switch (e->m_type) {
        case eLayerElementType_Background:
            Layer_DrawBackground(region, layer, static_cast<CLayerBackgroundElement*>(e));
            break;
        case eLayerElementType_Instance: {
            CInstance* inst = static_cast<CLayerInstanceElement*>(e)->m_instance;
            if (inst == nullptr) break;
            if (inst->m_instanceFlags & INSTANCE_DEACTIVATED) {
                // Deactivated instances stand at the end of the list once the
                // step's changes are applied; one deactivated during this
                // step (by a Draw event before it) is skipped.
                if (inst->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) return;
                break;
            }
            LayerDraw_Instance(inst);
            break;
        }
        case eLayerElementType_OldTilemap:
            LayerDraw_OldTiles(region, layer, static_cast<CLayerOldTilemapElement*>(e));
            break;
        case eLayerElementType_Sprite: {
            auto* s = static_cast<CLayerSpriteElement*>(e);
            if (CSprite* sprite = Sprite_Data(s->m_sprite))
                sprite->Draw(s->m_imageIndex, layer->m_x + s->m_x, layer->m_y + s->m_y, s->m_xscale, s->m_yscale,
                             s->m_angle, s->m_blend, s->m_alpha);
            break;
        }
        case eLayerElementType_Tilemap:
            Tilemap_Draw(region, layer, static_cast<CLayerTilemapElement*>(e), 0, 0, 0);
            break;
        case eLayerElementType_ParticleSystem: {
            const auto* p = static_cast<CLayerParticleElement*>(e);
            // Moved with the layer, as every other element is.
            ParticleSystem_DrawElement(p->m_systemId, layer->m_x + p->m_x, layer->m_y + p->m_y, p->m_xscale,
                                       p->m_yscale, p->m_angle, p->m_blend, p->m_alpha);
            break;
        }
        case eLayerElementType_Tile: LayerDraw_Tile(region, layer, static_cast<CLayerTileElement*>(e)); break;
        case eLayerElementType_Sequence:
            if (g_LayerRuntimeHooks.drawSequence)
                g_LayerRuntimeHooks.drawSequence(layer, static_cast<CLayerSequenceElement*>(e));
            break;
        default: break;
        }
    }
}

// The instances at the head of the layer's list that have the event; the
// walk ends at the first element that holds no instance element.
bool LayerDraw_PerformOnLayer(CLayer* layer, int32_t type, int32_t sub, bool& clear)
{
    bool cleared = false;
    LayerDrawWalk walk{layer, layer->m_id};
    for (CLayerElementBase* e = layer->m_elementsHead; e && e->m_type == eLayerElementType_Instance; e = walk.Next(e)) {
        walk.Take(e);
        CInstance* inst = static_cast<CLayerInstanceElement*>(e)->m_instance;
        if (inst == nullptr) continue;
        if (inst->m_instanceFlags & INSTANCE_DEACTIVATED) {
            if (inst->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST) break;
            continue;  // deactivated during this step, not yet at the end
        }
        if (!LayerDraw_Drawable(inst) || inst->m_pObject == nullptr || !inst->m_pObject->HasEvent(type, sub)) continue;
        if (clear) {
            LayerDraw_ClearToWindowColour();
            clear = false;
            cleared = true;
        }
        Perform_EventCatch(inst, inst, type, sub);
    }
    return cleared;
}

// The one instance that can answer the event when a single object type has
// it and that type has a single live instance; null otherwise.
CInstance* LayerDraw_SingleCandidate(int32_t type, int32_t sub, bool& none)
{
    none = false;
    const int32_t n = EventList_Count(type, sub);
    const int32_t* objects = n > 0 ? EventList_Objects(type, sub) : nullptr;
    bool anyInstance = false;
    for (int32_t k = 0; k < n; ++k) {
        CObjectType* o = Object_FindByIndex(objects[k]);
        if (o && o->m_instances.Count() > 0) anyInstance = true;
    }
    if (!anyInstance) {
        none = true;
        return nullptr;
    }
    if (n != 1) return nullptr;
    CObjectType* o = Object_FindByIndex(objects[0]);
    if (o == nullptr || o->m_instances.Count() != 1) return nullptr;
    CInstance* inst = o->m_instances.First()->item;
    if (inst == nullptr || (inst->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING))) return nullptr;
    return inst;
}

// Perform_DrawEvent and Perform_PreDrawEvent: the shortcut for a single
// candidate, else every visible layer from the deepest to the nearest.
bool LayerDraw_Perform(const DrawRegion& region, int32_t type, int32_t sub, bool setDepth, bool clear)
{
    Draw_SetCurrentRegion(region);
    CRoom* room = g_RunRoom;
    if (room == nullptr) return false;
    bool cleared = false;
    if (g_LayerScriptInstance == nullptr) {
        bool none = false;
        CInstance* inst = LayerDraw_SingleCandidate(type, sub, none);
        if (none) return false;
        if (inst) {
            CLayer* layer = Room_FindLayer(room, inst->m_layerId);
            if (layer == nullptr || !layer->m_visible) return false;
            const int32_t id = layer->m_id;
            const LayerDrawOpened opened = LayerDraw_Open(layer, type, sub);
            if (LayerDraw_LayerLive(layer, id) && LayerDraw_Drawable(inst) && inst->m_pObject &&
                inst->m_pObject->HasEvent(type, sub)) {
                if (setDepth) LayerDraw_SetDepth(layer);
                if (clear) {
                    LayerDraw_ClearToWindowColour();
                    cleared = true;
                }
                LayerDrawContext context(id, type, sub);
                Perform_EventCatch(inst, inst, type, sub);
            }
            // The event may have destroyed the layer, its record back in the pool.
            LayerDraw_Finish(layer, id, opened, type, sub);
            return cleared;
        }
    }
    LayerDrawLayerWalk walk(room);
    for (CLayer* layer = room->m_layers.last; layer; layer = walk.Next(layer)) {
        walk.Take(layer);
        if (!layer->m_visible) continue;
        const int32_t id = walk.id;
        const LayerDrawOpened opened = LayerDraw_Open(layer, type, sub);
        if (setDepth) LayerDraw_SetDepth(layer);
        {
            LayerDrawContext context(id, type, sub);
            if (LayerDraw_LayerLive(layer, id) && LayerDraw_PerformOnLayer(layer, type, sub, clear)) cleared = true;
        }
        LayerDraw_Finish(layer, id, opened, type, sub);
    }
    return cleared;
}

}  // namespace

void Draw_InstanceItself(CInstance* inst)
{
    if (inst->m_pObject && inst->m_pObject->HasEvent(EVENT_DRAW, DRAW_NORMAL)) {
        g_DrawCurrentInstance = inst;
        Perform_EventCatch(inst, inst, EVENT_DRAW, DRAW_NORMAL);
        g_DrawCurrentInstance = nullptr;
        return;
    }
    CSprite* sprite = Sprite_Data(inst->m_spriteIndex);
    if (sprite == nullptr) return;
    if (inst->m_instanceFlags & INSTANCE_SIMPLE_DRAW) sprite->DrawInstanceSimple(inst);
    else sprite->DrawInstance(inst);
}

bool Draw_EventMayDraw(int32_t type, int32_t sub)
{
    if (g_RunRoom == nullptr) return false;
    if (g_LayerScriptInstance != nullptr) return true;
    bool none = false;
    LayerDraw_SingleCandidate(type, sub, none);
    return !none;
}

DrawRegion Draw_CurrentRegion()
{
    const float* b = g_Render.view.bounds;
    return DrawRegion{b[0], b[1], b[2], b[3]};
}

// The one region that view-area changes (views, cameras, surface targets)
// also set, so drawing culls to whatever area is in force.
void Draw_SetCurrentRegion(const DrawRegion& region)
{
    float* b = g_Render.view.bounds;
    b[0] = region.left;
    b[1] = region.top;
    b[2] = region.right;
    b[3] = region.bottom;
}

void Layer_RunEffectMethod(CLayer* layer, const char* method, int32_t type, int32_t sub)
{
    ZBObjectBase* effect = layer ? LayerDraw_EffectHost(layer) : nullptr;
    if (effect == nullptr) return;
    LayerDrawContext context(layer->m_id, type, sub);
    RValue arg;
    RValue_InitInt32(&arg, layer->m_id);
    Effect_CallMethod(effect, method, 1, &arg);
    RValue_Release(&arg);
}

void Layer_RunScript(int32_t layerId, const RValue& script, int32_t type, int32_t sub)
{
    const uint32_t kind = KindOf(&script);
    // No script: the -1 every layer holds until one is set (each layer's begin
    // and end of each draw pass ask).
    if (kind == VALUE_NUMBER && script.val == -1.0) return;
    const bool method = kind == VALUE_STRUCT && script.pObj && script.pObj->m_kind == OBJECT_KIND_METHOD;
    const bool number = kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
    if (!method && !number) return;
    // A number that no int32 holds names no script: its low word is not the
    // script its whole value names.
    int32_t index = -1;
    if (!method) {
        RValue held = script;  // a number kind: no reference to take
        index = ZBGetIdHeld(&held, 0, -1);
    }
    if (!method && index == -1) return;
    LayerDrawContext context(layerId, type, sub);
    RValue result;
    RValue_InitUndefined(&result);
    if (method) {
        // Self is the camera manager's script instance, else the layer-script instance.
        ZBObjectBase* self = g_CameraManager.scriptContext;
        if (self == nullptr) {
            Layer_EnsureScriptInstance();
            self = g_LayerScriptInstance;
        }
        JS_CallValue(self, &result, &script, 0, nullptr);
    } else {
        Layer_EnsureScriptInstance();
        CInstance* inst = g_LayerScriptInstance;
        if (inst) {
            inst->m_instanceFlags |= INSTANCE_ON_LAYER;
            inst->m_layerId = layerId;
            Script_Run(index, inst, inst, 0, &result, nullptr);
            inst->m_instanceFlags &= ~static_cast<uint32_t>(INSTANCE_ON_LAYER);
            inst->m_layerId = -1;
        }
    }
    RValue_Release(&result);
}

int32_t Layer_SetShader(int32_t layerId, int32_t shader)
{
    if (shader == -1) return -1;
    if (!Shader_Exists(shader)) {
        // layer_shader keeps any number; such a layer draws with the shader in force.
        if (LayerDraw_FirstReport(LAYERDRAW_REPORT_SHADER, layerId, shader))
            ErrorConsole_Output("Layer %d: shader %d does not exist, the layer is drawn without it\n", layerId, shader);
        return -1;
    }
    Shader_Set(shader);
    return shader;
}

void Layer_DrawBackground(const DrawRegion& region, CLayer* layer, CLayerBackgroundElement* element)
{
    const CLayerBackgroundData* d = element ? element->m_data : nullptr;
    if (d == nullptr || !d->visible) return;
    if (CSprite* sprite = Sprite_Data(d->sprite)) {
        float xs = d->xscale, ys = d->yscale;
        if (d->stretch && g_RunRoom && sprite->m_width > 0 && sprite->m_height > 0) {
            xs = static_cast<float>(g_RunRoom->m_width) / static_cast<float>(sprite->m_width);
            ys = static_cast<float>(g_RunRoom->m_height) / static_cast<float>(sprite->m_height);
        }
        // The tiled draw refuses such a sprite; outside any script that
        // refusal would end the game, so the element is told of and skipped.
        if (sprite->m_nineSlice && sprite->m_nineSlice->enabled) {
            if (LayerDraw_FirstReport(LAYERDRAW_REPORT_NINESLICE, element->m_id, d->sprite))
                ErrorConsole_Output("Background can't draw sprites that have nine-slice drawing enabled\n");
            return;
        }
        const int32_t ox = sprite->m_xOrigin, oy = sprite->m_yOrigin;
        sprite->m_xOrigin = sprite->m_yOrigin = 0;
        const float frame = std::trunc(d->imageIndex);
        sprite->DrawTiled(std::isfinite(frame) ? static_cast<int32_t>(std::fmax(std::fmin(frame, 2e9f), -2e9f)) : 0,
                          layer->m_x, layer->m_y, xs, ys, d->htiled, d->vtiled, region.left, region.top,
                          region.right - region.left, region.bottom - region.top, d->blend, d->alpha);
        sprite->m_xOrigin = ox;
        sprite->m_yOrigin = oy;
        return;
    }

    // No sprite: the whole target takes the blend colour.
    const uint32_t colour = Colour_PackAlpha(d->blend, d->alpha);
    float world[16], view[16], projection[16], identity[16];
    GR_Matrix_Get(MATRIX_WORLD, world);
    GR_Matrix_Get(MATRIX_VIEW, view);
    GR_Matrix_Get(MATRIX_PROJECTION, projection);
    Matrix_Identity(identity);
    GR_Matrix_Set(MATRIX_WORLD, identity);
    GR_Matrix_Set(MATRIX_VIEW, identity);
    GR_Matrix_Set(MATRIX_PROJECTION, identity);
    g_RenderStateManager.PushEngineState();
    g_RenderStateManager.SetRenderState(RS_CULL_MODE, 0);
    g_RenderStateManager.SetRenderState(RS_FOG_ENABLE, 0);
    static constexpr float kCorners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    const int32_t whiteId = g_Render.textures.whiteId;
    GRTexture* white = g_Render.shaders.current && whiteId >= 0 ? GR_Texture_GetNative(whiteId) : nullptr;
    if (white) {
        if (GR_TexturedVertex* v = GR_Batch_AllocTextured(PR_TRIANGLESTRIP, white, 4))
            for (int i = 0; i < 4; ++i)
                v[i] = {(kCorners[i][0] + 1) / 2, (kCorners[i][1] + 1) / 2, colour, kCorners[i][0], kCorners[i][1], 1};
    } else if (auto* v = static_cast<uint8_t*>(GR_Batch_AllocVertices(PR_TRIANGLESTRIP, nullptr, 16, 4))) {
        for (int i = 0; i < 4; ++i) {
            const float xyz[3] = {kCorners[i][0], kCorners[i][1], 1};
            memcpy(v + 16 * i, xyz, 12);
            memcpy(v + 16 * i + 12, &colour, 4);
        }
    }
    GR_Batch_Flush();
    GR_Matrix_Set(MATRIX_WORLD, world);
    GR_Matrix_Set(MATRIX_VIEW, view);
    GR_Matrix_Set(MATRIX_PROJECTION, projection);
    g_RenderStateManager.PopEngineState(false);
}

void DrawTheRoom(const DrawRegion& region)
{
    PROFILER_SCOPE(DrawTheRoom);
    Draw_SetCurrentRegion(region);
    if (CRoom* room = g_RunRoom) {
        int32_t flags = room->m_clearDisplay ? 2 : 0;
        uint32_t colour = 0;
        if (room->m_showBackgroundColour) {
            flags |= 1;
            colour = room->m_backgroundColour | 0xFF000000u;
        }
        if (flags != 0) GR_Clear(colour, 1.0f, flags | 6);
    }
    Perform_DrawEvent(region, EVENT_DRAW, DRAW_BEGIN);
    UpdateActiveLists();
    Room_DrawLayers(region);
    UpdateActiveLists();
    Perform_DrawEvent(region, EVENT_DRAW, DRAW_END);
    UpdateActiveLists();
}

void Room_DrawLayers(const DrawRegion& region)
{
    Draw_SetCurrentRegion(region);
    CRoom* room = g_RunRoom;
    if (room == nullptr) return;
    LayerDrawLayerWalk walk(room);
    for (CLayer* layer = room->m_layers.last; layer; layer = walk.Next(layer)) {
        walk.Take(layer);
        if (!layer->m_visible) continue;
        const int32_t id = walk.id;
        LayerDraw_SetDepth(layer);
        const LayerDrawOpened opened = LayerDraw_Open(layer, EVENT_DRAW, DRAW_NORMAL);
        {
            LayerDrawContext context(id, EVENT_DRAW, DRAW_NORMAL);
            if (LayerDraw_LayerLive(layer, id)) LayerDraw_Elements(layer);
        }
        LayerDraw_Finish(layer, id, opened, EVENT_DRAW, DRAW_NORMAL);
    }
    GR_Batch_Flush();
}

void Perform_DrawEvent(const DrawRegion& region, int32_t type, int32_t sub)
{
    LayerDraw_Perform(region, type, sub, true, false);
}

bool Perform_PreDrawEvent(const DrawRegion& region, int32_t type, int32_t sub, bool clear)
{
    return LayerDraw_Perform(region, type, sub, false, clear);
}

namespace {

void LayerDraw_HookTile(CBackground* tileset, uint32_t entry, uint32_t flags, float x, float y, float depth)
{
    Background_DrawTileEntry(tileset, entry, flags, x, y, depth);
}

void LayerDraw_HookTilemap(CLayerTilemapElement* map, float x, float y, float depth)
{
    Tilemap_Draw(Draw_CurrentRegion(), nullptr, map, x, y, depth);
}

}  // namespace

void DrawLayers_Register()
{
    g_TilemapDrawHooks.drawTile = LayerDraw_HookTile;
    g_TilemapDrawHooks.drawTilemap = LayerDraw_HookTilemap;
}
