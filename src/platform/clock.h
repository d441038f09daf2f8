// Times as railblocks writes them for people: in UTC, so that a book or a
// list reads the same wherever it was made.
#pragma once

#include <ctime>
#include <string>

// `seconds` as "2027-01-03 15:40 UTC".  This function can't fail, but for
// memory.
std::string utc_minute_text(std::time_t seconds);
