// ---- The one global state record ---------------------------------------------
#include "addressbook/book_state.h"

BookState book;

void store_text(std::string& text, std::string_view value)
{
    text.assign(value.substr(0, max_text_length));
}

void reset_book_state()
{
    if (book.data_file.mode != TextFileMode::closed)
        close_text_file(book.data_file);
    book = BookState{};
}
