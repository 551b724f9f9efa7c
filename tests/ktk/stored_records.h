// Records for ktk's tests, written in UTF-8 and held as the database stores
// them (code page 852).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "ktk/database/stored_record.h"
#include "ktk/text/text_codes.h"

// A UTF-8 text in code page 852; the test fails where it cannot be.
inline std::string cp852(const std::string& utf8)
{
    std::string out;
    char32_t missing = 0;
    EXPECT_TRUE(cp852_from_utf8(utf8, out, missing)) << utf8;
    return out;
}

// A record of the values given by field (UTF-8), the others empty.
inline StoredRecord stored(std::initializer_list<std::pair<int, std::string>> values)
{
    StoredRecord record;
    for (const auto& [field, value] : values)
        record[field] = cp852(value);
    return record;
}

// A person of the sync tests, stored already.
inline StoredRecord person(const std::string& first, const std::string& surname, const std::string& town = "NITRA",
                           const std::string& phone = "037/1")
{
    return stored(
        {{field_first_name, first}, {field_surname, surname}, {field_town, town}, {field_home_telephone, phone}});
}
