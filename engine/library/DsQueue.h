// ds_stack (last in, first out), ds_queue (first in, first out over a sliding
// window) and ds_priority (unsorted values with priorities, scanned for the
// minimum and maximum). Main thread only; no lock.
#pragma once

#include <cstdint>

#include "core/RValue.h"
#include "library/DsPool.h"

class CDS_Stack {
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue* value);
    bool Pop(RValue* out);
    void Clear();
    void CopyFrom(const CDS_Stack* source);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
    DS_GCProxy* m_proxy = nullptr;
};

class CDS_Queue {
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue* value);
    bool Dequeue(RValue* out);
    // Releases every slot and leaves it undefined; the storage stays for the
    // next enqueue to size again.
    void Clear();
    void CopyFrom(const CDS_Queue* source);
    // Sizes the storage to exactly slots (new ones the number 0) as the
    // capacity; false (after the report) when it cannot.
    bool SizeStorage(int64_t slots);
    int32_t Size() const { return m_tail - m_head; }

    int32_t m_tail = 0;
    int32_t m_head = 0;
    int32_t m_capacity = 0;
    RValue* m_items = nullptr;
    DS_GCProxy* m_proxy = nullptr;
    // Slots allocated: the capacity, or more after a clear (those undefined).
    int32_t m_storage = 0;
};

class CDS_Priority {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    // The first entry whose value equals (-1 when none).
    int32_t FindValue(const RValue* value) const;
    // The maximum / minimum entry's position (lowest position wins ties; -1 when empty).
    int32_t Best(bool maximum) const;
    // Removes an entry: the last one moves into its position.
    void Remove(int32_t position, RValue* outValue);
    void Clear();
    void CopyFrom(const CDS_Priority* source);

    int32_t m_count = 0;
    int32_t m_valueCapacity = 0;
    RValue* m_values = nullptr;
    int32_t m_priorityCapacity = 0;
    RValue* m_priorities = nullptr;
    DS_GCProxy* m_proxy = nullptr;
};

extern DsPool<CDS_Stack> g_DsStackPool;
extern DsPool<CDS_Queue> g_DsQueuePool;
extern DsPool<CDS_Priority> g_DsPriorityPool;

CDS_Stack** DsStack_GetPool(int32_t* outUsed);
CDS_Queue** DsQueue_GetPool(int32_t* outUsed);
CDS_Priority** DsPriority_GetPool(int32_t* outUsed);
int32_t DsStack_CountInUse(int32_t* lastIndex, int32_t* used);
int32_t DsQueue_CountInUse(int32_t* lastIndex, int32_t* used);
int32_t DsPriority_CountInUse(int32_t* lastIndex, int32_t* used);
void DsStack_DestroyIndex(int32_t index);
void DsQueue_DestroyIndex(int32_t index);
void DsPriority_DestroyIndex(int32_t index);

// Attach the ds_stack, ds_queue and ds_priority rows (Function_DsQueue.cpp).
void DsStack_RegisterBuiltins();
void DsQueue_RegisterBuiltins();
void DsPriority_RegisterBuiltins();
