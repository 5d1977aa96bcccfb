#include "library/DsText.h"

// Placeholders until the text serialisation module lands: the result stays
// undefined and the structure is not touched.
#define DS_TEXT_PENDING(name) \
    void name(RValue&, CInstance*, CInstance*, int32_t, RValue*) {}

DS_TEXT_PENDING(F_DsStackWrite)
DS_TEXT_PENDING(F_DsStackRead)
DS_TEXT_PENDING(F_DsQueueWrite)
DS_TEXT_PENDING(F_DsQueueRead)
DS_TEXT_PENDING(F_DsListWrite)
DS_TEXT_PENDING(F_DsListRead)
DS_TEXT_PENDING(F_DsMapWrite)
DS_TEXT_PENDING(F_DsMapRead)
DS_TEXT_PENDING(F_DsMapSecureSave)
DS_TEXT_PENDING(F_DsMapSecureLoad)
DS_TEXT_PENDING(F_DsMapSecureSaveBuffer)
DS_TEXT_PENDING(F_DsMapSecureLoadBuffer)
DS_TEXT_PENDING(F_DsPriorityWrite)
DS_TEXT_PENDING(F_DsPriorityRead)
DS_TEXT_PENDING(F_DsGridWrite)
DS_TEXT_PENDING(F_DsGridRead)
