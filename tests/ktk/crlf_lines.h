// A text of lines ended by CR LF, cut into its lines (without their ends),
// for ktk's tests of the files it writes.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}
