#include "rooms/Tilemap_Collision.h"

// No tilemaps exist yet: nothing is ever met.
bool Tilemap_CollisionRect(float, float, float, float, const RValue&, CDS_List*, bool) { return false; }
bool Tilemap_CollisionEllipse(float, float, float, float, const RValue&, CDS_List*, bool) { return false; }
bool Tilemap_CollisionLine(float, float, float, float, const RValue&, CDS_List*, bool) { return false; }
bool Tilemap_PointPlace(float, float, const RValue&, CDS_List*) { return false; }
bool Tilemap_InstancePlace(CInstance*, float, float, const RValue&, CDS_List*, bool) { return false; }
