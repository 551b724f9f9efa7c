// ---- Lines, words and numbers of the graphics layer's text files ----
#include "platform/bgi/text_items.h"

#include <charconv>

std::string_view take_line(std::string_view& text)
{
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    return line;
}

std::vector<std::string_view> split_words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t begin = line.find_first_not_of(" \t\r", start);
        if (begin == std::string_view::npos)
            break;
        std::size_t end = line.find_first_of(" \t\r", begin);
        if (end == std::string_view::npos)
            end = line.size();
        words.push_back(line.substr(begin, end - begin));
        start = end;
    }
    return words;
}

bool is_blank_or_comment(const std::vector<std::string_view>& words)
{
    return words.empty() || words[0].front() == '#';
}

bool parse_number(std::string_view word, int low, int high, int& value)
{
    auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    return error == std::errc{} && end == word.data() + word.size() && value >= low && value <= high;
}
