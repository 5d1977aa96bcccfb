/*
 * Holds both global records; clearing assigns fresh objects, so their member initialisers apply
 * again.
 */
#include "data/Header.h"

GameHeader g_GameHeader;
GameOptions g_GameOptions;

void Header_Clear()
{
    g_GameHeader = GameHeader();
    g_GameOptions = GameOptions();
}
