// The masks that records are framed by in the reader's block: the vectors of
// every width mark what a byte at a time marks, wherever a group begins and
// whatever the probe.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ktk/database/line_masks.h"

namespace {

std::vector<MaskGroup> masks_of(const std::string& text, std::size_t first, std::size_t count, const MaskProbe& probe,
                                MaskVectors vectors)
{
    std::vector<MaskGroup> groups(count);
    compute_mask_groups(text, first, count, probe, groups.data(), vectors);
    return groups;
}

TEST(LineMasks, ABytewiseGroupMarksLineEndsDashesAfterThemAndCandidates)
{
    // A separator after CR LF and after CR alone, a "-" inside a line, one
    // after a bare LF, and "ab" (the probe: "a" then "b" one byte on).
    const std::string text = "--1\r\n-x\r-y a-b\n-ab";
    MaskProbe probe{"aA", 0, "b", 1};
    std::vector<MaskGroup> groups = masks_of(text, 0, 1, probe, MaskVectors::bytes);
    auto bits = [](std::initializer_list<int> places) {
        std::uint64_t mask = 0;
        for (int place : places)
            mask |= std::uint64_t{1} << place;
        return mask;
    };
    EXPECT_EQ(groups[0].line_ends, bits({3, 7}));
    // The text's first byte, and a "-" one or two bytes after a CR: neither
    // the one inside a line nor the one after the bare LF.
    EXPECT_EQ(groups[0].dash_starts, bits({0, 5, 8}));
    EXPECT_EQ(groups[0].candidates, bits({16}));
}

TEST(LineMasks, EveryWidthOfVectorsMarksWhatBytesMark)
{
    const struct {
        const char* what;
        MaskProbe probe;
    } probes[] = {
        {"no probe", {}},
        {"one place", {"xX", 0, "", 0}},
        {"two places apart", {"aA\xA0", 0, "-\r", 5}},
        {"places far past the group", {"\r", 70, "\n", 90}},
    };
    const std::string alphabets[] = {"\r\n-", "\r\n-aAx\xA0 ", std::string("\r\n-\x1a\0zX", 8)};
    std::mt19937 random(28);
    for (const auto& p : probes) {
        for (const std::string& alphabet : alphabets) {
            for (std::size_t size : {0, 1, 2, 63, 64, 65, 130, 200, 640}) {
                std::string text;
                for (std::size_t i = 0; i < size; ++i)
                    text.push_back(alphabet[random() % alphabet.size()]);
                std::size_t groups = (size + 63) / 64 + 1;  // one past the text: nothing marked
                for (std::size_t first : {std::size_t{0}, std::size_t{1}}) {
                    if (first >= groups)
                        continue;
                    std::vector<MaskGroup> expected =
                        masks_of(text, first, groups - first, p.probe, MaskVectors::bytes);
                    for (MaskVectors vectors : {MaskVectors::narrow, MaskVectors::wide}) {
                        std::vector<MaskGroup> found = masks_of(text, first, groups - first, p.probe, vectors);
                        for (std::size_t g = 0; g < expected.size(); ++g) {
                            std::string where = std::string(p.what) + ", size " + std::to_string(size) + ", group " +
                                                std::to_string(first + g) + ", vectors " +
                                                std::to_string(static_cast<int>(vectors));
                            EXPECT_EQ(found[g].line_ends, expected[g].line_ends) << where;
                            EXPECT_EQ(found[g].dash_starts, expected[g].dash_starts) << where;
                            EXPECT_EQ(found[g].candidates, expected[g].candidates) << where;
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
