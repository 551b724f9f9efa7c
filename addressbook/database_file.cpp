// ---- The backup that creation keeps -------------------------------------------------------
#include "addressbook/database_file.h"

#include "addressbook/book_state.h"
#include "platform/dos_files/dos_files.h"

int keep_existing_database(std::string& backup_name)
{
    return keep_under_backup_name(book.database_name, rename_file_without_replacing, backup_name);
}
