#pragma once

#include <cstddef>

// Calls visit(number, begin, end) for each line of `text` from `start` on, as the INI
// reader cuts them: CR LF, LF and a lone CR each end a line. Lines count from 1; `end` is
// where the line's own characters stop. Works on bytes and on UTF-16 text alike.
template <typename Text, typename Visit>
void ForEachLine(const Text& text, std::size_t start, Visit visit)
{
    unsigned number = 0;
    std::size_t begin = start;
    while (begin < text.size()) {
        std::size_t end = begin;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') {
            ++end;
        }
        visit(++number, begin, end);
        const bool crLf = end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n';
        begin = end + (crLf ? 2 : 1);
    }
}
