/*
 * Converts names each way by calling the system twice, first to measure and then to fill a string
 * of that size.
 */
#include "platform/windows/wide_names.h"

#include <windows.h>

std::wstring windows_wide(const char* text)
{
    // UTF-8 must come first, being the stricter test: bytes C3 A9 pass as one letter, while a lone
    // E9 fails and goes to the code page.
    for (UINT page : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
        // Without this flag bad bytes would be replaced silently, and the code page never tried.
        DWORD flags = page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
        int length = MultiByteToWideChar(page, flags, text, -1, nullptr, 0);
        if (length > 0) {
            std::wstring wide(static_cast<std::size_t>(length), L'\0');
            MultiByteToWideChar(page, flags, text, -1, wide.data(), length);
            // The length counts the terminator: "ab" measures 3 and is cut to 2.
            wide.resize(static_cast<std::size_t>(length - 1));
            return wide;
        }
    }
    return {};
}

std::string windows_narrow(const std::wstring& wide)
{
    int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), length, nullptr, nullptr);
    text.resize(static_cast<std::size_t>(length - 1));
    return text;
}
