// Two values as one text, with `between` only where both are there: a
// name's parts, a street and its number, a record's two telephones.
#pragma once

#include <string>

inline std::string joined(const std::string& first, const std::string& second, const char* between)
{
    if (first.empty())
        return second;
    if (second.empty())
        return first;
    return first + between + second;
}
