"""The texts the address book shows, as the tests of the real program wait for
them and compare them: one place for every screen's words.

Texts that name a database or a folder are functions of that name.

Python 3 standard library only.
"""

# ---- The main screen ------------------------------------------------------------

TITLE = "KARTOTEKA - adresar osob, firma NOLBEX"
DOS_VERSION = "Verzia DOSu: "
# The menu's last row (row 20): the main screen is complete once it stands.
MAIN_MENU = "5 - Ukoncenie programu"
MAIN_MENU_ROW = 20

# ---- Start-up -------------------------------------------------------------------

NO_CONFIGURATION = "Konfiguracny subor neexistuje!"
START_UP_DONE = "Inicializacia prebehla v poriadku."

# ---- Creating a database -----------------------------------------------------------

CREATION_NAME = "Meno databazy: "
CREATION_FOLDER = "Meno (pod)adresara databazy: "
NAMELESS = "Databaza bez mena sa neda vytvorit!"
FOLDER_EXISTS = "Zadany (pod)adresar uz existuje, a preto preskakujem jeho vytvaranie."


def folder_created(folder):
    return f"Zadany (pod)adresar {folder} bol vytvoreny."


def database_created(name):
    return f"Databaza {name} bola vytvorena."


def database_not_created(name):
    return f"Databazu {name} sa nepodarilo vytvorit!"


def old_database_kept(backup):
    return f"Povodna databaza bola odlozena do suboru {backup}."


# ---- Entering a record ---------------------------------------------------------------

RECORD_ENTRY = "Zapis do databazy"
# The labels of the 11 fields, in the order they are asked for.
LABELS = ["Meno: ", "Priezvisko: ", "Ulica: ", "Mesto: ", "Stat: ", "Psc: ", "Telefon domov: ",
          "Zamestnanie: ", "Telefon do zamestnania: ", "Rodne cislo: ", "Poznamky: "]
KEY_WAIT_AFTER_RECORD = "Stlacte nieco..."
RECORD_FAILED = "Zaznam sa nepodarilo cely zapisat do databazy!"
# Below cannot_append() when the wait for the database gave up: what was
# typed for the record is thrown away.
DROPPED = "Zaznam nebol zapisany, napisany text sa zahodil."


def cannot_append(name):
    return f"Do databazy {name} sa neda zapisat!"


# ---- Searching ------------------------------------------------------------------------

SEARCH_TERM = "Napiste lubovolnu jednu informaciu"
QUESTION = "Hladat dalej? (A)no/(N)ie:"
NOT_FOUND = "Polozka nebola najdena v ziadnom zazname (okrem uz prezretych, ak boli)."


def cannot_open(name):
    return f"Databazu {name} sa neda otvorit!"


# ---- Configuration -------------------------------------------------------------------

CONFIGURATION = "Konfiguracia"
CONFIGURATION_NAME = "Napiste meno databazy"
CONFIGURATION_PATH = "Napiste cestu k databaze"
CREATION_OFFER = "Chcete vytvorit databazu"
PATH_INVALID = "Cesta k databaze je neplatna!"
CONFIG_SAVED = "O.K.   Konfiguracny subor bol ulozeny."
CONFIG_FAILED = "Konfiguracny subor sa nepodarilo ulozit!"

# ---- Exit ---------------------------------------------------------------------------

SAVING_CONFIG = "Aktualizujem konfiguracny subor."
FAREWELL = "* Firma NOLBEX dakuje za pouzitie programu KARTOTEKA *"
