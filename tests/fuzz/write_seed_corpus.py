#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into tests/fuzz/corpus/.

Each seed is a short file of the kind the address book may meet: a sound
database, CR-only or bare-LF line ends, Ctrl-Z in the middle or near the end,
NUL and 8-bit bytes, lines longer than 255 characters, separators out of
range or out of order, fields that look like separators, no line end at the
end, an empty or a missing file. The header bytes of each seed follow the
input layout described at the top of each target's source.

Run it again after changing a seed; the files it writes are kept in git.
"""
import pathlib
import shutil
import struct

CORPUS = pathlib.Path(__file__).resolve().parent / "corpus"


# ---- Database contents ----------------------------------------------------------

def lines(*texts, end=b"\r\n"):
    return b"".join(t + end for t in texts)


def record(first, surname=b"NOVAK", notes=b""):
    return [first, surname, b"HLAVNA 5", b"NITRA", b"SR", b"94901", b"", b"", b"", b"", notes]


def database(*records, first=1):
    out = [b"--%d" % first]
    for number, fields in enumerate(records, start=first + 1):
        out += fields + [b"--%d" % number]
    return out


SOUND = lines(*database(record(b"JAN"), record(b"EVA", b"KRAL")))
LONG = b"A" * 300

DATABASES = {
    "sound": SOUND,
    "empty": b"",
    "cr_only": lines(*database(record(b"JAN")), end=b"\r"),
    "bare_lf": lines(*database(record(b"JAN")), end=b"\n"),
    "ctrl_z_middle": SOUND[:20] + b"\x1a" + SOUND[20:] + b"X" * 40,
    "ctrl_z_near_end": SOUND + b"\x1a\x1a",
    "nul_bytes": lines(b"--1", b"J\x00N", b"\x00", *[b""] * 9, b"--2"),
    "eight_bit": lines(*database(record(b"J\xe1N", b"\x80\xff"))),
    "long_line": lines(b"--1", LONG, *[b""] * 10, b"--2"),
    "separator_zero": lines(*database(record(b"JAN"), first=0)),
    "separator_lowest": lines(b"---32768", *record(b"JAN"), b"---32767"),
    "separator_too_high": lines(b"--99999", *record(b"JAN"), b"--100000"),
    "separators_out_of_order": lines(b"--1", *record(b"JAN"), b"--5", *record(b"EVA"), b"--3"),
    "field_separator": lines(*database(record(b"JAN", notes=b"--5"), record(b"EVA"))),
    "field_minus": lines(*database(record(b"JAN", b"-"), record(b"EVA"))),
    "no_line_end": SOUND[:-2],
}

# Databases whose end holds a Ctrl-Z with more text after it: where appending
# cuts, and so which separator numbers the next record.
CTRL_Z_ENDINGS = {
    "ctrl_z_then_separator": SOUND + b"\x1a\r\n--5\r\n",
    "ctrl_z_after_field_line": SOUND + b"ABC\x1a\r\n--5\r\n",
    "ctrl_z_several": SOUND + b"\x1a\x1a\r\n--5\r\n\x1a",
    "ctrl_z_within_reach_after_cut": SOUND + b"\x1a" + b"Q" * 120 + b"\r\n--5\r\n\x1a--9",
}


# ---- Writing the seeds -------------------------------------------------------------

def write(target, name, data):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def text_lines_seeds():
    for name, data in DATABASES.items():
        write("text_lines", name, bytes([0, 0]) + data)
    write("text_lines", "test_end_first", bytes([2, 0]) + DATABASES["cr_only"])
    write("text_lines", "missing", bytes([1, 0]))
    # The block size less 128, plus 126, bytes of padding put the CR at the
    # block's last byte and its LF in the next block.
    write("text_lines", "cr_lf_across_blocks", bytes([4, 126]) + b"x\r\nY\r\n")
    write("text_lines", "long_line_across_blocks", bytes([6, 200]) + LONG + b"\r\nZ")
    # Block reads: a whole database, and lines that meet a block's edge.
    write("text_lines", "by_blocks", bytes([16, 0]) + DATABASES["cr_only"])
    write("text_lines", "by_blocks_across_blocks", bytes([20, 126]) + b"x\r\nY\r\n" + LONG + b"\rZ")
    # Finds: a term given, a line of the file (from its end), across a block's edge.
    write("text_lines", "find_term", bytes([8, 0, 5]) + b"NOVAK" + SOUND)
    write("text_lines", "find_line_of_the_file", bytes([8, 0, 128 + 3]) + DATABASES["field_separator"])
    write("text_lines", "find_across_blocks", bytes([12, 125, 5]) + b"NOVAK" + b"x\r\nNOVAK\r\nNOVAKX\r")
    write("text_lines", "find_missing", bytes([9, 0, 1]) + b"A")


def append_cut_seeds():
    for name in ("sound", "empty", "ctrl_z_middle", "ctrl_z_near_end", "no_line_end"):
        write("append_cut", name, bytes([4]) + DATABASES[name])
    write("append_cut", "missing", bytes([1]))
    write("append_cut", "read_only", bytes([2]) + SOUND + b"\x1a")
    write("append_cut", "mark_128_from_end", bytes([0]) + b"A" * 10 + b"\x1a" + b"B" * 127)
    write("append_cut", "mark_129_from_end", bytes([0]) + b"A" * 10 + b"\x1a" + b"B" * 128)
    write("append_cut", "two_marks_twice", bytes([8]) + b"A" * 60 + b"\x1a" + b"B" * 99 + b"\x1a" + b"C" * 20)


def start_up_seed(name, flags, config, data=SOUND):
    write("start_up", name, bytes([flags]) + struct.pack("<H", len(config)) + config + data)


def start_up_seeds():
    start_up_seed("in_order", 2, lines(b"A.ktk", b"KART", b"3"))
    start_up_seed("in_start_folder", 2, lines(b"A.ktk"))
    start_up_seed("no_config", 1, b"")
    start_up_seed("empty_config", 2, b"")
    start_up_seed("no_database", 0, lines(b"A.ktk", b"KART", b"3"))
    start_up_seed("read_only_database", 6, lines(b"A.ktk", b"KART", b"3"))
    start_up_seed("bad_folder", 2, lines(b"A.ktk", b"NIKDE", b"1"))
    start_up_seed("other_drive", 2, lines(b"A.ktk", b"D:\\KART", b"1"))
    start_up_seed("drive_and_folder", 2, lines(b"A.ktk", b"C:KART", b"1"))
    start_up_seed("folder_is_database", 2, lines(b"KART", b"", b"1"))
    start_up_seed("counter_forms", 2, lines(b"A.ktk", b"KART", b"  +$7FFF", b"extra"))
    start_up_seed("counter_too_high", 2, lines(b"A.ktk", b"KART", b"99999"))
    start_up_seed("counter_not_a_number", 2, lines(b"A.ktk", b"KART", b"7 "))
    start_up_seed("long_name", 2, lines(LONG, b"", b"1"))
    start_up_seed("bare_lf_config", 2, lines(b"A.ktk", b"KART", b"3", end=b"\n"))
    start_up_seed("ctrl_z_config", 2, b"A.ktk\r\n\x1aKART\r\n3\r\n")
    start_up_seed("nul_in_name", 2, lines(b"A\x00B.ktk", b"KART", b"3"))
    start_up_seed("config_is_database", 0, lines(b"konfig.dtb", b"", b"5") + b"\x1a")
    start_up_seed("database_ctrl_z", 2, lines(b"A.ktk", b"KART", b"3"), DATABASES["ctrl_z_near_end"])


def search_seed(name, flags, term, data):
    write("search", name, bytes([flags, len(term)]) + term + data)


def search_seeds():
    search_seed("found", 0, b"kral", SOUND)
    search_seed("first_separator", 1, b"--1", SOUND)
    search_seed("empty_term", 1, b"", SOUND)
    search_seed("not_found", 0, b"nikto", SOUND)
    search_seed("last_record_then_on", 2, b"eva", SOUND)
    search_seed("last_line", 0, b"--3", SOUND)
    search_seed("missing", 8, b"jan", b"")
    search_seed("empty_database", 0, b"", b"")
    search_seed("bare_lf", 0, b"jan", DATABASES["bare_lf"])
    search_seed("cr_only", 1, b"jan", DATABASES["cr_only"])
    search_seed("after_ctrl_z", 0, b"kral", DATABASES["ctrl_z_middle"])
    search_seed("notes_look_like_separator", 1, b"jan", lines(*database(record(b"JAN", notes=b"-x12"))))
    search_seed("field_separator", 3, b"jan", DATABASES["field_separator"])
    search_seed("field_minus", 3, b"jan", DATABASES["field_minus"])
    search_seed("out_of_order", 3, b"eva", DATABASES["separators_out_of_order"])
    search_seed("too_high", 1, b"jan", DATABASES["separator_too_high"])
    search_seed("lowest", 1, b"jan", DATABASES["separator_lowest"])
    search_seed("long_line", 0, b"", DATABASES["long_line"])
    search_seed("eight_bit", 0, b"J\xe1n", DATABASES["eight_bit"])


def record_entry_seed(name, flags, counter, data):
    write("record_entry", name, bytes([flags]) + struct.pack("<h", counter) + data)


def record_entry_seeds():
    record_entry_seed("sound", 0, 3, SOUND)
    record_entry_seed("empty", 4, 1, b"")
    record_entry_seed("missing", 1, 1, b"")
    record_entry_seed("read_only", 2, 3, SOUND)
    record_entry_seed("no_line_end", 8, 3, DATABASES["no_line_end"])
    record_entry_seed("highest_separator", 0, 5, lines(b"--32767"))
    record_entry_seed("counter_wraps", 12, 32767, lines(b"JAN"))
    record_entry_seed("separator_zero", 0, 9, lines(b"--0"))
    record_entry_seed("separator_leading_zero", 0, 9, lines(b"--05"))
    record_entry_seed("separator_trailing_blank", 0, 9, lines(b"--5 "))
    record_entry_seed("separator_too_high", 16, 9, lines(b"--99999"))
    record_entry_seed("separator_lowest", 0, 9, lines(b"---32768"))
    record_entry_seed("ctrl_z_near_end", 20, 3, DATABASES["ctrl_z_near_end"])
    record_entry_seed("ctrl_z_far", 0, 3, DATABASES["ctrl_z_middle"] + b"Y" * 120)
    record_entry_seed("bare_lf_end", 24, 3, b"--1\r\n--5\n")
    record_entry_seed("cr_only_end", 28, 3, b"--1\r--5\r")
    record_entry_seed("long_last_line", 0, 3, b"--1\r\n" + LONG)
    record_entry_seed("notes_like_separator_last", 0, 3, lines(b"--1", *record(b"JAN")[:10], b"--5"))
    for name, data in CTRL_Z_ENDINGS.items():
        record_entry_seed(name, 0, 9, data)


# ---- ktk's imports ------------------------------------------------------------------

VCARD_40 = (b"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:J\xc3\xa1n Nov\xc3\xa1k\r\nN:Nov\xc3\xa1k;J\xc3\xa1n;;;\r\n"
            b"ADR;TYPE=home:;;Dlh\xc3\xa1 2;Nitra;;94901;SR\r\nTEL;TYPE=home:037 1\r\nTEL;TYPE=work:037 2\r\n"
            b"TITLE:U\xc4\x8ditel\r\nNOTE:a\\, b\\; c\\\\ d\\n e\r\nX-BIRTH-NUMBER:800101/0006\r\n"
            b"BDAY:19800101\r\nEND:VCARD\r\n")


def vcard_seeds():
    write("vcard_import", "version_40", VCARD_40)
    write("vcard_import", "folded", b"BEGIN:VCARD\r\nVERSION:4.0\r\nFN:Ja\r\n n No\r\n\tvak\r\nEND:VCARD\r\n")
    write("vcard_import", "version_30", b"BEGIN:VCARD\nVERSION:3.0\nN:Kral;Eva;;;\nitem1.TEL;TYPE=HOME;TYPE=VOICE:1\n"
                                        b"TEL;TYPE=\"work,voice\":2\nORG:Firma;Predaj\nEND:VCARD\n")
    write("vcard_import", "version_21_qp", b"BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:"
                                           b"=C5=A0tef=\r\n=C3=A1nik;J=C3=A1n\r\nTEL;HOME;VOICE:02\r\nEND:VCARD\r\n")
    write("vcard_import", "version_21_latin2", b"BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=ISO-8859-2:\xa9tef\xe1nik;J\r\n"
                                               b"PHOTO;ENCODING=BASE64:/9j/\r\nAAAA\r\n\r\nEND:VCARD\r\n")
    write("vcard_import", "two_cards", VCARD_40 + b"\r\n" + VCARD_40)
    write("vcard_import", "no_end", VCARD_40[:-11])
    write("vcard_import", "nested", b"BEGIN:VCARD\nAGENT:\nBEGIN:VCARD\nEND:VCARD\nEND:VCARD\n")
    write("vcard_import", "long_value", b"BEGIN:VCARD\nVERSION:4.0\nNOTE:" + b"x" * 130 + b"\nEND:VCARD\n")
    write("vcard_import", "not_in_852", b"BEGIN:VCARD\nVERSION:4.0\nFN:\xe2\x82\xac\nEND:VCARD\n")
    write("vcard_import", "empty", b"")
    # Stands for a file of 4 MiB of small properties with no END: the reader
    # must stop at what one contact may hold, not gather the file.
    write("vcard_import", "large_no_end", b"REPEAT" + bytes([4]) + b"BEGIN:VCARD\r\n" + b"X-A:1\r\n" * 8)
    write("vcard_import", "values_that_break_framing",
          b"BEGIN:VCARD\r\nVERSION:4.0\r\nN:-;--4;;;\r\nNOTE:a\x1bb\r\nEND:VCARD\r\n")


def csv_seeds():
    header = b"Meno,Priezvisko,Ulica,Mesto,Stat,Psc,Telefon domov,Zamestnanie,Telefon do zamestnania,Rodne cislo,Poznamky"
    write("csv_import", "sound", header + b"\r\nJ\xc3\xa1n,Nov\xc3\xa1k,,,,,,,,,\r\n")
    write("csv_import", "quoted", b"meno,POZNAMKY\n\"a,\"\"b\"\"\",\"over\r\nlines\"\n\n")
    write("csv_import", "missing_quote", b"Meno\n\"open\n")
    write("csv_import", "unknown_column", b"Meno,Email\n")
    write("csv_import", "short_row", b"Meno,Mesto\nJan\n")
    write("csv_import", "bom", b"\xef\xbb\xbfMeno\r\nJan\r\n")
    write("csv_import", "header_only", header + b"\r\n")
    write("csv_import", "values_that_break_framing", b"Meno,Priezvisko\r\n-,--4\r\nA\x1bB,x\r\n")
    # As spreadsheets and other programs write it: semicolons, Excel's "sep="
    # line, UTF-16 with its mark, Google's numbered columns.
    write("csv_import", "semicolons", b"Meno;Priezvisko;E-mail\r\n\"J;a\";Kr\xc3\xa1l;a@b\r\n")
    write("csv_import", "excel_sep_line", b"sep=\t\r\nMeno\tMesto\r\nJan\tNitra\r\n")
    write("csv_import", "utf16_mark", "Meno,Mesto\r\nJ\u00e1n,Nitra\r\n".encode("utf-16"))
    write("csv_import", "google_columns",
          b"First Name,Last Name,Phone 1 - Label,Phone 1 - Value,Address 1 - Label,Address 1 - City,"
          b"Address 2 - Label,Address 2 - City\r\nJan,Kral,Mobile,0905 ::: 0907,Work,Nitra,Home,Trnava\r\n")


def database_check_seeds():
    for name, data in DATABASES.items():
        write("database_check", name, data)
    write("database_check", "short_record", lines(b"--1", b"JAN", b"--2"))
    write("database_check", "repeated", lines(*database(record(b"JAN"), record(b"EVA")))[:-5] + b"--2\r\n")
    write("database_check", "missing_last_separator", lines(*database(record(b"JAN")))[:-5])
    write("database_check", "ctrl_z_far", SOUND + b"\x1a" + b"X" * 200)
    for name, data in CTRL_Z_ENDINGS.items():
        write("database_check", name, data)


def record_scan_seed(name, flags, padding, words, data):
    write("record_scan", name, bytes([flags, padding, len(words)]) + words + data)


def record_scan_seeds():
    for name, data in DATABASES.items():
        record_scan_seed(name, 0, 0, b"nov j", data)
    many = lines(*database(*[record(b"JAN%d" % n, b"KRAL" if n % 5 else b"NOV\xa0K") for n in range(40)]))
    record_scan_seed("many", 0, 0, b"v\xa0k", many)
    record_scan_seed("many_finding_nothing", 2, 0, b"", many)
    record_scan_seed("many_across_blocks", 1, 100, b"jan3", many)
    record_scan_seed("cr_lf_across_blocks", 1, 252, b"eva", SOUND)
    record_scan_seed("long_separator_numbers", 0, 0, b"x",
                     lines(b"--1", *record(b"A"), b"---32768", *record(b"B"), b"--40000", *record(b"C"), b"--$7FFF"))


# ---- ktk sync's server answers --------------------------------------------------------

def multistatus(*responses, root=b"d:multistatus", spaces=b'xmlns:d="DAV:" xmlns:card="urn:ietf:params:xml:ns:carddav"',
                tail=b""):
    return (b'<?xml version="1.0" encoding="utf-8"?>\n<' + root + b" " + spaces + b">" + b"".join(responses) + tail +
            b"</" + root + b">")


def response(href, props=b"", status=b"HTTP/1.1 200 OK", prefix=b"d", own_status=None):
    p = prefix
    body = b"<%s:href>%s</%s:href>" % (p, href, p)
    if own_status is not None:
        body += b"<%s:status>%s</%s:status>" % (p, own_status, p)
    else:
        body += b"<%s:propstat><%s:prop>%s</%s:prop><%s:status>%s</%s:status></%s:propstat>" % (
            p, p, props, p, p, status, p, p)
    return b"<%s:response>%s</%s:response>" % (p, body, p)


CARD = (b"BEGIN:VCARD&#13;\nVERSION:3.0&#13;\nUID:a-1&#13;\nFN:J\xc3\xa1n Nov\xc3\xa1k&#13;\n"
        b"N:Nov\xc3\xa1k;J\xc3\xa1n;;;&#13;\nEND:VCARD&#13;\n")


def multistatus_seeds():
    seeds = {
        "principal": multistatus(response(b"/anna/", b"<d:current-user-principal><d:href>/anna/</d:href>"
                                                     b"</d:current-user-principal>")),
        "books": multistatus(response(b"/anna/", b"<d:resourcetype><d:collection/></d:resourcetype>"),
                             response(b"/anna/kontakty/", b"<d:resourcetype><d:collection/><card:addressbook/>"
                                                          b"</d:resourcetype><d:displayname>Kontakty</d:displayname>")),
        "listing": multistatus(response(b"/anna/k/a.vcf", b'<d:getetag>"1"</d:getetag>'),
                               response(b"/anna/k/b%20c.vcf", b'<d:getetag>"2"</d:getetag>'),
                               response(b"/anna/k/missing.vcf", b"<d:getetag/>", b"HTTP/1.1 404 Not Found")),
        "sync_collection": multistatus(response(b"/k/a.vcf", b'<d:getetag>"3"</d:getetag>'),
                                       response(b"/k/gone.vcf", own_status=b"HTTP/1.1 404 Not Found"),
                                       tail=b"<d:sync-token>http://radicale.org/ns/sync/abc</d:sync-token>"),
        "multiget_other_prefixes": multistatus(
            response(b"/user/contacts/addressbook/a.vcf",
                     b'<ns0:getetag>"9"</ns0:getetag><ns1:address-data>' + CARD + b"</ns1:address-data>",
                     prefix=b"ns0"),
            root=b"ns0:multistatus", spaces=b'xmlns:ns0="DAV:" xmlns:ns1="urn:ietf:params:xml:ns:carddav"'),
        "default_namespace": b'<multistatus xmlns="DAV:"><response><href>/a</href><propstat><prop>'
                             b'<getetag>"x"</getetag></prop><status>HTTP/1.1 200 OK</status></propstat>'
                             b"</response></multistatus>",
        "cdata_card": multistatus(response(b"/a.vcf", b"<card:address-data><![CDATA[BEGIN:VCARD\nEND:VCARD\n]]>"
                                                      b"</card:address-data>")),
        "hrefs_in_every_form": multistatus(
            response(b"/anna/k%C3%A1rty/a%20b.vcf", b'<d:getetag>"1"</d:getetag>'),
            response(b"https://dav.example.sk:8443/anna/k%c3%a1rty/./c.vcf", b'<d:getetag>"2"</d:getetag>'),
            response(b"/anna/k%C3%A1rty/../evil/d.vcf", b'<d:getetag>"3"</d:getetag>'),
            response(b"/anna/k%C3%A1rty/%2e%2e/e.vcf", b'<d:getetag>"4"</d:getetag>'),
            response(b"http://eve:x@dav.example.sk:8443/anna/k%C3%A1rty/f.vcf", b'<d:getetag>"5"</d:getetag>'),
            response(b"g%2Fh.vcf", b'<d:getetag>"6"</d:getetag>'),
            response(b"/anna/k%C3%A1rty", b"<d:resourcetype><d:collection/></d:resourcetype>")),
        "several_hrefs": multistatus(b"<d:response><d:href>/a</d:href><d:href>/b</d:href>"
                                     b"<d:status>HTTP/1.1 404 Not Found</d:status></d:response>"),
        "document_type": b'<?xml version="1.0"?><!DOCTYPE d [<!ENTITY e "xxxxxxxx">]><d:multistatus xmlns:d="DAV:">'
                         b"<d:response><d:href>&e;</d:href></d:response></d:multistatus>",
        "not_multistatus": b'<d:error xmlns:d="DAV:"><d:valid-sync-token/></d:error>',
        "cut": multistatus(response(b"/a", b'<d:getetag>"1"</d:getetag>'))[:-30],
        "html": b"<html><body>Not found</body></html>",
        "empty": b"",
    }
    for name, answer in seeds.items():
        write("multistatus", name, bytes([6]) + answer)


def sync_state_seeds():
    # The first form, as earlier versions wrote it: every string whole.
    head = lines(b"ktk-sync 1", b"url\thttps://host/dav/", b"book\thttps://host/dav/anna/k/", b"user\tanna",
                 b"ca-file\t/etc/ktk/ca.pem", b"token\thttp://radicale.org/ns/sync/1")
    card = (b"card\tagreed\t1\turn:uuid:5d1b\t/anna/k/5d1b.vcf\t\"ab\"\t0123456789abcdef\tfedcba9876543210\t"
            b"J\xc3\xa1n\tNOV\xc3\x81K\tHlavn\xc3\xa1 5\tNITRA\tSR\t94901\t0905\t\t\t\tA\\tB\\\\C")
    empty_values = b"\t" * 10
    write("sync_state", "sound", head + lines(card, b"card\tdeleted-there\t2\tc1\t/c1.vcf\t\t0000000000000000\t"
                                                    b"0000000000000000\t" + empty_values))
    write("sync_state", "uploading", lines(b"ktk-sync 1", b"card\tuploading\t0\tu\t/u.vcf\t\t0000000000000000\t"
                                            b"0000000000000000\t" + b"\\x01\\r\\n" + empty_values))
    write("sync_state", "escapes", head + lines(card.replace(b"NITRA", b"\\x7f\\xc3\\x41")))
    write("sync_state", "card_only", head + lines(b"card\tcard-only\t0\tm-1\t/anna/k/m-1.vcf\t\"e\"\t"
                                                  b"0000000000000000\t0123456789abcdef\t" + empty_values))
    write("sync_state", "short_card", head + lines(b"card\tagreed\t1"))
    write("sync_state", "unknown_setting", lines(b"ktk-sync 1", b"colour\tred"))
    write("sync_state", "not_a_state", lines(b"--1", b"JAN"))
    write("sync_state", "empty", b"")
    write("sync_state", "first_form_merged", head + lines(b"merged\t/m.vcf\t/c1.vcf", b"merged\t/m.vcf", card))
    # The second form: the record holds the agreed values (7 fields), the
    # values themselves (18), their hash alone (8); names in the folder,
    # a UUID's name, a path elsewhere, UIDs made of the name.
    second = lines(b"ktk-sync 2", b"book\thttps://host/dav/anna/k/", b"token\tt\\t1", b"hrefs\t/anna/k/",
                   b"merged\t/anna/k/x\\t.vcf\t/anna/k/c1.vcf")
    values = b"\tJ\xc3\xa1n\tNOV\xc3\x81K" + b"\t" * 9
    write("sync_state", "second_form", second + lines(
        b"1\tc1.vcf\t*\tASNFZ4mrze8\t_ty6mHZUMhA\t\tAQIDBAUGBwgJCgs",
        b"2\t~C15vOhwtTl-KmwwdLj9KWw\turn:uuid:*\t\tASNFZ4mrze8\t_ty6mHZUMhA\tAQIDBAUGBwgJCgs\tASNFZ4mrze8",
        b"0 deleted-here\t/elsewhere/x\tx\\x2A\tASNFZ4mrze8\tASNFZ4mrze8\t\tPbMAAAAAAAAAAAA" + values,
        b"0 uploading\t\\x7Etilde.vcf\t\t\tASNFZ4mrze8\tAAAAAAAAAAA\tAAAAAAAAAAAAAAA\tAAAAAAAAAAA"))
    write("sync_state", "second_form_settings", lines(b"ktk-sync 2", b"url\thttps://host/", b"user\tanna",
                                                      b"ca-file\t/ca.pem"))
    write("sync_state", "second_form_no_folder", lines(b"ktk-sync 2", b"1\tc1.vcf\t*\t\tASNFZ4mrze8\t\t"
                                                                      b"AQIDBAUGBwgJCgs"))
    # What the last run that wrote the state left waiting, as it told it.
    write("sync_state", "second_form_waiting", lines(
        b"ktk-sync 2", b"book\thttps://host/dav/anna/k/", b"last-run\t2027-01-04T02:51:01Z\t1 conflict, 1 skipped",
        b"waiting\tconflict\t/anna/k/c1.vcf\tconflict: record 1, J\xc3\xa1N: Mesto here \"A\\tB\", there \"\"",
        b"waiting\tskipped\t\tskipped: 2 hrefs\\r\\n outside", b"waiting\tdeleted-there\t/d.vcf\tdeleted there: X",
        b"waiting\tdeleted-here\t/h.vcf\tdeleted here: Y", b"waiting\tleft-there\t/g.vcf\tleft on the server: Z",
        b"waiting-more\t3", b"1\tc1.vcf\t*\t\tASNFZ4mrze8\t\tAQIDBAUGBwgJCgs"))
    write("sync_state", "waiting_damaged", lines(b"ktk-sync 2", b"waiting\tlost\t/x.vcf\tx", b"last-run\t\t"))
    # The settings beside the state.
    write("sync_state", "settings", lines(b"ktk-sync-settings 1", b"url\thttps://anna@host/dav/", b"user\tanna",
                                          b"book\thttps://host/dav/anna/k/", b"ca-file\t/etc/ktk/ca\\tpem"))
    write("sync_state", "settings_unknown", lines(b"ktk-sync-settings 1", b"password\tx"))
    write("sync_state", "settings_damaged", lines(b"ktk-sync-settings 1", b"url\ta\tb", b"book\t\\q"))


def vdir_record_seeds():
    name = b"5d1b4f2e-0000-5000-8000-000000000000.vcf"
    card = b"0123456789abcdef 412 1310721 1767225600000000000 1767225600123456789 " + name
    write("vdir_record", "sound", lines(b"ktk-export 1", card, card.replace(b"5d1b", b"77aa")))
    write("vdir_record", "damaged_line", lines(b"ktk-export 1", b"x", card[:40], card))
    write("vdir_record", "negative_time", lines(b"ktk-export 1", card.replace(b" 1767225600000000000", b" -1")))
    write("vdir_record", "bare_lf", lines(b"ktk-export 1", card, end=b"\n"))
    write("vdir_record", "other_file", lines(b"--1", b"JAN"))
    write("vdir_record", "empty", b"")


def main():
    if CORPUS.exists():
        shutil.rmtree(CORPUS)
    text_lines_seeds()
    append_cut_seeds()
    start_up_seeds()
    search_seeds()
    record_entry_seeds()
    vcard_seeds()
    csv_seeds()
    database_check_seeds()
    record_scan_seeds()
    multistatus_seeds()
    sync_state_seeds()
    vdir_record_seeds()


if __name__ == "__main__":
    main()
