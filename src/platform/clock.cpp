/*
 * Splits a time into UTC fields and formats them, the seconds dropped, not rounded.
 */
#include "platform/clock.h"

std::string utc_minute_text(std::time_t seconds)
{
    char when[64];
    std::tm utc{};
#if defined(_WIN32)
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", &utc);
    return when;
}
