// ---- A merged card's properties taken over by the card that stays -------------------------
#include "ktk/sync/card_carrying.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <vector>

#include "ktk/formats/contacts.h"
#include "ktk/formats/phone_numbers.h"
#include "ktk/formats/vcard_writer.h"
#include "ktk/sync/card_lines.h"
#include "ktk/sync/card_projection.h"

namespace {

// Properties that name the card or keep it in order: the card that stays
// has its own.
constexpr const char* own_to_each_card[] = {"VERSION",     "PRODID", "REV",     "UID",          "N",
                                            "FN",          "KIND",   "X-ABUID", "CLIENTPIDMAP", "X-ABSHOWAS",
                                            "SORT-STRING", "SOURCE", "NAME",    "MAILER"};
// Properties a person has one of: the card that stays keeps its own.
constexpr const char* one_a_person[] = {"BDAY", "ANNIVERSARY", "GENDER", "PHOTO", "LOGO", "SOUND", "KEY"};
// Properties whose value the reader leaves out (a picture, a sound, a key).
constexpr const char* binary[] = {"PHOTO", "LOGO", "SOUND", "KEY"};

bool is_one_of(const std::string& name, const char* const* names, std::size_t count)
{
    return std::any_of(names, names + count, [&name](const char* other) { return name == other; });
}

// The value as two properties of one kind are compared: an e-mail address
// in lower case, a telephone number as it is dialled, any other value as
// its text.
std::string compared_value(const VcardProperty& property)
{
    std::string text = vcard_text(property.value);
    if (property.name == "TEL") {
        std::string dialled = dialled_number(text.rfind("tel:", 0) == 0 ? text.substr(4) : text);
        if (!dialled.empty())
            return dialled;
    }
    if (property.name == "EMAIL")
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool holds_same(const Card& card, const VcardProperty& property)
{
    std::string value = compared_value(property);
    return std::any_of(card.vcard.properties.begin(), card.vcard.properties.end(), [&](const VcardProperty& other) {
        return other.name == property.name && compared_value(other) == value;
    });
}

bool has_named(const Card& card, const std::string& name)
{
    return std::any_of(card.vcard.properties.begin(), card.vcard.properties.end(),
                       [&name](const VcardProperty& other) { return other.name == name; });
}

bool has_group(const Card& card, const std::string& group)
{
    return std::any_of(card.vcard.properties.begin(), card.vcard.properties.end(),
                       [&group](const VcardProperty& other) { return other.group == group; });
}

// The properties of `merged` to take over, by the line each begins on.
std::vector<const VcardProperty*> properties_to_carry(const Card& kept, const Card& merged)
{
    Contact contact = contact_from_vcard(merged.vcard);
    std::set<std::uint64_t> for_fields(contact.lines.begin(), contact.lines.end());
    std::vector<const VcardProperty*> carried;
    std::set<std::string> groups;  // of the properties taken, for their labels
    for (const VcardProperty& property : merged.vcard.properties) {
        const std::string& name = property.name;
        if (for_fields.count(property.line) != 0 || name == "X-ABLABEL" ||
            is_one_of(name, own_to_each_card, std::size(own_to_each_card)) ||
            (is_one_of(name, one_a_person, std::size(one_a_person)) && has_named(kept, name)) ||
            (vcard_text(property.value).empty() && !is_one_of(name, binary, std::size(binary))) ||
            holds_same(kept, property))
            continue;
        carried.push_back(&property);
        if (!property.group.empty())
            groups.insert(property.group);
    }
    for (const VcardProperty& property : merged.vcard.properties)
        if (property.name == "X-ABLABEL" && groups.count(property.group) != 0)
            carried.push_back(&property);
    std::sort(carried.begin(), carried.end(),
              [](const VcardProperty* a, const VcardProperty* b) { return a->line < b->line; });
    return carried;
}

// The content line of `property` as `merged` writes it, its group renamed
// as `renamed` says.
std::string carried_line(const Card& merged, const VcardProperty& property,
                         const std::map<std::string, std::string>& renamed)
{
    std::string line = unfolded(merged, property.line);
    auto group = renamed.find(property.group);
    if (group == renamed.end())
        return line;
    return group->second + line.substr(property.group.size());
}

// The group names of `merged` that `kept` uses already, each given one it
// does not use.
std::map<std::string, std::string> renamed_groups(const Card& kept, const std::vector<const VcardProperty*>& carried)
{
    std::map<std::string, std::string> renamed;
    std::set<std::string> taken;
    for (const VcardProperty* property : carried) {
        const std::string& group = property->group;
        if (group.empty() || renamed.count(group) != 0 || !has_group(kept, group))
            continue;
        std::string name = group;
        while (has_group(kept, name) || taken.count(name) != 0)
            name += "M";
        taken.insert(name);
        renamed[group] = name;
    }
    return renamed;
}

// The card's lines from BEGIN up to END, with `added` content lines before END.
std::string with_lines_added(const Card& card, const std::vector<std::string>& added)
{
    std::string out;
    for (std::uint64_t line = card.vcard.begin_line; line < card.vcard.end_line; ++line)
        out += card.lines[line - 1] + "\r\n";
    for (const std::string& line : added)
        append_vcard_line(out, line);
    return out + card.lines[card.vcard.end_line - 1] + "\r\n";
}

}  // namespace

bool carried_card_text(const std::string& kept, const std::string& merged, std::string& out, std::string& carried,
                       std::string& why)
{
    out = kept;
    carried.clear();
    Card kept_card, merged_card;
    CardProjection shown;
    if (!read_card_lines(kept, kept_card, why) || !read_card_lines(merged, merged_card, why) ||
        !project_card(kept, shown, why))
        return false;
    std::vector<const VcardProperty*> candidates = properties_to_carry(kept_card, merged_card);
    std::map<std::string, std::string> renamed = renamed_groups(kept_card, candidates);
    std::vector<std::string> added;
    std::map<std::string, int> counts;
    for (const VcardProperty* property : candidates) {
        added.push_back(carried_line(merged_card, *property, renamed));
        CardProjection after;
        std::string ignored;
        if (!project_card(with_lines_added(kept_card, added), after, ignored) || after.values != shown.values ||
            after.is_group != shown.is_group) {
            added.pop_back();
            continue;
        }
        if (property->name != "X-ABLABEL")
            ++counts[property->name];
    }
    if (added.empty())
        return true;
    out = with_lines_added(kept_card, added);
    for (const auto& [name, count] : counts)
        carried += (carried.empty() ? "" : ", ") + name + " ×" + std::to_string(count);
    return true;
}
