// ds_list: a growable array of values addressed by position; it may hold
// lists and maps as marked values and destroys them when it is cleared.
#pragma once

#include <cstdint>

#include "core/RValue.h"
#include "library/DsPool.h"

class CDS_List {
public:
    CDS_List() = default;
    virtual ~CDS_List();
    CDS_List(const CDS_List&) = delete;
    CDS_List& operator=(const CDS_List&) = delete;

    void Add(const RValue* value);
    void Insert(int32_t position, const RValue* value);
    void Delete(int32_t position);
    // False (after the out-of-bounds report) outside [0, count).
    bool Replace(int32_t position, const RValue* value);
    // False (after the report) for a negative position; grows for large ones.
    bool Set(int32_t position, const RValue* value, RValue* previous);
    RValue* GetItem(int32_t position) const;
    int32_t FindIndex(const RValue* value) const;
    int32_t Size() const { return m_count; }
    void Clear();
    void CopyFrom(const CDS_List* source);
    void Sort(bool ascending);
    void Shuffle();

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;  // capacity slots; count..capacity-1 are leftovers
    uint32_t m_destroyStamp = 0;
    DS_GCProxy* m_proxy = nullptr;

private:
    void Resize(int32_t slots);
};

extern DsPool<CDS_List> g_DsListPool;

// The caller holds DsMutex across allocation and store.
int32_t DsList_AllocIndex();
// The list, or null after "Data structure with index does not exist.".
CDS_List* DsList_GetOrError(int32_t index);
int32_t DsList_CountInUse(int32_t* lastIndex, int32_t* used);
void DsList_DestroyIndex(int32_t index);

// Entry points of other subsystems; a bad index is refused, never followed.
int32_t DsList_CreateIndex();
void DsList_AddInt64(int32_t index, int64_t number);
void DsList_AddMarkedMapLocked(int32_t index, int32_t mapIndex);
void DsList_ClearLocked(int32_t index);

// Attaches the ds_list rows (Function_DsList.cpp).
void DsList_RegisterBuiltins();
