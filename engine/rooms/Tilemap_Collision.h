// Collision tests against the non-empty tiles of a tilemap layer element,
// named by a tilemap reference. Each returns true on a hit; with a list the
// tilemap reference is added to it once. The tests stop at the first hit.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;
class CDS_List;

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, const RValue& tilemap, CDS_List* list, bool precise);
bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, const RValue& tilemap, CDS_List* list, bool precise);
bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, const RValue& tilemap, CDS_List* list, bool precise);
bool Tilemap_PointPlace(float x, float y, const RValue& tilemap, CDS_List* list);
bool Tilemap_InstancePlace(CInstance* instance, float x, float y, const RValue& tilemap, CDS_List* list, bool precise);
