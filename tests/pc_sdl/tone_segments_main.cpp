// ---- tone_segments: the tones of a raw recording, one line each -----------------
// Usage: tone_segments [--rate HZ] [--silences] FILE
// FILE holds signed 16-bit little-endian mono samples (what the speaker plays,
// as SDL's disk audio driver records it), at 44100 Hz unless --rate says
// otherwise. Prints "frequency_hz duration_ms" for every stretch of one tone;
// with --silences also the silences between them, as frequency 0.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/pc_sdl/tone_segments.h"

namespace {

bool read_samples(const char* path, std::vector<std::int16_t>& samples)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return false;
    unsigned char pair[2];
    while (std::fread(pair, 1, 2, file) == 2)
        samples.push_back(static_cast<std::int16_t>(pair[0] | (pair[1] << 8)));
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    int rate = 44100;
    bool with_silences = false;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc)
            rate = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--silences") == 0)
            with_silences = true;
        else
            path = argv[i];
    }
    std::vector<std::int16_t> samples;
    if (path == nullptr || rate <= 0 || !read_samples(path, samples)) {
        std::fprintf(stderr, "usage: tone_segments [--rate HZ] [--silences] FILE\n");
        return 2;
    }
    std::vector<ToneSegment> segments = find_tone_segments(samples.data(), samples.size(), rate);
    std::fputs(describe_segments(with_silences ? segments : tones_only(segments)).c_str(), stdout);
    return 0;
}
