// The floors of the vdir export's benchmark, plain system calls and nothing
// else:
//
//     vdir_floor write FOLDER CARDS.vcf
//         splits the vCards of one file (as ktk export --to vcard writes
//         them) into FOLDER/UID.vcf, each written beside its name, then one
//         syncfs, every file renamed to its name and one fsync of FOLDER: the
//         least that a durable export of a fresh folder of cards costs.
//     vdir_floor survey FOLDER
//         reads the names and sizes of FOLDER's entries, as anything that
//         decides from them what changed has to: prints their number and the
//         sum of the sizes.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool read_whole(const char* path, std::string& text)
{
    int descriptor = open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    char block[1 << 16];
    ssize_t got = 0;
    while ((got = read(descriptor, block, sizeof block)) > 0)
        text.append(block, static_cast<std::size_t>(got));
    close(descriptor);
    return got == 0;
}

// The file name of a card: its UID without "urn:uuid:", and ".vcf".
std::string card_name(std::string_view card)
{
    std::size_t at = card.find("\r\nUID:");
    if (at == std::string_view::npos)
        return {};
    at += 6;
    if (card.substr(at, 9) == "urn:uuid:")
        at += 9;
    return std::string(card.substr(at, card.find("\r\n", at) - at)) + ".vcf";
}

bool write_all(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t count = write(descriptor, bytes.data(), bytes.size());
        if (count <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

int write_cards(const char* folder_path, const char* cards_path)
{
    std::string text;
    if (!read_whole(cards_path, text))
        return 1;
    mkdir(folder_path, 0777);
    int folder = open(folder_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 1;
    constexpr std::string_view ending = "END:VCARD\r\n";
    std::vector<std::string> names;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find(ending, start);
        if (end == std::string::npos)
            return 1;
        end += ending.size();
        std::string_view card(text.data() + start, end - start);
        std::string name = card_name(card);
        std::string temporary = "." + name + ".tmp";
        int descriptor = openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (name.empty() || descriptor < 0 || !write_all(descriptor, card) || close(descriptor) != 0)
            return 1;
        names.push_back(std::move(name));
        start = end;
    }
    if (syncfs(folder) != 0)
        return 1;
    for (const std::string& name : names) {
        std::string temporary = "." + name + ".tmp";
        if (renameat(folder, temporary.c_str(), folder, name.c_str()) != 0)
            return 1;
    }
    if (fsync(folder) != 0)
        return 1;
    close(folder);
    std::printf("%zu\n", names.size());
    return 0;
}

int survey_folder(const char* folder_path)
{
    DIR* folder = opendir(folder_path);
    if (folder == nullptr)
        return 1;
    unsigned long entries = 0;
    unsigned long long bytes = 0;
    while (dirent* entry = readdir(folder)) {
        struct stat status { };
        if (entry->d_name[0] == '.' || fstatat(dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        ++entries;
        bytes += static_cast<unsigned long long>(status.st_size);
    }
    closedir(folder);
    std::printf("%lu %llu\n", entries, bytes);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "write") == 0)
        return write_cards(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "survey") == 0)
        return survey_folder(argv[2]);
    std::fputs("usage: vdir_floor write FOLDER CARDS.vcf | vdir_floor survey FOLDER\n", stderr);
    return 2;
}
