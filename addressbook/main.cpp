// ---- kartoteka: the address book ----------------------------------------------------
#include "addressbook/screens.h"
#include "platform/platform.h"

int main()
{
    if (!start_platform())
        return 1;
    run_address_book();
    stop_platform();
    return 0;
}
