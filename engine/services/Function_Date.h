// The date built-ins: dates are doubles counting days since 30 December 1899
// (25,569 is 1 January 1970 00:00 UTC), read and built in local time or in UTC
// as the process-wide zone setting says.
#pragma once

#include <cstdint>
#include <ctime>

// False when local (the start), true when UTC.
extern bool g_DateUseUTC;

// The breakdown of seconds since 1970 by the zone setting. False before 1970
// and after the year 3000 (the range the dates keep), fields untouched.
bool Date_Breakdown(int64_t seconds, std::tm* out);
// The current time's breakdown (the current_* built-in variables).
std::tm Date_CurrentTime();
// Seconds of the fields by the zone setting (fields are normalised); -1 when
// they name a moment before 1970.
int64_t Date_FieldsToSeconds(std::tm* fields);
// The date value of seconds since 1970.
double Date_FromSeconds(int64_t seconds);

// Attaches the date built-ins and the current_* variables.
// Back to local time, as each game starts (a follow-on game keeps no UTC
// setting of the game before it).
void Date_Reset();
void Date_RegisterBuiltins();
