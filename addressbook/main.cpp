// ---- kartoteka: the address book ----------------------------------------------------
#include "addressbook/command_line.h"
#include "addressbook/screens.h"
#include "platform/kartoteka_wiring/kartoteka_wiring.h"

int main(int argc, char** argv)
{
    if (std::optional<int> answered = answer_command_line(argc, argv))
        return *answered;
    if (!start_kartoteka_wiring())
        return 1;
    run_address_book();
    stop_kartoteka_wiring();
    return 0;
}
