// ---- Writing "konfig.dtb" -----------------------------------------------------------
#include "addressbook/config_file.h"

#include "addressbook/book_state.h"

int save_configuration(std::string_view counter_text)
{
    TextFile& file = book.data_file;
    assign_text_file(file, config_file_name);
    int result = create_text_file(file);
    // After a failure the file does nothing more, and every later operation
    // gives that failure's code; the close also releases what was opened.
    write_file_line(file, book.database_name);
    write_file_line(file, book.database_dir);
    write_file_line(file, counter_text);
    int close_result = close_text_file(file);
    return result != 0 ? result : close_result;
}
