// ---- The forms in which values are compared ----------------------------------------------
#include "ktk/merge/record_forms.h"

#include <algorithm>

#include "ktk/formats/birth_number.h"
#include "ktk/formats/phone_numbers.h"
#include "ktk/text/accent_folding.h"

namespace {

// Reduces values to forms that plain string equality can compare. written_words cuts a value at
// blanks and commas, and name_form folds and sorts those words, so that their field and order stop
// mattering. compared_form picks a reduction by field and falls back on the folded text where that
// yields nothing. The words are views into the value passed in, which must outlive them.
bool is_word_break(char c)
{
    return c == ' ' || c == ',';
}

// The text folded, its blanks at either end left out and those between
// words run together into one.
std::string folded_words(std::string_view value)
{
    std::string folded = folded_from_cp852(value), out;
    for (char c : folded) {
        // A blank is dropped at the start and after another blank, so at most one is left at the
        // end for the step after the loop.
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out.push_back(c);
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

}  // namespace

std::vector<std::string_view> written_words(std::string_view value)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < value.size()) {
        while (at < value.size() && is_word_break(value[at]))
            ++at;
        std::size_t end = at;
        while (end < value.size() && !is_word_break(value[end]))
            ++end;
        if (end > at)
            words.push_back(value.substr(at, end - at));
        at = end;
    }
    return words;
}

std::string name_form(const StoredRecord& record)
{
    std::vector<std::string> words;
    for (int field : {field_first_name, field_surname})
        for (std::string_view word : written_words(record[field]))
            words.push_back(folded_from_cp852(word));
    // A repeated word stays: "Jan Jan Novak" gives "jan jan novak", which is not the form of "Jan
    // Novak".
    std::sort(words.begin(), words.end());
    std::string form;
    for (const std::string& word : words)
        form += (form.empty() ? "" : " ") + word;
    return form;
}

std::string birth_number_form(std::string_view value)
{
    return birth_number_digits(value);
}

std::string compared_form(int field, std::string_view value)
{
    std::string words = folded_words(value);
    if (words.empty())
        return {};
    std::string form;
    switch (field) {
    case field_home_telephone:
    case field_work_telephone:
        form = dialled_number(value);
        break;
    case field_birth_number:
        form = birth_number_form(value);
        break;
    case field_postal_code:
        // "040 01" and "04001" both end as "04001"; words is not empty here, so neither is the
        // result.
        words.erase(std::remove(words.begin(), words.end(), ' '), words.end());
        return words;
    default:
        break;
    }
    // A value in no form of its field's (a number with words in it) is
    // compared as text.
    return form.empty() ? words : form;
}

bool has_accents(std::string_view value)
{
    return std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}
