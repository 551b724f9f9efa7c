// ---- Exit: save "konfig.dtb", say farewell ----------------------------------------------
#include "addressbook/book_state.h"
#include "addressbook/colours.h"
#include "addressbook/config_file.h"
#include "addressbook/screens.h"
#include "addressbook/signals.h"
#include "platform/console/console.h"
#include "platform/console/pc.h"

Screen exit_program()
{
    clear_screen();
    change_directory(book.database_dir);
    int saved = save_configuration(book.record_count_text);
    write_line("Aktualizujem konfiguracny subor.");
    if (saved != 0) {
        write_line("Konfiguracny subor sa nepodarilo ulozit!");
        play_error_tone();
    }
    play_success_chime();
    end_line();
    set_text_colour(colour_light_grey);
    write_text("* Firma ");
    set_text_colour(colour_light_red);
    write_text("NOLBEX ");
    set_text_colour(colour_light_grey);
    write_text("dakuje za pouzitie programu ");
    set_text_colour(colour_light_blue);
    write_text("KARTOTEKA ");
    set_text_colour(colour_light_grey);
    write_line("*");
    delay(2000);
    return Screen::end;
}
