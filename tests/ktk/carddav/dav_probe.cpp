// ktk's CardDAV requests one at a time from the command line, for the tests
// that run them against real servers. Prints one JSON object.
//
//   dav_probe [--user U] [--password-file F] [--insecure-http] COMMAND ...
//     discover URL [BOOK]        the books found, and the one BOOK chooses
//     list BOOK_URL              every card's href and ETag
//     changes BOOK_URL TOKEN     what changed since TOKEN ("" for all)
//     fetch BOOK_URL HREF...     the cards, in batches of 100
//     put BOOK_URL HREF FILE [ETAG]
//     delete BOOK_URL HREF ETAG
//     etag BOOK_URL HREF
//
// The password comes as for ktk sync (the file, KTK_PASSWORD or ~/.netrc).
// Exit code 0 when the requests went through, 1 with "error" otherwise.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ktk/carddav/card_requests.h"
#include "ktk/carddav/carddav_discovery.h"
#include "ktk/carddav/password_source.h"

namespace {

std::string json_text(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        // A plain char may be signed: the UTF-8 byte 0xC3 would then be negative, fall below 0x20
        // and be escaped as a control byte.
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            // The escape takes six characters and the closing null, which fits in eight.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Collects the members of the one JSON object, without its braces. The name is quoted here, but
// the value must be JSON already: a text has to go through json_text first.
struct Output {
    std::string fields;
    void add(const std::string& name, const std::string& json)
    {
        fields += (fields.empty() ? "" : ", ") + json_text(name) + ": " + json;
    }
};

// The common end of the runs that print JSON. The count of requests and the error are read from
// the client, so it is closed only after they are taken. It also serves runs that stopped before
// the client was opened.
int finish(Output& output, DavClient& client, int result)
{
    output.add("requests", std::to_string(client.requests));
    output.add("result", std::to_string(result));
    if (result != dav_ok)
        output.add("error", json_text(client.error));
    std::printf("{%s}\n", output.fields.c_str());
    close_dav_client(client);
    return result == dav_ok ? 0 : 1;
}

std::string version_json(const std::string& href, const std::string& etag)
{
    return "{\"href\": " + json_text(href) + ", \"etag\": " + json_text(etag) + "}";
}

}  // namespace

// A wrong command line gives exit code 2 with a message on stderr and no JSON, which sets it apart
// from a request that failed, with code 1.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string user, password_file;
    bool insecure = false;
    // Options are taken only before the command. The first argument without "--" ends the loop,
    // and whatever follows belongs to the command.
    while (!args.empty() && args.front().compare(0, 2, "--") == 0) {
        std::string option = args.front();
        args.erase(args.begin());
        if (option == "--insecure-http") {
            insecure = true;
        } else if (!args.empty() && (option == "--user" || option == "--password-file")) {
            (option == "--user" ? user : password_file) = args.front();
            args.erase(args.begin());
        } else {
            // An option that needs a value but comes last on the line ends here too.
            std::fprintf(stderr, "dav_probe: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    // From here on args[0] and args[1] exist, and args.begin() + 2 is at most the end.
    if (args.size() < 2) {
        std::fprintf(stderr, "dav_probe: COMMAND URL ... expected\n");
        return 2;
    }
    std::string command = args[0], url = args[1];
    DavClient client;
    client.user = user;
    std::string why;
    Output output;
    // The reason goes into client.error because finish prints the error from there.
    if (!find_password(password_file, client.password, why)) {
        client.error = why;
        return finish(output, client, dav_refused_url);
    }
    if (!open_dav_client(client, url, insecure))
        return finish(output, client, dav_refused_url);

    int result = dav_ok;
    if (command == "discover") {
        std::vector<AddressBook> books;
        result = discover_address_books(client, url, books);
        std::string listed;
        for (const AddressBook& book : books)
            listed += (listed.empty() ? "" : ", ") + std::string("{\"url\": ") + json_text(book.url) +
                      ", \"name\": " + json_text(book.name) + "}";
        output.add("books", "[" + listed + "]");
        AddressBook chosen;
        // A book that cannot be chosen leaves the result at dav_ok: the run exits with 0 and
        // prints "why" in place of "chosen".
        if (result == dav_ok && choose_address_book(books, args.size() > 2 ? args[2] : "", chosen, why))
            output.add("chosen", json_text(chosen.url));
        else if (result == dav_ok)
            output.add("why", json_text(why));
    } else if (command == "list" || command == "changes") {
        std::string listed, removed, token;
        // Shared by both commands: list_cards and read_changes hand over their cards one by one,
        // and each is appended to the same array.
        auto take = [&listed](const CardVersion& card) {
            listed += (listed.empty() ? "" : ", ") + version_json(card.href, card.etag);
        };
        if (command == "list") {
            result = list_cards(client, url, take);
        } else {
            auto gone = [&removed](const std::string& href) {
                removed += (removed.empty() ? "" : ", ") + json_text(href);
            };
            // A TOKEN left out is the same as an empty one, which asks for everything.
            result = read_changes(client, url, args.size() > 2 ? args[2] : "", take, gone, token);
            output.add("removed", "[" + removed + "]");
            output.add("token", json_text(token));
        }
        output.add("cards", "[" + listed + "]");
    } else if (command == "fetch") {
        std::string listed;
        std::vector<std::string> hrefs(args.begin() + 2, args.end());
        // With 250 hrefs and batches of 100, the rounds start at 0, 100 and 200, and the last
        // takes 50. The first failed batch ends the loop, and the cards listed before it are still
        // printed. Without hrefs no request is made and the array is empty.
        for (std::size_t start = 0; start < hrefs.size() && result == dav_ok; start += multiget_batch) {
            std::vector<std::string> batch(hrefs.begin() + static_cast<long>(start),
                                           hrefs.begin() +
                                               static_cast<long>(std::min(hrefs.size(), start + multiget_batch)));
            result = fetch_cards(client, url, batch, [&listed](const FetchedCard& card) {
                listed += (listed.empty() ? "" : ", ") + std::string("{\"href\": ") + json_text(card.href) +
                          ", \"etag\": " + json_text(card.etag) + ", \"text\": " + json_text(card.text) +
                          ", \"missing\": " + (card.missing ? "true" : "false") + "}";
            });
        }
        output.add("cards", "[" + listed + "]");
    } else if ((command == "put" && args.size() >= 4) || (command == "delete" && args.size() == 4)) {
        WriteOutcome outcome = WriteOutcome::done;
        std::string etag;
        if (command == "put") {
            std::ifstream file(args[3], std::ios::binary);
            // The extra parentheses around the first iterator keep the line from being parsed as
            // the declaration of a function.
            std::string card((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            result = put_card(client, url, args[2], card, args.size() > 4 ? args[4] : "", outcome, etag);
            output.add("etag", json_text(etag));
        } else {
            result = delete_card(client, url, args[2], args[3], outcome);
        }
        // The outcome is printed beside the result and does not decide the exit code, which finish
        // takes from the result alone.
        output.add("outcome", json_text(outcome == WriteOutcome::done ? "done" : "precondition failed"));
    } else if (command == "etag" && args.size() == 3) {
        std::string etag;
        result = fetch_etag(client, url, args[2], etag);
        output.add("etag", json_text(etag));
    } else {
        // Known commands with the wrong number of arguments come here as well, such as put without
        // a FILE. The client is open by now and finish is not called, so it is closed here.
        std::fprintf(stderr, "dav_probe: unknown command or arguments: %s\n", command.c_str());
        close_dav_client(client);
        return 2;
    }
    return finish(output, client, result);
}
