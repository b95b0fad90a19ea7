// Checks framework::url against Node's URL on the table that
// generate-cases.mjs writes (URL_CASES_FILE, see url.cmake). Every case must
// agree on success or failure and on every component. The one tolerated
// difference is a host that needs an international mapping the parser does
// not carry: it refuses such a host, which is counted and printed but is not a
// mismatch, since refusing is the safe side for every caller. (Where Node 20
// itself breaks the URL standard, the table already holds the standard's
// answer and names the quirk; those cases are counted here too.)
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "framework/url/url.h"

#ifndef URL_CASES_FILE
#error "URL_CASES_FILE must name the JSON table written by tests/url/generate-cases.mjs"
#endif

namespace {

using framework::url::Url;
using nlohmann::json;

constexpr std::string_view kRefusal = "unsupported international domain name";

std::string quoted(const std::string& text) { return json(text).dump(); }

std::map<std::string, std::string> components(const Url& url) {
    return {
        {"href", url.href()},         {"protocol", url.protocol()}, {"username", url.username()},
        {"password", url.password()}, {"host", url.host()},         {"hostname", url.hostname()},
        {"port", url.port()},         {"pathname", url.pathname()}, {"search", url.search()},
        {"hash", url.hash()},         {"origin", url.origin()},
    };
}

TEST(UrlDifferential, AgreesWithNodeOnEveryCase) {
    std::ifstream file(URL_CASES_FILE);
    ASSERT_TRUE(file) << "cannot read " << URL_CASES_FILE;
    const json table = json::parse(file);
    const json& cases = table.at("cases");
    ASSERT_GE(cases.size(), 10000u);

    std::size_t accepted = 0, rejected = 0, mismatches = 0;
    std::map<std::string, std::size_t> refused_by_group, quirks;
    std::ostringstream report;
    const auto record = [&](const std::string& text) {
        if (++mismatches <= 40) report << text << '\n';
    };

    for (const json& c : cases) {
        if (c.contains("nodeQuirk")) ++quirks[c.at("nodeQuirk").get<std::string>()];
        const std::string input = c.at("input");
        const bool has_base = !c.at("base").is_null();
        const std::string base = has_base ? c.at("base").get<std::string>() : std::string();
        const auto parsed =
            has_base ? framework::url::parse(input, std::string_view(base)) : framework::url::parse(input);
        const std::string where =
            "input " + quoted(input) + (has_base ? " base " + quoted(base) : std::string());
        const bool node_ok = c.at("ok");

        if (!node_ok) {
            ++rejected;
            if (parsed) record(where + ": Node fails, we accept as " + quoted(parsed->href()));
            continue;
        }
        ++accepted;
        if (!parsed) {
            if (parsed.error().message == kRefusal) {
                ++refused_by_group[c.value("group", "")];
            } else {
                record(where + ": Node accepts as " + quoted(c.at("href")) +
                       ", we fail: " + parsed.error().message);
            }
            continue;
        }
        for (const auto& [name, ours] : components(*parsed)) {
            const std::string theirs = c.at(name);
            if (ours != theirs) {
                record(where + ": " + name + " is " + quoted(ours) + ", Node says " + quoted(theirs));
                break;
            }
        }
    }

    std::cout << "[ url differential ] Node " << table.value("node", "?") << ": " << cases.size()
              << " cases (" << accepted << " accepted, " << rejected << " rejected by Node), " << mismatches
              << " mismatches\n";
    for (const auto& [group, count] : refused_by_group) {
        std::cout << "[ url differential ] refused international hosts that Node accepts, " << group
                  << " cases: " << count << '\n';
    }
    for (const auto& [quirk, count] : quirks) {
        std::cout << "[ url differential ] Node quirk, standard answer expected (" << quirk << "): " << count
                  << '\n';
    }
    EXPECT_EQ(mismatches, 0u) << report.str();
}

}  // namespace
