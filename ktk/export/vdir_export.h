// An export into a folder of vCards, one UID.vcf per record (a "vdir", the
// layout that khard and vdirsyncer read). A card whose file already holds
// the same bytes is left as it is, so that a program that watches the
// folder sees only what changed; the cards that an earlier export wrote for
// records the database no longer holds are removed. Files that ktk did not
// write are never touched.
#pragma once

#include <string>

#include "ktk/database/database_reading.h"
#include "ktk/export/record_identity.h"
#include "ktk/formats/contact_formats.h"

// Writes every record of `reader` into the folder `output` (made when it
// is missing), the vCards in `vcard_version`; false after reporting.
bool export_to_vdir(DatabaseReader& reader, RecordIdentities& identities, const ContactFormat& format,
                    const std::string& output, const std::string& vcard_version);
