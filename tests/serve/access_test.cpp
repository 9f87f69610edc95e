/*
 * Checks admit, which judges a request by its method, target and header token against the expected
 * token, and fresh_token, which makes such tokens. The table pairs each request with the status it
 * must get.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "serve/access.h"

using namespace yammo;

namespace {

const std::string serve_token = "0123456789abcdef0123456789abcdef";

TEST(Access, OnlyTheKnownPathsWithTheirMethodsAndTheTokenGoThrough) {
    const std::string q = "?token=" + serve_token;
    const struct {
        const char* method;
        std::string target;
        std::string header;
        // 0 lets the request through; 401 means no token was given, 403 a wrong one, 404 an
        // unknown path and 405 a method the path does not take. An empty token, or one under
        // another name such as tokens, counts as none. Paths are compared as written, so
        // /%61udio/input is unknown although it decodes to /audio/input.
        int status;
    } cases[] = {
        {"GET", "/" + q, "", 0},
        {"HEAD", "/report" + q, "", 0},
        {"GET", "/audio/input?v=3&token=" + serve_token, "", 0},
        {"POST", "/api/settings", serve_token, 0},
        {"GET", "/", "", 401},
        {"GET", "/?token=", "", 401},
        {"GET", "/?token=" + serve_token.substr(1), "", 403},
        {"GET", "/?token=" + serve_token + "0", "", 403},
        {"GET", "/" + q, "ffffffffffffffffffffffffffffffff", 403}, // the header's, when given, decides
        {"GET", "/?tokens=" + serve_token, "", 401},
        {"GET", "/../etc/passwd" + q, "", 404},
        {"GET", "//etc/passwd" + q, "", 404},
        {"GET", "/audio/input/../../etc/passwd" + q, "", 404},
        {"GET", "/%61udio/input" + q, "", 404},
        {"GET", "/audio%2Finput" + q, "", 404},
        {"GET", "http://127.0.0.1/audio/input" + q, "", 404},
        {"GET", "/etc/passwd" + q, "", 404},
        {"GET", "/report/" + q, "", 404},
        {"POST", "/" + q, "", 405},
        {"PUT", "/api/settings" + q, "", 405},
        {"DELETE", "/api/save" + q, "", 405},
        {"GET", "/api/save" + q, "", 405},
        {"POST", "/api/save", "", 401},
    };
    for (const auto& c : cases) {
        const access_answer a = admit(c.method, c.target, c.header, serve_token);
        EXPECT_EQ(a.status, c.status) << c.method << ' ' << c.target << " header " << c.header;
    }
}

TEST(Access, ATokenIs128RandomBitsInHex) {
    std::set<std::string> seen;
    // Among 128-bit random values a repeat in 20 draws is practically impossible, so a smaller set
    // means the tokens are not random.
    for (int k = 0; k < 20; ++k) {
        const std::string t = fresh_token();
        ASSERT_EQ(t.size(), 32U);
        EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos) << t;
        seen.insert(t);
    }
    EXPECT_EQ(seen.size(), 20U);
}

} // namespace
