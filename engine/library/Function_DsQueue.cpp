// The ds_stack, ds_queue and ds_priority built-ins.
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "library/DsQueue.h"

// ---- Built-ins -----------------------------------------------------------------

#define DS_ARG(T, var, refType, pool)                                  \
    int32_t var##Index = -1;                                           \
    T* var = DsPool_Resolve(args, 0, refType, pool, &var##Index);      \
    if (var == nullptr) return;

// DS_ARG holds a bare return, so this works only inside a void function that has args in scope.
// STACK_ARG(s) declares both s and sIndex there; when argument 0 does not resolve, the built-in
// ends at once and result keeps what the caller put in it.
#define STACK_ARG(s) DS_ARG(CDS_Stack, s, REFTYPE_DS_STACK, g_DsStackPool)
#define QUEUE_ARG(q) DS_ARG(CDS_Queue, q, REFTYPE_DS_QUEUE, g_DsQueuePool)
#define PRIORITY_ARG(p) DS_ARG(CDS_Priority, p, REFTYPE_DS_PRIORITY, g_DsPriorityPool)

static void F_DsStackCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    // The pool's index for the new stack is wrapped with the same reference type that STACK_ARG
    // later asks for; the two must match for the handle to resolve.
    RValue_InitRef(&result, REFTYPE_DS_STACK, g_DsStackPool.Insert(new CDS_Stack()));
}

static void F_DsStackDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    STACK_ARG(s);
    // Destruction goes by pool index rather than pointer, which is why the macro hands back
    // sIndex. s must not be used after this call.
    DsStack_DestroyIndex(sIndex);
}

static void F_DsStackClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    STACK_ARG(s);
    s->Clear();
}

static void F_DsStackCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    STACK_ARG(s);
    CDS_Stack* source = DsPool_Resolve(args, 1, REFTYPE_DS_STACK, g_DsStackPool);
    // A source that does not resolve leaves the destination with the contents it had.
    if (source) s->CopyFrom(source);
}

static void F_DsStackSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    STACK_ARG(s);
    RValue_InitReal(&result, s->m_count);
}

static void F_DsStackEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    STACK_ARG(s);
    // The answer is a real, 1.0 or 0.0, not a boolean value.
    RValue_InitReal(&result, s->m_count == 0 ? 1.0 : 0.0);
}

static void F_DsStackPush(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // The table row gives -1 instead of a fixed count, so the count is checked here. Only a
    // missing handle is refused: with argc 1 the loop below runs zero times and nothing is pushed.
    if (argc < 1) {
        Error_Report("ds_stack_push() - wrong number of arguments");
        return;
    }
    STACK_ARG(s);
    // Arguments go in from left to right: with a handle and values a, b, c, argc is 4, i runs from
    // 1 to 3 and c is pushed last.
    for (int32_t i = 1; i < argc; ++i) s->Push(&args[i]);
}

static void F_DsStackPop(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    STACK_ARG(s);
    s->Pop(&result);
}

static void F_DsStackTop(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    STACK_ARG(s);
    // Reads the last used slot without removing it: with m_count 3 that is slot 2. An empty stack
    // leaves result as it came in.
    if (s->m_count > 0) RValue_Assign(&result, &s->m_items[s->m_count - 1]);
}

static void F_DsQueueCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitRef(&result, REFTYPE_DS_QUEUE, g_DsQueuePool.Insert(new CDS_Queue()));
}

static void F_DsQueueDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    QUEUE_ARG(q);
    DsQueue_DestroyIndex(qIndex);
}

static void F_DsQueueClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    QUEUE_ARG(q);
    q->Clear();
}

static void F_DsQueueCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    QUEUE_ARG(q);
    CDS_Queue* source = DsPool_Resolve(args, 1, REFTYPE_DS_QUEUE, g_DsQueuePool);
    if (source) q->CopyFrom(source);
}

static void F_DsQueueSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    QUEUE_ARG(q);
    RValue_InitReal(&result, q->Size());
}

static void F_DsQueueEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    QUEUE_ARG(q);
    // Items occupy the slots from m_head up to but not including m_tail, so equal indices mean an
    // empty queue wherever in the storage they meet.
    RValue_InitReal(&result, q->m_head == q->m_tail ? 1.0 : 0.0);
}

static void F_DsQueueEnqueue(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1) {
        Error_Report("ds_queue_enqueue() - wrong number of arguments");
        return;
    }
    QUEUE_ARG(q);
    // Values join in argument order, so the first one given is also the first of them to be
    // dequeued.
    for (int32_t i = 1; i < argc; ++i) q->Enqueue(&args[i]);
}

static void F_DsQueueDequeue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    QUEUE_ARG(q);
    q->Dequeue(&result);
}

static void F_DsQueueHead(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    QUEUE_ARG(q);
    // The oldest item sits at m_head itself. With m_head 2 and m_tail 5 this reads slot 2; the
    // queue is left unchanged.
    if (q->m_head != q->m_tail) RValue_Assign(&result, &q->m_items[q->m_head]);
}

static void F_DsQueueTail(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    QUEUE_ARG(q);
    // m_tail is one past the newest item, so with m_head 2 and m_tail 5 the newest is in slot 4.
    // The emptiness test also keeps m_tail - 1 from being read when both are 0.
    if (q->m_head != q->m_tail) RValue_Assign(&result, &q->m_items[q->m_tail - 1]);
}

static void F_DsPriorityCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitRef(&result, REFTYPE_DS_PRIORITY, g_DsPriorityPool.Insert(new CDS_Priority()));
}

static void F_DsPriorityDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    DsPriority_DestroyIndex(pIndex);
}

