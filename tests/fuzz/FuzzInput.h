#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A fuzzer's input as the drive's files give it to the rules: bytes, or UTF-16 code units (two
// bytes each, little-endian, as Windows holds text; wchar_t is wider on Linux, and the rules
// work on code units either way).
inline std::string Bytes(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

inline std::wstring Units(const std::uint8_t* data, std::size_t size)
{
    std::wstring text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        text += static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
    }
    return text;
}

// The text cut at each line feed: the fields a harness fills from one input.
inline std::vector<std::wstring> Fields(const std::wstring& text)
{
    std::vector<std::wstring> fields(1);
    for (const wchar_t c : text) {
        if (c == L'\n') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}
