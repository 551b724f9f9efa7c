// The state file of ktk sync: written private to its owner and read back
// the same, short where the record or the server holds what an entry needs,
// a file of the first form read and written in the second, the packed
// values, and a damaged file refused with the number of its line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "ktk/sync_state/sync_state.h"
#include "ktk/text/text_codes.h"
#include "tests/ktk/crlf_lines.h"
#include "tests/ktk/stored_records.h"
#include "tests/support/scratch_folder.h"

namespace {

class SyncStateFile : public InScratchFolder { };

// What the state keeps of an entry, in a form to compare: its values only
// where the file keeps them.
std::string kept_of(const SyncEntry& entry)
{
    std::string out = std::to_string(static_cast<int>(entry.state)) + "|" + std::to_string(entry.position) + "|" +
                      entry.uid + "|" + entry.href + "|" + std::to_string(etag_hash_of(entry)) + "|" +
                      std::to_string(entry.record_hash) + "|" + std::to_string(entry.card_hash) + "|" +
                      std::to_string(base_hash_of(entry)) + "|";
    for (unsigned char digit : base_print_of(entry))
        out += std::to_string(digit) + ",";
    if (state_keeps_values(entry))
        for (const std::string& value : unpacked_values(entry.base))
            out += "|" + value;
    return out;
}

SyncEntry entry_of(EntryState state, std::uint64_t position, const StoredRecord& agreed, const std::string& href,
                   const std::string& uid)
{
    SyncEntry entry;
    entry.state = state;
    entry.position = position;
    entry.uid = uid;
    entry.href = href;
    entry.etag = "\"" + uid + "\"";
    entry.base = packed_values(agreed);
    entry.record_hash = hash_of_values(agreed);
    entry.card_hash = entry.record_hash;
    return entry;
}

SyncState sample_state()
{
    SyncState state;
    state.book = "https://dav.example/anna/kontakty/";
    state.token = "http://radicale.org/ns/sync/1\tx";
    StoredRecord jan = stored({{field_first_name, "JáN"}, {field_notes, "A\tB\\C"}, {field_street, "ŽILINSKá 5"}});
    jan[field_employment] = std::string("X\nY\x01Z\x7F", 7);  // bytes a record line may hold
    const std::string book = "/anna/kontakty/";
    // As agreed, the record unchanged: the record holds the values.
    state.entries.push_back(entry_of(EntryState::agreed, 12, jan, book + "a b.vcf", "a b"));
    // The card changed there and the record here: the values are kept.
    SyncEntry both =
        entry_of(EntryState::agreed, 3, person("EVA", "KRALOVA"), book + "0b5e6f3a-1c2d-4e5f-8a9b-0c1d2e3f4a5b.vcf",
                 "urn:uuid:0b5e6f3a-1c2d-4e5f-8a9b-0c1d2e3f4a5b");
    both.record_hash ^= 1;
    both.card_hash = 0xFEDCBA9876543210ull;
    state.entries.push_back(both);
    // Values no longer known but by their hash and print; an href outside the book.
    SyncEntry lost = entry_of(EntryState::deleted_there, 4, person("IVO", "BIELY"), "/elsewhere/~x.vcf", "u*");
    lost.record_hash ^= 2;
    lost.base_hash = hash_of_values(unpacked_values(lost.base));
    lost.base_print = base_print_of(lost);
    lost.base.clear();
    lost.etag.clear();
    lost.etag_hash = 0;
    state.entries.push_back(lost);
    SyncEntry uploading = entry_of(EntryState::uploading, 0, jan, book + "~u.vcf", "");
    uploading.etag.clear();
    uploading.card_hash = 0;
    state.entries.push_back(uploading);
    // A record deleted here: the values stay, the record being gone.
    state.entries.push_back(entry_of(EntryState::deleted_here, 0, person("OLA", "MALA"), book + "ola.vcf", "ola"));
    // A card with nothing for a record: its values are those it shows.
    state.entries.push_back(entry_of(EntryState::card_only, 0, StoredRecord{}, book + "group.vcf", "group"));
    return state;
}

TEST_F(SyncStateFile, WrittenPrivateAndReadBackTheSame)
{
    SyncState state = sample_state();
    ASSERT_EQ(write_sync_state("A.ktk.sync", FileFolder{}, state), 0);
    struct stat status { };
    ASSERT_EQ(stat("A.ktk.sync", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    SyncState back;
    bool exists = false;
    ASSERT_TRUE(read_sync_state("A.ktk.sync", FileFolder{}, "A.ktk.sync", back, exists));
    EXPECT_TRUE(exists);
    EXPECT_EQ(back.book, state.book);
    EXPECT_EQ(back.token, state.token);
    ASSERT_EQ(back.entries.size(), state.entries.size());
    for (std::size_t e = 0; e < state.entries.size(); ++e)
        EXPECT_EQ(kept_of(back.entries[e]), kept_of(state.entries[e])) << e;
    EXPECT_EQ(sync_state_text(back), sync_state_text(state));
    // Every entry is one line, whatever its values hold; where the record or
    // the server holds the values, the line holds none of them.
    std::vector<std::string> lines = lines_of(read_bytes("A.ktk.sync"));
    ASSERT_EQ(lines.size(), 4 + state.entries.size());
    EXPECT_LT(lines[4].size(), 60u) << lines[4];
    EXPECT_EQ(std::count(lines[5].begin(), lines[5].end(), '\t'), 17) << lines[5];
    EXPECT_EQ(std::count(lines[6].begin(), lines[6].end(), '\t'), 7) << lines[6];
    EXPECT_EQ(std::count(lines.back().begin(), lines.back().end(), '\t'), 17) << lines.back();

    // An existing file replaced keeps being private, also one made readable before.
    chmod("A.ktk.sync", 0644);
    ASSERT_EQ(write_sync_state("A.ktk.sync", FileFolder{}, state), 0);
    ASSERT_EQ(stat("A.ktk.sync", &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(folder_entries("."), std::vector<std::string>{"A.ktk.sync"});
}

TEST_F(SyncStateFile, AMissingFileIsAnEmptyState)
{
    SyncState state;
    bool exists = true;
    EXPECT_TRUE(read_sync_state("A.ktk.sync", FileFolder{}, "A.ktk.sync", state, exists));
    EXPECT_FALSE(exists);
    EXPECT_TRUE(state.entries.empty());
}

// A state as the first version wrote it, every string whole, the settings
// among the pairing.
constexpr char first_form[] =
    "ktk-sync 1\r\n"
    "url\thttps://dav.example/\r\n"
    "book\thttps://dav.example/anna/k/\r\n"
    "user\tanna\r\n"
    "ca-file\t/etc/ktk/ca.pem\r\n"
    "token\tt1\r\n"
    "merged\t/anna/k/old.vcf\t/anna/k/5d1b.vcf\r\n"
    "card\tagreed\t1\turn:uuid:5d1b\t/anna/k/5d1b.vcf\t\"ab\"\t1d2a8e8a0f1d2e07\t1d2a8e8a0f1d2e07\t"
    "J\xc3\xa1n\tNOV\xc3\x81K\t\tNITRA\t\t\t0905\t\t\t\tA\\tB\r\n"
    "card\tdeleted-here\t0\tc1\t/anna/k/c1.vcf\t\"cd\"\t0000000000000001\t0000000000000002\t"
    "EVA\t\t\t\t\t\t\t\t\t\t\r\n";

TEST_F(SyncStateFile, AFileOfTheFirstFormIsReadAndWrittenInTheSecond)
{
    write_bytes("A.ktk.sync", first_form);
    SyncState state;
    bool exists = false;
    ASSERT_TRUE(read_sync_state("A.ktk.sync", FileFolder{}, "A.ktk.sync", state, exists));
    EXPECT_EQ(state.url, "https://dav.example/");
    EXPECT_EQ(state.user, "anna");
    EXPECT_EQ(state.ca_file, "/etc/ktk/ca.pem");
    ASSERT_EQ(state.entries.size(), 2u);
    const SyncEntry& jan = state.entries[0];
    EXPECT_EQ(jan.uid, "urn:uuid:5d1b");
    EXPECT_EQ(jan.href, "/anna/k/5d1b.vcf");
    EXPECT_EQ(jan.etag, "\"ab\"");
    EXPECT_EQ(unpacked_values(jan.base)[field_first_name], cp852("Ján"));
    EXPECT_EQ(unpacked_values(jan.base)[field_notes], "A\tB");
    EXPECT_EQ(state.entries[1].state, EntryState::deleted_here);
    EXPECT_EQ(state.entries[1].record_hash, 1u);

    // Written anew: the second form, the same entries in all the state keeps.
    ASSERT_EQ(write_sync_state("A.ktk.sync", FileFolder{}, state), 0);
    std::string written = read_bytes("A.ktk.sync");
    EXPECT_EQ(written.substr(0, 12), "ktk-sync 2\r\n");
    SyncState back;
    ASSERT_TRUE(read_sync_state("A.ktk.sync", FileFolder{}, "A.ktk.sync", back, exists));
    ASSERT_EQ(back.entries.size(), 2u);
    for (std::size_t e = 0; e < 2; ++e)
        EXPECT_EQ(kept_of(back.entries[e]), kept_of(state.entries[e])) << e;
    EXPECT_EQ(back.url, state.url);
    ASSERT_EQ(back.merged.size(), 1u);
    EXPECT_EQ(back.merged[0].href, "/anna/k/old.vcf");
    EXPECT_EQ(back.merged[0].into, "/anna/k/5d1b.vcf");
}

// Names and UIDs as servers and phones give them: each written as short as
// the href lets it, and read back as it was.
TEST(SyncStateText, UidsAndHrefsComeBackAsTheyWere)
{
    const struct {
        const char* uid;
        const char* href;
        const char* fields;  // the line's href and UID fields
    } cases[] = {
        {"c00050", "/anna/k/c00050.vcf", "c00050.vcf\t*"},
        {"urn:uuid:0b5e6f3a-1c2d-4e5f-8a9b-0c1d2e3f4a5b", "/anna/k/0b5e6f3a-1c2d-4e5f-8a9b-0c1d2e3f4a5b.vcf",
         "~C15vOhwtTl-KmwwdLj9KWw\turn:uuid:*"},
        {"0B5E6F3A-1C2D-4E5F-8A9B-0C1D2E3F4A5B", "/anna/k/0B5E6F3A-1C2D-4E5F-8A9B-0C1D2E3F4A5B.vcf",
         "0B5E6F3A-1C2D-4E5F-8A9B-0C1D2E3F4A5B.vcf\t*"},
        {"star*", "/anna/k/x.vcf", "x.vcf\tstar\\x2A"},
        {"", "/anna/k/~tilde.vcf", "\\x7Etilde.vcf\t"},
        {"other", "/elsewhere/k/other", "/elsewhere/k/other\t*"},
        {"a\tb", "/anna/k/a%09b.vcf", "a%09b.vcf\ta\\tb"},
        {"x", "/anna/k//x", "/anna/k//x\t*"},
    };
    SyncState state;
    state.book = "https://dav.example/anna/k/";
    for (const auto& c : cases) {
        SyncEntry entry;
        entry.uid = c.uid;
        entry.href = c.href;
        entry.base = packed_values(person("JAN", "NOVAK"));
        entry.record_hash = hash_of_values(person("JAN", "NOVAK"));
        entry.card_hash = entry.record_hash;
        state.entries.push_back(entry);
    }
    // The folder of the first href is the one the others' names are in.
    std::string text = sync_state_text(state);
    std::vector<std::string> lines = lines_of(text);
    SyncState back;
    std::string why;
    std::uint64_t bad_line = 0;
    ASSERT_TRUE(sync_state_from_lines(lines, back, why, bad_line)) << why << " at " << bad_line;
    ASSERT_EQ(back.entries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(back.entries[i].uid, cases[i].uid) << i;
        EXPECT_EQ(back.entries[i].href, cases[i].href) << i;
        std::string line = lines[lines.size() - std::size(cases) + i];
        std::size_t first_tab = line.find('\t');
        std::size_t third_tab = line.find('\t', line.find('\t', first_tab + 1) + 1);
        EXPECT_EQ(line.substr(first_tab + 1, third_tab - first_tab - 1), cases[i].fields) << i;
    }
}

TEST(SyncStateValues, PackedValuesComeBackAsTheyWere)
{
    // Empty values beside full ones, bytes of every kind, and lengths that
    // need both bytes of the length.
    StoredRecord values{};
    values[field_first_name] = std::string("A\0B", 3);
    values[field_street] = std::string(300, 'x');
    values[field_notes] = std::string(256, '\xFF');
    values[field_employment] = std::string(1, '\x01');
    const StoredRecord cases[] = {StoredRecord{}, values, stored({{field_surname, "NOVáK"}})};
    for (const StoredRecord& record : cases) {
        std::string packed = packed_values(record);
        EXPECT_EQ(unpacked_values(packed), record);
        std::size_t at = 0;
        for (int field = 0; field < field_count; ++field)
            EXPECT_EQ(next_packed_value(packed, at), record[field]) << field;
        EXPECT_EQ(at, packed.size());
    }
}

TEST(SyncStateText, DamagedLinesAreRefusedWithTheirNumber)
{
    std::vector<std::string> lines = lines_of(sync_state_text(sample_state()));
    std::vector<std::string> first = lines_of(first_form);
    struct Damage {
        const char* what;
        const std::vector<std::string>* file;
        std::size_t line;  // the line changed, from 0
        std::string text;
        std::size_t refused_at = 0;  // the line refused, from 1, where not the one changed
    };
    std::string card = lines[4];      // as agreed, 7 fields
    std::string kept = lines[5];      // with its values, 18 fields
    std::string old_card = first[7];  // of the first form
    auto field_cut = [](const std::string& line, std::size_t fields) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < fields; ++i)
            at = line.find('\t', at) + 1;
        return line.substr(0, at - 1);
    };
    auto with_field = [](std::string line, std::size_t field, const std::string& value) {
        std::size_t start = 0;
        for (std::size_t i = 0; i < field; ++i)
            start = line.find('\t', start) + 1;
        std::size_t end = line.find('\t', start);
        return line.replace(start, end == std::string::npos ? std::string::npos : end - start, value);
    };
    const Damage damages[] = {
        {"another first line", &lines, 0, "ktk-sync 3"},
        {"an unknown setting", &lines, 1, "server\tx"},
        {"a setting of the second form in the first", &first, 1, "hrefs\t/x/"},
        {"a card cut short", &lines, 4, field_cut(card, 6)},
        {"values cut short", &lines, 5, field_cut(kept, 17)},
        {"an unknown state", &lines, 4, with_field(card, 0, "12 lost")},
        {"agreed written out", &lines, 4, with_field(card, 0, "12 agreed")},
        {"a place that is no number", &lines, 4, with_field(card, 0, "x")},
        {"a broken escape", &lines, 4, with_field(card, 1, "a\\q.vcf")},
        {"a hash too short", &lines, 4, with_field(card, 4, "abc")},
        {"a hash with bits past its end", &lines, 4, with_field(card, 4, "AAAAAAAAAAB")},
        {"a print too short", &lines, 4, with_field(card, 6, "AAAA")},
        {"a print not of its values", &lines, 5, with_field(kept, 6, "AAAAAAAAAAAAAAA")},
        {"a UUID name cut short", &lines, 5, with_field(kept, 1, "~C15vOhwt")},
        {"a name without a folder", &lines, 3, "hrefs\t", 5},
        {"no href", &lines, 4, with_field(card, 1, "")},
        {"a value not in code page 852", &lines, 5, with_field(kept, 8, "\xe2\x82\xac")},
        {"a first-form card cut short", &first, 7, field_cut(old_card, 18)},
        {"a first-form hash too short", &first, 7, with_field(old_card, 6, "12")},
    };
    for (const Damage& damage : damages) {
        std::vector<std::string> changed = *damage.file;
        changed[damage.line] = damage.text;
        SyncState state;
        std::string why;
        std::uint64_t bad_line = 0;
        EXPECT_FALSE(sync_state_from_lines(changed, state, why, bad_line)) << damage.what;
        EXPECT_EQ(bad_line, damage.refused_at != 0 ? damage.refused_at : damage.line + 1) << damage.what << ": " << why;
        EXPECT_FALSE(why.empty()) << damage.what;
    }
    for (const auto* file : {&lines, &first}) {
        SyncState state;
        std::string why;
        std::uint64_t bad_line = 0;
        EXPECT_TRUE(sync_state_from_lines(*file, state, why, bad_line)) << why;
    }
}

TEST_F(SyncStateFile, MergedCardsComeBackAndDamagedOnesAreRefused)
{
    SyncState state = sample_state();
    state.merged = {{"/anna/kontakty/a b.vcf", "/anna/kontakty/c\td.vcf"}, {"x.vcf", "y.vcf"}};
    ASSERT_EQ(write_sync_state("A.ktk.sync", FileFolder{}, state), 0);
    SyncState back;
    bool exists = false;
    ASSERT_TRUE(read_sync_state("A.ktk.sync", FileFolder{}, "A.ktk.sync", back, exists));
    ASSERT_EQ(back.merged.size(), 2u);
    EXPECT_EQ(back.merged[0].into, "/anna/kontakty/c\td.vcf");
    EXPECT_EQ(back.merged[1].href, "x.vcf");
    EXPECT_EQ(sync_state_text(back), sync_state_text(state));
    for (const char* damaged : {"merged\tx.vcf", "merged\tx.vcf\t", "merged\t\ty.vcf", "merged\tx\\q\ty.vcf",
                                "merged\tx.vcf\ty.vcf\tz.vcf"}) {
        SyncState read;
        std::string why;
        std::uint64_t bad_line = 0;
        EXPECT_FALSE(sync_state_from_lines({"ktk-sync 1", damaged}, read, why, bad_line)) << damaged;
        EXPECT_EQ(bad_line, 2u) << damaged;
    }
}

// What the last run told of what waits comes back as it was told, whatever
// the text holds (the state may be read by an older ktk's second form too:
// a file without these lines has none); a damaged line is refused.
TEST_F(SyncStateFile, TheLastRunAndWhatItLeftWaitingComeBackAndDamagedOnesAreRefused)
{
    SyncState state = sample_state();
    state.last_run = "2027-01-04T02:51:01Z";
    state.last_result = "1 conflict, 2 skipped";
    state.waiting = {
        {WaitingKind::conflict, "/anna/kontakty/a b.vcf", "conflict: record 12, JáN: Mesto here \"A\tB\", there \"\""},
        {WaitingKind::skipped, "", "skipped: 3 hrefs outside\r\nthe book"},
        {WaitingKind::deleted_there, "/anna/kontakty/x.vcf", "deleted there: \x1b[31mX"},
        {WaitingKind::deleted_here, "/anna/kontakty/ola.vcf", "deleted here: OLA MALA"},
        {WaitingKind::left_there, "/anna/kontakty/group.vcf", "left on the server: Иван"},
    };
    state.more_waiting = 7;
    ASSERT_EQ(write_sync_state("A.ktk.sync", FileFolder{}, state), 0);
    SyncState back;
    bool exists = false;
    ASSERT_TRUE(read_sync_state("A.ktk.sync", FileFolder{}, "A.ktk.sync", back, exists));
    EXPECT_EQ(back.last_run, state.last_run);
    EXPECT_EQ(back.last_result, state.last_result);
    EXPECT_EQ(back.waiting, state.waiting);
    EXPECT_EQ(back.more_waiting, 7u);
    EXPECT_EQ(back.entries.size(), state.entries.size());
    EXPECT_EQ(sync_state_text(back), sync_state_text(state));
    EXPECT_EQ(lines_of(read_bytes("A.ktk.sync")).size(), 4 + 1 + state.waiting.size() + 1 + state.entries.size());
    for (const char* damaged :
         {"last-run\t2027-01-04T02:51:01Z", "last-run\t\tin step", "last-run\tx\ty\tz", "waiting\tconflict\t/a.vcf",
          "waiting\tlost\t/a.vcf\tx", "waiting\tskipped\t\t", "waiting\tskipped\t/a\\q.vcf\tx", "waiting-more\t0",
          "waiting-more\tmany", "waiting-more"}) {
        SyncState read;
        std::string why;
        std::uint64_t bad_line = 0;
        EXPECT_FALSE(sync_state_from_lines({"ktk-sync 2", damaged}, read, why, bad_line)) << damaged;
        EXPECT_EQ(bad_line, 2u) << damaged;
        EXPECT_FALSE(why.empty()) << damaged;
    }
    // Never more items than a state keeps: a file with more is damaged.
    std::vector<std::string> many = {"ktk-sync 2"};
    for (std::size_t i = 0; i <= most_waiting_kept; ++i)
        many.push_back("waiting\tskipped\t\tskipped: " + std::to_string(i));
    SyncState read;
    std::string why;
    std::uint64_t bad_line = 0;
    EXPECT_FALSE(sync_state_from_lines(many, read, why, bad_line));
    EXPECT_EQ(bad_line, many.size());
}

}  // namespace
