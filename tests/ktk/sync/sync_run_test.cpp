// What a run of ktk sync keeps of a server's card on disk: every piece of
// its details comes back from the scratch file as it was kept, and the facts
// the run holds in memory follow them.
#include <gtest/gtest.h>

#include <string>

#include "ktk/sync/sync_run.h"

namespace {

CardDetails details_with_every_piece()
{
    CardDetails card;
    card.href = "/anna/kontakty/a.vcf";
    card.etag = "\"e1\"";
    card.text = "BEGIN:VCARD\r\nEND:VCARD\r\n";
    card.unreadable = "why not";
    card.projection.uid = "urn:uuid:1";
    card.projection.is_group = true;
    card.projection.problem = "field \"Meno\": a problem";
    for (std::size_t field = 0; field < field_count; ++field)
        card.projection.values[field] = "VALUE " + std::to_string(field);
    return card;
}

TEST(RunCards, DetailsComeBackAsTheyWereKept)
{
    SyncRun run;
    ASSERT_TRUE(open_scratch_file(run.scratch, FileFolder{}));
    long listed = add_listed_card(run, keep_listed_card(run, "/anna/kontakty/b.vcf", "\"e2\""));
    long kept = add_listed_card(run, keep_listed_card(run, "/anna/kontakty/a.vcf", ""));
    CardDetails card = details_with_every_piece();
    keep_card_details(run, kept, card);

    CardDetails back = card_details(run, kept);
    EXPECT_EQ(back.href, card.href);
    EXPECT_EQ(back.etag, card.etag);
    EXPECT_EQ(back.text, card.text);
    EXPECT_EQ(back.unreadable, card.unreadable);
    EXPECT_EQ(back.projection.uid, card.projection.uid);
    EXPECT_TRUE(back.projection.is_group);
    EXPECT_EQ(back.projection.problem, card.projection.problem);
    EXPECT_EQ(back.projection.values, card.projection.values);
    const ServerCard& facts = run.cards[static_cast<std::size_t>(kept)];
    EXPECT_EQ(facts.values_hash, hash_of_values(card.projection.values));
    EXPECT_TRUE(facts.unreadable && facts.is_group && facts.has_text);
    EXPECT_FALSE(facts.fits);

    CardDetails other = card_details(run, listed);
    EXPECT_EQ(other.href, "/anna/kontakty/b.vcf");
    EXPECT_EQ(other.etag, "\"e2\"");
    EXPECT_FALSE(other.projection.is_group);
    EXPECT_EQ(other.projection.values, StoredRecord{});
    EXPECT_FALSE(run.scratch.failed);
    close_scratch_file(run.scratch);
}

}  // namespace
