// Names between the program's text and the wide-character calls of
// Windows.  For the Windows file layer only.
#pragma once

#include <string>

// `text` as a wide name: read as UTF-8, or in the system's code page when
// it is not UTF-8 (a name typed in a console of that page); empty when it
// is neither.  This function can't fail, but for memory.
std::wstring windows_wide(const char* text);

// A wide name as UTF-8; empty when it cannot be converted.  This function
// can't fail, but for memory.
std::string windows_narrow(const std::wstring& wide);
