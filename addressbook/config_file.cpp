// ---- Saving the state's configuration -----------------------------------------------
#include "addressbook/config_file.h"

#include "addressbook/book_state.h"

int save_configuration(std::string_view counter_text)
{
    return write_configuration_file(book.data_file, config_file_name, book.database_name, book.database_dir,
                                    counter_text);
}
