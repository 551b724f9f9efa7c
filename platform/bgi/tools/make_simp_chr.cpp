// Build tool: converts a Hershey font in the .jhf text form into the stroked
// font file SIMP.CHR that the graphics layer loads (format in
// platform/stroked_font.h).
//
//   make_simp_chr INPUT.jhf OUTPUT.CHR
//
// A .jhf line holds one glyph, for character codes 32, 33, ... in order:
// columns 1-5 the glyph number, 6-8 the count of coordinate pairs, then the
// pairs, two characters each, every value the character code minus 'R'. The
// first pair is the left and right bearing, the pair " R" lifts the pen, and
// y grows downward. A glyph longer than one line goes on in the next lines.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int first_code = 32;
constexpr int max_code = 126;
// Font units of the capitals' top edge and of the baseline in Roman Simplex.
constexpr int text_top = -12;
constexpr int text_baseline = 9;

struct JhfGlyph {
    int left = 0;
    int right = 0;
    std::string strokes;  // in the SIMP.CHR notation
};

// ---- Reading the .jhf file ----

// Reads the next glyph's pairs (bearing pair first), joining continuation
// lines. Returns false at the end of the input or on a malformed line.
bool read_jhf_pairs(std::istream& input, std::string& pairs)
{
    std::string line;
    while (std::getline(input, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(' ') == std::string::npos)
            continue;
        if (line.size() < 8)
            return false;
        std::string count_text = line.substr(5, 3);
        std::size_t digits = count_text.find_first_not_of(' ');
        int count = 0;
        if (digits == std::string::npos ||
            std::from_chars(count_text.data() + digits, count_text.data() + count_text.size(), count).ec != std::errc{})
            return false;
        pairs = line.substr(8);
        while (static_cast<int>(pairs.size()) < 2 * count && std::getline(input, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            pairs += line;
        }
        if (count < 1 || static_cast<int>(pairs.size()) < 2 * count)
            return false;
        pairs.resize(2 * count);
        return true;
    }
    return false;
}

JhfGlyph convert_pairs(const std::string& pairs)
{
    JhfGlyph glyph;
    glyph.left = pairs[0] - 'R';
    glyph.right = pairs[1] - 'R';
    bool stroke_open = false;
    for (std::size_t i = 2; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] == ' ' && pairs[i + 1] == 'R') {
            stroke_open = false;
            continue;
        }
        if (!stroke_open && !glyph.strokes.empty())
            glyph.strokes += " |";
        stroke_open = true;
        glyph.strokes += ' ' + std::to_string(pairs[i] - 'R') + ',' + std::to_string(pairs[i + 1] - 'R');
    }
    return glyph;
}

// ---- Writing SIMP.CHR ----

void write_header(std::ostream& output)
{
    output << "# SIMP.CHR: the stroked font SIMP of the logo program's graphics.\n"
              "# Glyphs: Hershey \"Roman Simplex\" (public domain), converted at build\n"
              "# time from Debian's hershey-fonts-data (rowmans.jhf).\n"
              "# Lines: 'stroked-font NAME', 'height TOP BASELINE', then one\n"
              "# 'glyph CODE LEFT RIGHT STROKES' per character, strokes separated by\n"
              "# '|', each a polyline of x,y points in font units (y grows downward).\n"
              "# Character size 4 draws one font unit as one pixel.\n"
              "stroked-font SIMP\n"
           << "height " << text_top << ' ' << text_baseline << '\n';
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: make_simp_chr INPUT.jhf OUTPUT.CHR\n";
        return 2;
    }
    std::ifstream input(argv[1]);
    if (!input) {
        std::cerr << "make_simp_chr: cannot read " << argv[1] << '\n';
        return 1;
    }
    std::vector<JhfGlyph> glyphs;
    std::string pairs;
    while (first_code + static_cast<int>(glyphs.size()) <= max_code && read_jhf_pairs(input, pairs))
        glyphs.push_back(convert_pairs(pairs));
    if (first_code + static_cast<int>(glyphs.size()) <= max_code) {
        std::cerr << "make_simp_chr: " << argv[1] << " has only " << glyphs.size() << " usable glyphs\n";
        return 1;
    }
    std::ofstream output(argv[2], std::ios::binary);
    write_header(output);
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        output << "glyph " << first_code + static_cast<int>(i) << ' ' << glyphs[i].left << ' ' << glyphs[i].right
               << glyphs[i].strokes << '\n';
    }
    output.close();
    if (!output) {
        std::cerr << "make_simp_chr: cannot write " << argv[2] << '\n';
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
