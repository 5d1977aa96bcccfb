/*
 * Fills a blue-first record, unless it is null, and packs one as 0x00BBGGRR.
 */
#include "render/Graphics_ColourRGB.h"

void ColourRGB_Set(ColourRGB* record, uint8_t red, uint8_t green, uint8_t blue)
{
    if (record)
        *record = {blue, green, red};
}

uint32_t ColourRGB_Pack(const ColourRGB& record)
{
    return uint32_t(record.blue) * 65536u + uint32_t(record.green) * 256u + record.red;
}
