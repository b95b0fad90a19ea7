// The application context: identity, version, policy and permission set.
#include <gtest/gtest.h>

#include "context/context.h"
#include "framework/bridge/core_permissions.h"
#include "framework/semver.h"

namespace {

// The context is built once, on the first call, and the same const object serves the tests below,
// so references and pointers taken into it stay valid for the whole run.
const framework::Context& ctx() {
    static const framework::Context c = context::create_context(framework::embedded_asset_set());
    return c;
}

// Rows marked false give only the text and the flag; their other members are zero or null and are
// not read. Numeric parts may not start with a zero, and neither may an all-digit pre-release
// part: "1.2.3-01" is refused, while "0a" passes because it holds a letter. The last row has
// twenty digits, more than a uint64_t can hold, and must be refused rather than wrapped.
TEST(SemVer, Parses) {
    struct Case {
        const char* text;
        bool ok;
        uint64_t major, minor, patch;
        const char* pre;
        const char* build;
    } cases[] = {
        {"1.0.0", true, 1, 0, 0, "", ""},
        {"10.20.30", true, 10, 20, 30, "", ""},
        {"1.2.3-beta.1", true, 1, 2, 3, "beta.1", ""},
        {"1.2.3+build.5", true, 1, 2, 3, "", "build.5"},
        {"1.2.3-rc.1+exp.sha.5114f85", true, 1, 2, 3, "rc.1", "exp.sha.5114f85"},
        {"1.2.3-0a", true, 1, 2, 3, "0a", ""},
        {"1.2", false},
        {"1.2.3.4", false},
        {"01.2.3", false},
        {"1.2.3-", false},
        {"1.2.3-01", false},
        {"1.2.3+", false},
        {"1.2.3-a..b", false},
        {"v1.2.3", false},
        {"1.2.x", false},
        {"", false},
        {"99999999999999999999.0.0", false},
    };
    for (const auto& c : cases) {
        auto v = framework::parse_semver(c.text);
        // This has to be an ASSERT: if a valid text came back empty, going on would dereference an
        // empty optional below.
        ASSERT_EQ(v.has_value(), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(v->major, c.major) << c.text;
        EXPECT_EQ(v->minor, c.minor) << c.text;
        EXPECT_EQ(v->patch, c.patch) << c.text;
        EXPECT_EQ(v->pre, c.pre) << c.text;
        EXPECT_EQ(v->build, c.build) << c.text;
    }
}

TEST(Context, IdentityAndPackage) {
    EXPECT_EQ(ctx().identity.product_name, "Marlix Notes");
    EXPECT_EQ(ctx().identity.main_binary_name, "marlix-notes");
    EXPECT_EQ(ctx().identity.identifier, "uk.marlix.notes");
    EXPECT_EQ(ctx().identity.version, "1.0.0");
    EXPECT_EQ(ctx().package.version, (framework::SemVer{1, 0, 0, "", ""}));
    EXPECT_EQ(ctx().package.authors, "Marlix");
    EXPECT_EQ(ctx().package.description, "Marlix Notes for desktop");
    EXPECT_EQ(ctx().package.package_name, "marlix-notes");
    EXPECT_TRUE(ctx().global_page_api);
}

// The notes origin is given with its scheme and yields two sources, itself and its WebSocket twin:
// https brings wss, http brings ws. The sign-in host is given bare and gets https in front, even
// when it is a loopback address. The third setting adds no source of its own.
TEST(ContentPolicy, ExactTextForTheBuildSettings) {
    context::BuildSettings release{"https://notes.marlix.uk", "id.marlix.uk", "marlix.uk"};
    EXPECT_EQ(context::content_policy(release).text(),
              "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
              "img-src 'self' data: blob:; media-src 'self' blob:; font-src 'self'; "
              "connect-src 'self' https://notes.marlix.uk wss://notes.marlix.uk https://id.marlix.uk; "
              "frame-src 'self' blob:; object-src 'none'");
    // A development build pointed at the local service opens exactly that origin.
    context::BuildSettings dev{"http://127.0.0.1:8787", "127.0.0.1:8788", "marlix.uk"};
    // The search text starts at the directive's name and ends with its semicolon, so an additional
    // source anywhere in connect-src would make it fail.
    EXPECT_NE(context::content_policy(dev).text().find(
                  "connect-src 'self' http://127.0.0.1:8787 ws://127.0.0.1:8787 https://127.0.0.1:8788;"),
              std::string::npos);
    // The compiled-in context uses the build's own settings.
    EXPECT_EQ(ctx().content_policy->text(), context::content_policy(context::build_settings()).text());
    EXPECT_EQ(context::build_settings().notes_origin, MARLIX_NOTES_ORIGIN);
}

// In script-src the result is 'self', then the sources already there, then the first list, then
// the second. The other directives come out unchanged and in their old order. An empty second list
// adds nothing.
TEST(ContentPolicy, ForPageAddsSelfAndDigestsToScriptsOnly) {
    framework::ContentPolicy p{
        {{"default-src", {"'self'"}}, {"script-src", {"https://cdn"}}, {"style-src", {"'self'"}}}};
    auto page = p.for_page({"'sha256-a'", "'sha256-b'"}, {"'sha256-inline'"});
    EXPECT_EQ(page.text(),
              "default-src 'self'; script-src 'self' https://cdn 'sha256-a' 'sha256-b' 'sha256-inline'; "
              "style-src 'self'");
    // 'self' is not repeated when already present.
    framework::ContentPolicy q{{{"script-src", {"'self'"}}}};
    EXPECT_EQ(q.for_page({"'sha256-a'"}, {}).text(), "script-src 'self' 'sha256-a'");
}

// Six commands with one allow and one deny permission each make twelve. Together with the counts
// below this leaves no room for a thirteenth, unlisted permission.
TEST(Permissions, AppManifestHasTwelvePermissionsAndNoDefault) {
    const framework::PermissionManifest* app = nullptr;
    for (const auto& m : ctx().manifests)
        if (m.identifier == framework::app_manifest_key) app = &m;
    // The checks below dereference the pointer, so a missing manifest has to end the test here.
    ASSERT_NE(app, nullptr);
    EXPECT_TRUE(app->sets.empty());
    ASSERT_EQ(app->permissions.size(), 12u);
    const char* commands[] = {"app_info", "app_ready", "notify", "open_external", "save_file", "sign_in"};
    for (const char* cmd : commands) {
        std::string kebab = cmd;
        // Identifiers use hyphens while the lists inside them keep the command's own name:
        // "save_file" is looked up as "allow-save-file", but its allow list holds "save_file".
        std::replace(kebab.begin(), kebab.end(), '_', '-');
        // Counting instead of stopping at the first match catches a duplicate as well as an
        // absence.
        int allow = 0, deny = 0;
        for (const auto& p : app->permissions) {
            if (p.identifier == "allow-" + kebab) {
                ++allow;
                EXPECT_EQ(p.allow, std::vector<std::string>{cmd});
                EXPECT_TRUE(p.deny.empty());
            }
            if (p.identifier == "deny-" + kebab) {
                ++deny;
                EXPECT_EQ(p.deny, std::vector<std::string>{cmd});
                EXPECT_TRUE(p.allow.empty());
            }
        }
        EXPECT_EQ(allow, 1) << cmd;
        EXPECT_EQ(deny, 1) << cmd;
    }
}

// The sets are compared whole, so a command too many fails just as one too few does. A new command
// for the main window has to be added here as well as to the permission test above.
TEST(Permissions, MainCapabilityResolvesToSixCommandsAndTheEventGroup) {
    const auto& cap = ctx().capability;
    EXPECT_EQ(cap.identifier, "main");
    EXPECT_EQ(cap.windows, std::vector<std::string>{"main"});
    EXPECT_TRUE(cap.local);
    std::set<std::string> expected{"app_info",
                                   "app_ready",
                                   "notify",
                                   "open_external",
                                   "save_file",
                                   "sign_in",
                                   std::string(framework::event_listen_command),
                                   std::string(framework::event_unlisten_command),
                                   std::string(framework::event_emit_command)};
    EXPECT_EQ(cap.allowed, expected);
    EXPECT_TRUE(cap.denied.empty());
}

// An unknown name is an error, not something to skip: the first capability names a permission that
// is not there, the second a manifest that is not there, and both must throw.
TEST(Permissions, ResolutionFailsOnUnknownNames) {
    auto manifests = framework::core_manifests();
    framework::Capability bad{"x", {"main"}, true, {"core:event:allow-teleport"}};
    EXPECT_THROW(framework::resolve_capability(bad, manifests), std::runtime_error);
    framework::Capability unknown_manifest{"x", {"main"}, true, {"nope:default"}};
    EXPECT_THROW(framework::resolve_capability(unknown_manifest, manifests), std::runtime_error);
}

}  // namespace
