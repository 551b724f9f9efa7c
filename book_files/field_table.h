// The 11 record fields in their fixed order: the order of the entry screen,
// of the field lines in the database file and of the search screen.
#pragma once

#include <array>
#include <string_view>

constexpr int field_count = 11;

// Each label as the screens show it, before the value.
inline constexpr std::array<std::string_view, field_count> field_labels = {
    "Meno: ",          "Priezvisko: ",  "Ulica: ",
    "Mesto: ",         "Stat: ",        "Psc: ",
    "Telefon domov: ", "Zamestnanie: ", "Telefon do zamestnania: ",
    "Rodne cislo: ",   "Poznamky: ",
};

// The field's name: its label without the colon and the blank after it.
constexpr std::string_view field_name(int field)
{
    std::string_view label = field_labels[field];
    return label.substr(0, label.size() - 2);
}

// Field numbers, counted from 0 in field-table order.
enum FieldIndex : int {
    field_first_name,
    field_surname,
    field_street,
    field_town,
    field_country,
    field_postal_code,
    field_home_telephone,
    field_employment,
    field_work_telephone,
    field_birth_number,
    field_notes,
};
