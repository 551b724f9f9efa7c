// ---- Writing "konfig.dtb" -----------------------------------------------------------
#include "book_files/config_format.h"

int write_configuration_file(TextFile& file, std::string_view file_name, std::string_view database_name,
                             std::string_view database_dir, std::string_view counter_text, const FileFolder& folder)
{
    assign_text_file(file, file_name, folder);
    int result = create_text_file(file);
    // After a failure the file does nothing more, and every later operation
    // gives that failure's code; the close also releases what was opened.
    write_file_line(file, database_name);
    write_file_line(file, database_dir);
    write_file_line(file, counter_text);
    int close_result = close_text_file(file);
    return result != 0 ? result : close_result;
}
