// The words of the progress line: counts grouped by thousands, the rate,
// and the time left in seconds, minutes or hours.
#include <gtest/gtest.h>

#include <string>

#include "ktk/text/progress_line.h"

namespace {

struct LineCase {
    const char* what;
    std::uint64_t done, total;
    double seconds;
    const char* noun;
    const char* line;
};

TEST(ProgressLine, TellsTheCountTheRateAndTheTimeLeft)
{
    const LineCase cases[] = {
        {"nothing through yet", 0, 5000, 0.0, "", "uploading 0 of 5,000"},
        {"a long upload", 1234, 5000, 14.5, "", "uploading 1,234 of 5,000 (85 a second, 44 s left)"},
        {"with a noun", 100, 120, 2.0, "cards", "uploading 100 of 120 cards (50 a second, 0 s left)"},
        {"a slow server", 3, 65535, 2.0, "", "uploading 3 of 65,535 (1.5 a second, 12 h 8 min left)"},
        {"minutes", 100, 10000, 10.0, "", "uploading 100 of 10,000 (10 a second, 16 min 30 s left)"},
        {"all through", 1000000, 1000000, 8.0, "", "uploading 1,000,000 of 1,000,000 (125000 a second, 0 s left)"},
    };
    for (const LineCase& c : cases)
        EXPECT_EQ(progress_text("uploading", c.noun, c.done, c.total, c.seconds), c.line) << c.what;
}

}  // namespace
