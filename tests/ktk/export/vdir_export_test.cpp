// A vdir export in process, where a test can act as another program at a
// moment no program outside can be timed to: a card rewritten by another
// program just as the export puts it in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "ktk/database/database_reading.h"
#include "ktk/export/record_identity.h"
#include "ktk/export/vdir_export.h"
#include "ktk/formats/contact_formats.h"
#include "platform/dos_files/file_system_calls.h"
#include "tests/support/scratch_folder.h"

namespace {

std::string database_of(const std::vector<std::string>& first_names)
{
    std::string text = "--1\r\n";
    int number = 1;
    for (const std::string& name : first_names) {
        text += name + "\r\nNOVAK\r\n";
        for (int field = 2; field < 11; ++field)
            text += "\r\n";
        text += "--" + std::to_string(++number) + "\r\n";
    }
    return text;
}

bool export_book()
{
    DatabaseReader reader;
    if (!open_database_for_reading(reader, "A.ktk"))
        return false;
    RecordIdentities identities;
    bool written = open_record_identities(identities, reader.file) &&
                   export_to_vdir(reader, identities, *find_contact_format("vdir"), "book", "4.0");
    return close_database_reader(reader) && written;
}

std::vector<std::string> cards_in_book()
{
    std::vector<std::string> cards;
    for (const std::string& name : folder_entries("book"))
        if (name.size() > 4 && name.substr(name.size() - 4) == ".vcf")
            cards.push_back(read_bytes("book/" + name));
    return cards;
}

// Another program's bytes, put into the first card renamed into place.
const std::string theirs = "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:x\r\nFN:Theirs\r\nEND:VCARD\r\n";
bool rewritten = false;

int renaming_then_rewriting(int from_folder, const char* from, int to_folder, const char* to)
{
    int result = system_file_calls().renameat(from_folder, from, to_folder, to);
    if (result == 0 && !rewritten) {
        rewritten = true;
        int descriptor = openat(to_folder, to, O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (descriptor >= 0) {
            EXPECT_EQ(write(descriptor, theirs.data(), theirs.size()), static_cast<ssize_t>(theirs.size()));
            close(descriptor);
        }
    }
    return result;
}

class VdirExport : public InScratchFolder {
protected:
    void TearDown() override
    {
        file_system_calls() = system_file_calls();
        InScratchFolder::TearDown();
    }
};

// The card is taken for the export's own only where its bytes were read back
// after its stamp was taken: the next export notices the other program's
// change and writes the card again.
TEST_F(VdirExport, ACardRewrittenAsItIsPutInPlaceIsWrittenAgainByTheNextExport)
{
    write_bytes("A.ktk", database_of({"JAN", "EVA"}));
    ASSERT_TRUE(export_book());
    std::vector<std::string> ours = cards_in_book();
    ASSERT_EQ(ours.size(), 2u);
    std::filesystem::remove_all("book");
    rewritten = false;
    file_system_calls().renameat = renaming_then_rewriting;
    ASSERT_TRUE(export_book());
    file_system_calls() = system_file_calls();
    ASSERT_TRUE(rewritten);
    std::vector<std::string> seen = cards_in_book();
    ASSERT_NE(seen, ours);  // the other program's card is there
    ASSERT_TRUE(export_book());
    EXPECT_EQ(cards_in_book(), ours);
}

}  // namespace
