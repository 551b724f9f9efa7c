// The 11 record fields in their fixed order: the order of the entry screen,
// of the field lines in the database file and of the search screen.
#pragma once

#include <array>
#include <string_view>

#include "addressbook/book_state.h"

inline constexpr std::array<std::string_view, field_count> field_labels = {
    "Meno: ",
    "Priezvisko: ",
    "Ulica: ",
    "Mesto: ",
    "Stat: ",
    "Psc: ",
    "Telefon domov: ",
    "Zamestnanie: ",
    "Telefon do zamestnania: ",
    "Rodne cislo: ",
    "Poznamky: ",
};
