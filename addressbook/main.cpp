// ---- kartoteka: the address book ----------------------------------------------------
#include "addressbook/screens.h"
#include "platform/kartoteka_platform/kartoteka_platform.h"

int main()
{
    if (!start_kartoteka_platform())
        return 1;
    run_address_book();
    stop_kartoteka_platform();
    return 0;
}
