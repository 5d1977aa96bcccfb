// The ds_list built-ins, and the list access the collision queries' _list
// forms fill their results through. Positions past the 32-bit range are held
// at its ends: 2^32 lies past the last item rather than on item 0.
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "library/DsList.h"
#include "objects/Command_Collision.h"
#include "platform/Console.h"

// ---- Built-ins -----------------------------------------------------------------

#define DS_LIST_ARG(list)                                                                   \
    int32_t list##Index = -1;                                                               \
    CDS_List* list = DsPool_Resolve(args, 0, REFTYPE_DS_LIST, g_DsListPool, &list##Index); \
    if (list == nullptr) return;

// The list found again once a later argument is read (it may have run script
// code that destroyed the list).
#define DS_LIST_AGAIN(list)                                             \
    list = DsPool_Again(g_DsListPool, list##Index, 0, REFTYPE_DS_LIST); \
    if (list == nullptr) return;

// Makes the list first and hands its index back as a reference that carries REFTYPE_DS_LIST, the
// same type DS_LIST_ARG asks for when the script passes it in again.
static void F_DsListCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RValue_InitRef(&result, REFTYPE_DS_LIST, DsList_CreateIndex());
}

static void F_DsListDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_LIST_ARG(list);
    // Destruction goes by index, not pointer. listIndex is the variable DS_LIST_ARG declares
    // beside list and fills during the lookup.
    DsList_DestroyIndex(listIndex);
}

static void F_DsListClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // Taken before the lookup and held until return, so finding the list and emptying it happen
    // under one hold. The early return inside DS_LIST_ARG releases it too.
    DsLock lock;
    DS_LIST_ARG(list);
    list->Clear();
}

static void F_DsListCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_LIST_ARG(list);
    CDS_List* source = DsPool_Resolve(args, 1, REFTYPE_DS_LIST, g_DsListPool);
    // A bad source index returns here, before CopyFrom is called on the target.
    if (source == nullptr) return;
    list->CopyFrom(source);
}

static void F_DsListSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_LIST_ARG(list);
    RValue_InitReal(&result, list->m_count);
}

static void F_DsListEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_LIST_ARG(list);
    // The answer is a real, 1.0 or 0.0, while ds_list_is_map and ds_list_is_list answer with a
    // bool.
    RValue_InitReal(&result, list->m_count == 0 ? 1.0 : 0.0);
}

static void F_DsListAdd(RValue&, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // This built-in is registered with -1 for its argument count, so it checks the count itself.
    // The check has to precede DS_LIST_ARG, which reads args[0].
    if (argc < 1) {
        Error_Report("ds_list_add() - wrong number of arguments");
        return;
    }
    DS_LIST_ARG(list);
    // Values start at args[1] and are appended in argument order: with a list, 5 and 7, argc is 3
    // and i runs over 1 and 2. With the list alone nothing is added.
    for (int32_t i = 1; i < argc; ++i) list->Add(&args[i]);
}

static void F_DsListInsert(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_LIST_ARG(list);
    // The position goes into a local before the second lookup, so no argument conversion runs
    // between finding the list again and using it. The other built-ins that take a position keep
    // the same order.
    const int32_t position = ZBGetInt32Held(args, 1);
    DS_LIST_AGAIN(list);
    list->Insert(position, &args[2]);
}

static void F_DsListReplace(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_LIST_ARG(list);
    const int32_t position = ZBGetInt32Held(args, 1);
    DS_LIST_AGAIN(list);
    list->Replace(position, &args[2]);
}

static void F_DsListDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_LIST_ARG(list);
    const int32_t position = ZBGetInt32Held(args, 1);
    DS_LIST_AGAIN(list);
    list->Delete(position);
}

static void F_DsListFindIndex(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_LIST_ARG(list);
    // The value is passed on unconverted, so unlike the position built-ins this one reads no
    // further argument after the lookup and needs no second one.
    RValue_InitReal(&result, list->FindIndex(&args[1]));
}

static void F_DsListFindValue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_LIST_ARG(list);
    const int32_t position = ZBGetInt32Held(args, 1);
    DS_LIST_AGAIN(list);
    // Without an item at the position, result is left as the caller passed it in.
    if (RValue* item = list->GetItem(position)) DsValue_CopyOut(&result, item);
}

static void F_DsListIsMap(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_LIST_ARG(list);
    const int32_t position = ZBGetInt32Held(args, 1);
    DS_LIST_AGAIN(list);
    // Tests the mark stored in the item's kind, not whether its value names a live map. No item
    // leaves result untouched, which differs from an answer of false.
    if (RValue* item = list->GetItem(position)) RValue_InitBool(&result, (item->kind & DS_MARK_MAP) ? 1 : 0);
}