static void F_DsPriorityClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    p->Clear();
}

static void F_DsPriorityCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    CDS_Priority* source = DsPool_Resolve(args, 1, REFTYPE_DS_PRIORITY, g_DsPriorityPool);
    if (source) p->CopyFrom(source);
}

static void F_DsPrioritySize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    RValue_InitReal(&result, p->m_count);
}

static void F_DsPriorityEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    RValue_InitReal(&result, p->m_count == 0 ? 1.0 : 0.0);
}

static void F_DsPriorityAdd(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    // The value comes first and its priority second, the order the script passes them in.
    p->Add(&args[1], &args[2]);
}

static void F_DsPriorityChangePriority(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    int32_t i = p->FindValue(&args[1]);
    // A value that is not in the queue changes nothing: no entry is added for it.
    if (i < 0) return;
    // The scope is given the value about to be stored and has to be open before the assignment. It
    // lasts until the function returns, so the write falls inside it.
    DsStoreScope scope(&p->m_proxy, DS_TYPE_PRIORITY, p, &args[2]);
    // Values and priorities are parallel arrays, so the index found for the value also selects its
    // priority. The entry keeps its slot.
    RValue_Assign(&p->m_priorities[i], &args[2]);
}

static void F_DsPriorityFindPriority(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    int32_t i = p->FindValue(&args[1]);
    // For an absent value result is left untouched, so no special number marks the miss.
    if (i >= 0) RValue_Assign(&result, &p->m_priorities[i]);
}

static void F_DsPriorityDeleteValue(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    PRIORITY_ARG(p);
    // The null second argument means the removed value is not handed back, unlike in DeleteBest.
    p->Remove(p->FindValue(&args[1]), nullptr);
}

// Serves both delete_min and delete_max; maximum only decides which entry Best picks.
static void DeleteBest(RValue& result, RValue* args, bool maximum)
{
    PRIORITY_ARG(p);
    int32_t i = p->Best(maximum);
    if (i < 0) {
        // An empty queue gives the number 0 here, which a script cannot tell from a stored 0
        // without asking for the size first.
        RValue_InitReal(&result, 0.0);
        return;
    }
    p->Remove(i, &result);
}

static void FindBest(RValue& result, RValue* args, bool maximum)
{
    PRIORITY_ARG(p);
    int32_t i = p->Best(maximum);
    // Returns the value of the chosen entry, not its priority, and keeps the entry. On an empty
    // queue result stays as it was, where DeleteBest would set it to 0.
    if (i >= 0) RValue_Assign(&result, &p->m_values[i]);
}

static void F_DsPriorityDeleteMin(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DeleteBest(result, args, false);
}

static void F_DsPriorityFindMin(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    FindBest(result, args, false);
}

static void F_DsPriorityDeleteMax(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DeleteBest(result, args, true);
}

static void F_DsPriorityFindMax(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    FindBest(result, args, true);
}

// The last field of a row is the argument count with the handle included, so copying takes 2. The
// text read and write built-ins are registered separately.
void DsStack_RegisterBuiltins()
{
    static const BuiltinFunctionRow kRows[] = {
        {"ds_stack_create", F_DsStackCreate, 0},
        {"ds_stack_destroy", F_DsStackDestroy, 1},
        {"ds_stack_clear", F_DsStackClear, 1},
        {"ds_stack_copy", F_DsStackCopy, 2},
        {"ds_stack_size", F_DsStackSize, 1},
        {"ds_stack_empty", F_DsStackEmpty, 1},
        {"ds_stack_push", F_DsStackPush, -1},
        {"ds_stack_pop", F_DsStackPop, 1},
        {"ds_stack_top", F_DsStackTop, 1},
    };
    Function_Attach(kRows);
}

void DsQueue_RegisterBuiltins()
{
    static const BuiltinFunctionRow kRows[] = {
        {"ds_queue_create", F_DsQueueCreate, 0},
        {"ds_queue_destroy", F_DsQueueDestroy, 1},
        {"ds_queue_clear", F_DsQueueClear, 1},
        {"ds_queue_copy", F_DsQueueCopy, 2},
        {"ds_queue_size", F_DsQueueSize, 1},
        {"ds_queue_empty", F_DsQueueEmpty, 1},
        {"ds_queue_enqueue", F_DsQueueEnqueue, -1},
        {"ds_queue_dequeue", F_DsQueueDequeue, 1},
        {"ds_queue_head", F_DsQueueHead, 1},
        {"ds_queue_tail", F_DsQueueTail, 1},
    };
    Function_Attach(kRows);
}

// These handlers ignore argc and index args directly, so a row's count must cover the highest
// index its handler reads: ds_priority_add uses args[2] and therefore needs 3.
void DsPriority_RegisterBuiltins()
{
    static const BuiltinFunctionRow kRows[] = {
        {"ds_priority_create", F_DsPriorityCreate, 0},
        {"ds_priority_destroy", F_DsPriorityDestroy, 1},
        {"ds_priority_clear", F_DsPriorityClear, 1},
        {"ds_priority_copy", F_DsPriorityCopy, 2},
        {"ds_priority_size", F_DsPrioritySize, 1},
        {"ds_priority_empty", F_DsPriorityEmpty, 1},
        {"ds_priority_add", F_DsPriorityAdd, 3},
        {"ds_priority_change_priority", F_DsPriorityChangePriority, 3},
        {"ds_priority_find_priority", F_DsPriorityFindPriority, 2},
        {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2},
        {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1},
        {"ds_priority_find_min", F_DsPriorityFindMin, 1},
        {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1},
        {"ds_priority_find_max", F_DsPriorityFindMax, 1},
    };
    Function_Attach(kRows);
}
