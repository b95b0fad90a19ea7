/*
 * Reads permission manifests and capabilities from JSON, then flattens a capability's permission
 * names into one set of allowed and one set of denied commands. Parsing checks the JSON shape but
 * not whether names exist; an unknown name throws when a capability that reaches it is resolved. A
 * command can land in both sets, because allow is not weighed against deny here.
 */
#include "framework/bridge/permissions.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

namespace framework {
namespace {

// A missing key gives an empty list, but an element that is not a string throws.
std::vector<std::string> strings(const nlohmann::json& j, const char* key) {
    std::vector<std::string> out;
    if (j.contains(key))
        for (const auto& v : j.at(key)) out.push_back(v.get<std::string>());
    return out;
}

const PermissionManifest& manifest_named(const std::vector<PermissionManifest>& manifests,
                                         std::string_view name) {
    for (const auto& m : manifests)
        if (m.identifier == name) return m;
    throw std::runtime_error("unknown permission manifest: " + std::string(name));
}

// Adds what `name` grants to `out`, calling itself for each member of a set. A set is looked up
// first, so it hides a permission of the same name.
void expand(const std::vector<PermissionManifest>& manifests, const std::string& name,
            ResolvedCapability& out, int depth) {
    // Sets can name each other, so a cycle would otherwise recurse without end. The capability's
    // own names start at 0, and depth 17 is the first to throw.
    if (depth > 16) throw std::runtime_error("permission sets nest too deeply at " + name);
    // Splitting at the last colon lets a manifest identifier hold colons: "a:b:read" means
    // permission "read" in manifest "a:b".
    auto colon = name.rfind(':');
    std::string manifest_id =
        colon == std::string::npos ? std::string(app_manifest_key) : name.substr(0, colon);
    std::string local = colon == std::string::npos ? name : name.substr(colon + 1);
    const auto& m = manifest_named(manifests, manifest_id);
    if (auto set = m.sets.find(local); set != m.sets.end()) {
        for (const auto& member : set->second) {
            // Members without a prefix belong to the same manifest as the set.
            bool qualified = member.find(':') != std::string::npos;
            expand(manifests,
                   qualified || manifest_id == app_manifest_key ? member : manifest_id + ":" + member, out,
                   depth + 1);
        }
        return;
    }
    // The first permission with this identifier is used and later duplicates are ignored.
    for (const auto& p : m.permissions) {
        if (p.identifier != local) continue;
        out.allowed.insert(p.allow.begin(), p.allow.end());
        out.denied.insert(p.deny.begin(), p.deny.end());
        return;
    }
    throw std::runtime_error("unknown permission: " + name);
}

}  // namespace

PermissionManifest parse_manifest(std::string_view text) {
    auto j = nlohmann::json::parse(text);
    PermissionManifest m;
    m.identifier = j.at("identifier").get<std::string>();
    for (const auto& p : j.at("permissions"))
        m.permissions.push_back(
            {p.at("identifier").get<std::string>(), strings(p, "allow"), strings(p, "deny")});
    if (j.contains("sets"))
        for (const auto& [name, members] : j.at("sets").items())
            m.sets[name] = members.get<std::vector<std::string>>();
    // Stored after "sets", so a top-level "default" replaces a set of that name, while null leaves
    // it alone.
    if (j.contains("default") && !j.at("default").is_null())
        m.sets["default"] = j.at("default").get<std::vector<std::string>>();
    return m;
}

Capability parse_capability(std::string_view text) {
    auto j = nlohmann::json::parse(text);
    Capability c;
    c.identifier = j.at("identifier").get<std::string>();
    c.windows = strings(j, "windows");
    c.local = j.value("local", true);
    c.permissions = strings(j, "permissions");
    return c;
}

ResolvedCapability resolve_capability(const Capability& capability,
                                      const std::vector<PermissionManifest>& manifests) {
    ResolvedCapability r{capability.identifier, capability.windows, capability.local, {}, {}};
    for (const auto& name : capability.permissions) expand(manifests, name, r, 0);
    return r;
}

}  // namespace framework