static void F_DsListIsList(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_LIST_ARG(list);
    const int32_t position = ZBGetInt32Held(args, 1);
    DS_LIST_AGAIN(list);
    if (RValue* item = list->GetItem(position))
        RValue_InitBool(&result, (item->kind & DS_MARK_LIST) ? 1 : 0);
}

// Shared body of ds_list_mark_as_list and ds_list_mark_as_map. It changes the item inside the
// list, so the mark stays for later is_list and is_map calls, and returns that item's value, or -1
// if the position holds none.
static void MarkItem(RValue& result, RValue* args, uint32_t mark)
{
    DS_LIST_ARG(list);
    const int32_t position = ZBGetInt32Held(args, 1);
    DS_LIST_AGAIN(list);
    RValue* item = list->GetItem(position);
    if (item == nullptr) {
        RValue_InitReal(&result, -1.0);
        return;
    }
    // The mark is OR'ed in, which leaves the type bits and the payload of the item as they were.
    item->kind |= mark;
    DsValue_CopyOut(&result, item);
}

static void F_DsListMarkAsList(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    MarkItem(result, args, DS_MARK_LIST);
}

static void F_DsListMarkAsMap(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    MarkItem(result, args, DS_MARK_MAP);
}

static void F_DsListSort(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_LIST_ARG(list);
    list->Sort(ZBGetBool(args, 1));
}

static void F_DsListShuffle(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_LIST_ARG(list);
    list->Shuffle();
}

static void F_DsListSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_LIST_ARG(list);
    int32_t position = ZBGetInt32Held(args, 1);
    // A negative position only writes a console line and the script carries on: -3 on list 2
    // prints "LIST 2 index is negative (-3)".
    if (position < 0) {
        ReleaseConsole_Output("LIST %d index is negative (%d)\n", listIndex, position);
        return;
    }
    DS_LIST_AGAIN(list);
    list->Set(position, &args[2], nullptr);
}

static void F_DsListSetPre(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_LIST_ARG(list);
    int32_t position = ZBGetInt32Held(args, 1);
    DS_LIST_AGAIN(list);
    list->Set(position, &args[2], nullptr);
    // The result is copied from the argument rather than read back from the list, so it is the new
    // value whatever Set did with the position.
    DsValue_CopyOut(&result, &args[2]);
}

static void F_DsListSetPost(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_LIST_ARG(list);
    int32_t position = ZBGetInt32Held(args, 1);
    DS_LIST_AGAIN(list);
    // Here Set receives result as its third argument and fills it, where the other two setters
    // pass nullptr.
    list->Set(position, &args[2], &result);
    // Drops the bits outside KIND_MASK, so a list or map mark does not reach the script along with
    // the value.
    result.kind &= KIND_MASK;
}

// The _list forms of the collision queries fill lists through these.
static bool CollisionListCheck(int32_t index) { return DsList_GetOrError(index) != nullptr; }
// Looks the list up for each value instead of keeping a pointer between calls. If the index no
// longer names a list, the value is dropped.
static void CollisionListAdd(int32_t index, const RValue* value)
{
    if (CDS_List* list = g_DsListPool.Get(index)) list->Add(value);
}

void DsList_RegisterBuiltins()
{
    // The order matters: the check comes first, the add second. The collision code reaches lists
    // through this pair.
    g_CollisionListAccess = {CollisionListCheck, CollisionListAdd};
    // Each row gives the script name, the handler and the argument count. Handlers with a fixed
    // count index args without checking argc, so a count must cover the highest argument its
    // handler reads: ds_list_set reads args[2] and has 3.
    static const BuiltinFunctionRow kRows[] = {
        {"ds_list_create", F_DsListCreate, 0},
        {"ds_list_destroy", F_DsListDestroy, 1},
        {"ds_list_clear", F_DsListClear, 1},
        {"ds_list_copy", F_DsListCopy, 2},
        {"ds_list_size", F_DsListSize, 1},
        {"ds_list_empty", F_DsListEmpty, 1},
        {"ds_list_add", F_DsListAdd, -1},
        {"ds_list_insert", F_DsListInsert, 3},
        {"ds_list_replace", F_DsListReplace, 3},
        {"ds_list_delete", F_DsListDelete, 2},
        {"ds_list_find_index", F_DsListFindIndex, 2},
        {"ds_list_find_value", F_DsListFindValue, 2},
        {"ds_list_is_map", F_DsListIsMap, 2},
        {"ds_list_is_list", F_DsListIsList, 2},
        {"ds_list_mark_as_list", F_DsListMarkAsList, 2},
        {"ds_list_mark_as_map", F_DsListMarkAsMap, 2},
        {"ds_list_sort", F_DsListSort, 2},
        {"ds_list_shuffle", F_DsListShuffle, 1},
        {"ds_list_set", F_DsListSet, 3},
        {"ds_list_set_post", F_DsListSetPost, 3},
        {"ds_list_set_pre", F_DsListSetPre, 3},
    };
    Function_Attach(kRows);
}
