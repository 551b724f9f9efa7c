// ---- The contacts of an import, stored between reading and appending --------------------
#include "ktk/import/contact_store.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "ktk/text/messages.h"

namespace {
const char store_name[] = "the temporary store of the contacts";
constexpr std::size_t store_buffer_size = 1 << 16;
}  // namespace

bool open_contact_store(ContactStore& store)
{
    store = ContactStore{};
    store.file = std::tmpfile();
    if (store.file == nullptr) {
        report_error(store_name, std::string("cannot be made: ") + std::strerror(errno));
        return false;
    }
    // Blocks as large as the database's own, not stdio's 4 KiB: a few
    // hundred system calls for 65535 contacts instead of thousands.
    store.buffer.assign(store_buffer_size, 0);
    std::setvbuf(store.file, store.buffer.data(), _IOFBF, store.buffer.size());
    return true;
}

void add_to_store(ContactStore& store, const StoredRecord& record)
{
    // The record as one piece, written at once: two bytes of its length,
    // then each value as one byte of length and its bytes.
    std::string& piece = store.piece;
    piece.assign(2, '\0');
    for (const std::string& value : record) {
        auto length = static_cast<unsigned char>(value.size() < 255 ? value.size() : 255);
        piece.push_back(static_cast<char>(length));
        piece.append(value, 0, length);
    }
    std::size_t size = piece.size() - 2;  // at most 11 * 256
    piece[0] = static_cast<char>(size >> 8);
    piece[1] = static_cast<char>(size & 0xFF);
    if (std::fwrite(piece.data(), 1, piece.size(), store.file) != piece.size())
        store.failed = true;
    ++store.count;
}

bool start_taking_from_store(ContactStore& store)
{
    if (std::fflush(store.file) != 0 || std::ferror(store.file) != 0)
        store.failed = true;
    if (store.failed || std::fseek(store.file, 0, SEEK_SET) != 0) {
        report_error(store_name, "could not be written (is the temporary folder full?); nothing was imported");
        return false;
    }
    return true;
}

bool take_from_store(ContactStore& store, StoredRecord& record)
{
    unsigned char size_bytes[2];
    std::size_t got = std::fread(size_bytes, 1, sizeof size_bytes, store.file);
    if (got != sizeof size_bytes) {
        store.failed = store.failed || std::ferror(store.file) != 0 || got != 0;
        return false;
    }
    std::string& piece = store.piece;
    piece.resize(static_cast<std::size_t>(size_bytes[0]) << 8 | size_bytes[1]);
    if (std::fread(piece.data(), 1, piece.size(), store.file) != piece.size()) {
        store.failed = true;
        return false;
    }
    std::size_t at = 0;
    for (std::string& value : record) {
        std::size_t length = at < piece.size() ? static_cast<unsigned char>(piece[at]) : 0;
        if (at + 1 + length > piece.size()) {
            store.failed = true;
            return false;
        }
        value.assign(piece, at + 1, length);
        at += 1 + length;
    }
    return true;
}

void close_contact_store(ContactStore& store)
{
    if (store.file != nullptr)
        std::fclose(store.file);
    store.file = nullptr;
}
