// The script-visible face of a sprite's nine-slice settings: a struct of
// class "NineSlice" (object kind 20) with the properties "left", "top",
// "right", "bottom", "enabled" and "tilemode". The object and the sprite
// share one settings record, so changes made through the struct act on the
// sprite it was taken from or given to.
#pragma once

#include <cstdint>
#include <memory>

#include "core/ZBObjectBase.h"

struct CNineSliceData;

constexpr int32_t OBJECT_KIND_NINESLICE = 20;

class CNineSliceObject : public ZBObjectBase {
public:
    // Over the given settings, or new default ones.
    explicit CNineSliceObject(std::shared_ptr<CNineSliceData> data = nullptr);
    ~CNineSliceObject() override;

    // The settings forget this struct before it goes.
    void PreFree() override;
    // Kept while a sprite holds the settings too: game code asking the
    // sprite again gets this struct, with the members it gave it.
    bool HeldByEngine(uint32_t round) const override;

    std::shared_ptr<CNineSliceData> m_data;

private:
    void Unlink();
};

// The object of a struct value of kind 20, else null.
CNineSliceObject* NineSlice_FromValue(const RValue* value);
// Makes result the struct of the settings: the one that shows them already,
// else a new one (new settings when none are given).
void NineSlice_SetResult(RValue& result, std::shared_ptr<CNineSliceData> data);
