// ---- The contacts of an import, stored between reading and appending --------------------
#include "ktk/import/contact_store.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "ktk/text/messages.h"

namespace {
const char store_name[] = "the temporary store of the contacts";
}

bool open_contact_store(ContactStore& store)
{
    store = ContactStore{};
    store.file = std::tmpfile();
    if (store.file == nullptr) {
        report_error(store_name, std::string("cannot be made: ") + std::strerror(errno));
        return false;
    }
    return true;
}

void add_to_store(ContactStore& store, const StoredRecord& record)
{
    // Each value as one byte of length and its bytes.
    for (const std::string& value : record) {
        auto length = static_cast<unsigned char>(value.size() < 255 ? value.size() : 255);
        if (std::fputc(length, store.file) == EOF || std::fwrite(value.data(), 1, length, store.file) != length)
            store.failed = true;
    }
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
    for (std::string& value : record) {
        int length = std::fgetc(store.file);
        if (length == EOF) {
            store.failed = store.failed || std::ferror(store.file) != 0 || &value != &record[0];
            return false;
        }
        value.resize(static_cast<std::size_t>(length));
        if (length > 0 && std::fread(value.data(), 1, value.size(), store.file) != value.size()) {
            store.failed = true;
            return false;
        }
    }
    return true;
}

void close_contact_store(ContactStore& store)
{
    if (store.file != nullptr)
        std::fclose(store.file);
    store.file = nullptr;
}
