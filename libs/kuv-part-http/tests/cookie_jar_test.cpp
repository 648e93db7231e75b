/*
 * Checks the path of a cookie from a response header to a request header: reading HTTP dates,
 * turning a Set-Cookie value into a cookie, matching it against a host and path, and keeping it in
 * a jar. The jar's store reads the headers, replaces or removes cookies, purges expired ones and,
 * if the jar has a file, writes the persistent ones to it. Its cookie_header then picks and orders
 * what goes with a request. The current time is an argument of these calls, so the tests pass a
 * fixed moment or one shortly after it and never depend on the real clock.
 */
#include <kuv/part-http/cookie_jar.hpp>
#include <kuv/part-http/http_date.hpp>
#include <kuv/testing/scoped_env.hpp>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace {

using namespace kuv::http;
using namespace std::chrono_literals;

// Midnight UTC on 1 May 2025.
const WallTime now = std::chrono::sys_days(std::chrono::year_month_day(std::chrono::year(2025), std::chrono::May,
                                                                         std::chrono::day(1)));

// The default scheme is https, so cookies marked Secure are accepted unless a test names another
// scheme.
CookieUrl url(std::string host, std::string path = "/", std::string scheme = "https") {
    return {std::move(scheme), std::move(host), std::move(path)};
}

// The time counts from midnight UTC. The date has to be a real one, as the conversion to days does
// not reject a bad one.
WallTime at(int year, unsigned month, unsigned day, std::chrono::seconds time) {
    return std::chrono::sys_days(
               std::chrono::year_month_day(std::chrono::year(year), std::chrono::month(month), std::chrono::day(day))) +
           time;
}

TEST(HttpDate, ReadsTheThreeForms) {
    const auto expected = at(1994, 11, 6, 8h + 49min + 37s);
    // The forms differ in more than layout: the second has a two-digit year, where 94 must become
    // 1994, and the third has a space-padded day and names no zone.
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun Nov  6 08:49:37 1994"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_http_date(text), expected);
    }
    // A zone other than GMT, a day that does not exist and an hour of 25 are refused, not rolled
    // over into a neighbouring date.
    for (const char* text : {"Sun, 06 Nov 1994 08:49:37 UTC", "Sun, 31 Feb 1994 08:49:37 GMT", "yesterday",
                             "Sun, 06 Nov 1994 25:49:37 GMT", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_http_date(text), std::nullopt);
    }
}

// The clock counts nanoseconds in 64 bits, so its range ends in 2262; later
// (and much earlier) dates are held at its ends rather than wrapping around.
TEST(HttpDate, DatesBeyondTheClocksRangeAreHeldAtItsEnds) {
    const struct {
        const char* text;
        WallTime expected;
    } cases[] = {
        {"Fri, 31 Dec 9999 23:59:59 GMT", WallTime::max()},
        {"Sat, 01 Jan 2263 00:00:00 GMT", WallTime::max()},
        {"Mon, 01 Jan 1601 00:00:00 GMT", WallTime::min()},
        {"Thu, 01 Jan 2260 00:00:00 GMT", at(2260, 1, 1, 0s)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto date = parse_http_date(c.text);
        ASSERT_TRUE(date);
        // Reading the date succeeds even for the year 9999; only the conversion to the system
        // clock holds it at the end. The date in 2260 is still in range and must come through
        // exactly.
        EXPECT_EQ(to_system_time(*date), c.expected);
    }
}

TEST(SetCookie, ReadsTheAttributes) {
    // After name, value, domain, path and expiry, the flags in each Cookie are Secure, HttpOnly
    // and host-only. A cookie without a Domain is host-only. With Domain=.Example.COM the leading
    // dot goes and the case is lowered, giving "example.com" with the last flag false. The default
    // path is cut at the last slash: /a/b/c gives /a/b, and /a gives /.
    const struct {
        std::string name;
        CookieUrl url;
        std::string value;
        std::optional<Cookie> cookie;
    } cases[] = {
        {"no attributes, default path", url("Shop.Example.com", "/a/b/c"), " id = 42 ",
         Cookie{"id", "42", "shop.example.com", "/a/b", std::nullopt, false, false, true, 0}},
        {"default path of /a", url("h", "/a"), "k=v", Cookie{"k", "v", "h", "/", {}, false, false, true, 0}},
        {"path not starting with /", url("h", "/x/y"), "k=v; Path=docs", Cookie{"k", "v", "h", "/x", {}, false, false, true, 0}},
        {"quotes kept, later path wins", url("h"), "k=\"v\"; Path=/a; path=/b",
         Cookie{"k", "\"v\"", "h", "/b", {}, false, false, true, 0}},
        {"domain cookie", url("shop.example.com"), "k=v; Domain=.Example.COM; Secure; HttpOnly",
         Cookie{"k", "v", "example.com", "/", {}, true, true, false, 0}},
        {"domain equal to host", url("example.com"), "k=v; domain=example.com",
         Cookie{"k", "v", "example.com", "/", {}, false, false, false, 0}},
        {"public suffix domain", url("shop.example.co.uk"), "k=v; Domain=co.uk", std::nullopt},
        {"public suffix equal to host: host-only", url("co.uk"), "k=v; Domain=co.uk",
         Cookie{"k", "v", "co.uk", "/", {}, false, false, true, 0}},
        {"public suffix with a final dot equal to host", url("co.uk."), "k=v; Domain=co.uk.",
         Cookie{"k", "v", "co.uk.", "/", {}, false, false, true, 0}},
        {"domain on an address", url("10.0.0.1"), "k=v; Domain=0.0.1", std::nullopt},
        {"domain of another site", url("example.com"), "k=v; Domain=example.org", std::nullopt},
        {"secure over http", url("h", "/", "http"), "k=v; Secure", std::nullopt},
        {"secure over wss", url("h", "/", "wss"), "k=v; Secure", Cookie{"k", "v", "h", "/", {}, true, false, true, 0}},
        {"no equals sign", url("h"), "novalue; Path=/", std::nullopt},
        {"empty name", url("h"), " =v", std::nullopt},
        {"no host", CookieUrl{"file", std::nullopt, "/"}, "k=v", std::nullopt},
    };
    // An expected nullopt means the whole cookie is refused, not just the attribute at fault.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse_set_cookie(c.url, c.value, now), c.cookie);
    }
}

TEST(SetCookie, MaxAgeWinsOverExpires) {
    // Dereferences the result unchecked, so it may only be given values that do yield a cookie.
    const auto expires_of = [](std::string_view value) { return parse_set_cookie(url("h"), value, now)->expires; };
    EXPECT_EQ(expires_of("k=v; Max-Age=60; Expires=Sun, 06 Nov 1994 08:49:37 GMT"), now + 60s);
    // Zero and negative ages give the epoch, which lies before now. The cookie therefore counts as
    // expired, and that is how a server deletes it.
    EXPECT_EQ(expires_of("k=v; Max-Age=0"), WallTime{});
    EXPECT_EQ(expires_of("k=v; Max-Age=-5"), WallTime{});
    EXPECT_EQ(expires_of("k=v; Max-Age=60; Max-Age=soon; Expires=Wed, 09-Jun-2021 10:18:14 GMT"),
              at(2021, 6, 9, 10h + 18min + 14s))
        << "an invalid later Max-Age leaves it unset; the dashed date passes the second parse";
    // An unreadable date costs only the expiry; the cookie itself is kept and has none.
    EXPECT_EQ(expires_of("k=v; Expires=never"), std::nullopt);
    EXPECT_EQ(expires_of("k=v; Max-Age=9223372036854775807"), std::nullopt) << "overflow gives no expiry";
}

TEST(CookieMatch, PathAndDomainRules) {
    // The two cookies differ in the final slash of the path and in the host-only flag, which is
    // true for the second alone.
    const Cookie docs{"k", "v", "example.com", "/docs", {}, false, false, false, 0};
    const Cookie docs_slash{"k", "v", "example.com", "/docs/", {}, false, false, true, 0};
    // A path matches as a prefix only up to a slash: /docs covers /docs/x but not /docsx, and
    // /docs/ does not cover /docs. A host below the domain needs a dot in front of it, so
    // a.example.com matches and badexample.com does not. The last row fails because its cookie is
    // host-only.
    const struct {
        const Cookie& cookie;
        std::string_view host;
        std::string_view path;
        bool matches;
    } cases[] = {
        {docs, "example.com", "/docs", true},       {docs, "example.com", "/docs/", true},
        {docs, "example.com", "/docs/x", true},     {docs, "example.com", "/docsx", false},
        {docs, "a.example.com", "/docs", true},     {docs, "badexample.com", "/docs", false},
        {docs_slash, "example.com", "/docs/x", true}, {docs_slash, "example.com", "/docs", false},
        {docs_slash, "a.example.com", "/docs/x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.host) + std::string(c.path));
        EXPECT_EQ(cookie_matches(c.cookie, now, true, c.host, c.path), c.matches);
    }
    Cookie secure = docs;
    secure.secure = true;
    // The third argument tells whether the connection is secure, and false rules out a Secure
    // cookie.
    EXPECT_FALSE(cookie_matches(secure, now, false, "example.com", "/docs"));
    // The next call passes true for the connection, so only the expiry can make it fail. The bound
    // is inclusive: a cookie that expires exactly now is gone.
    secure.expires = now;
    EXPECT_FALSE(cookie_matches(secure, now, true, "example.com", "/docs")) << "expired at now";
}

TEST(CookieJar, ReplacesDeletesAndOrdersTheHeader) {
    auto jar = CookieJar::create();
    const auto site = url("example.com", "/a/b");
    // The header name is matched in any case. Other headers and a value without an equals sign are
    // passed over, and the cookies around them are still stored.
    jar->store(site, {{"Set-Cookie", "root=1; Path=/"}, {"set-cookie", "a=2; Path=/a"}, {"SET-COOKIE", "z=3; Path=/"},
                      {"Content-Type", "text/plain"}, {"Set-Cookie", "broken"}},
               now);
    // The longer path comes first, so a=2 leads although it was stored second; root and z have
    // equal paths and keep the order in which they were stored.
    EXPECT_EQ(jar->cookie_header(site, now), "a=2; root=1; z=3");

    jar->store(site, {{"Set-Cookie", "root=new; Path=/"}}, now);
    const auto cookies = jar->cookies();
    EXPECT_EQ(cookies.back().value, "new") << "a replacement moves to the end of the list";
    EXPECT_EQ(jar->cookie_header(site, now), "a=2; root=new; z=3") << "but keeps its sequence";

    // Max-Age=0 gives an expiry in the past, so the stored cookie is removed and not replaced by
    // "gone".
    jar->store(site, {{"Set-Cookie", "a=gone; Path=/a; Max-Age=0"}}, now);
    EXPECT_EQ(jar->cookie_header(site, now), "root=new; z=3");
    EXPECT_EQ(jar->cookie_header(url("other.org"), now), std::nullopt);
    EXPECT_EQ(jar->cookie_header(CookieUrl{"https", std::nullopt, "/"}, now), std::nullopt);

    // Expires at now + 10s, so it is already over at the now + 11s used below.
    jar->store(site, {{"Set-Cookie", "short=1; Max-Age=10"}}, now);
    EXPECT_EQ(jar->cookie_header(site, now + 11s), "root=new; z=3") << "expired cookies are skipped";
    // A store without headers still purges. Of the four names used so far, only root and z remain.
    jar->store(site, {}, now + 11s);
    EXPECT_EQ(jar->cookies().size(), 2u) << "and purged by the next store";
}

TEST(CookieJar, ACookieExpiringFarInTheFutureIsKept) {
    auto jar = CookieJar::create();
    const auto site = url("example.com");
    jar->store(site, {{"Set-Cookie", "id=1"}}, now);
    // If the year 9999 wrapped around to a time in the past, this would act as a deletion and the
    // header would be empty.
    jar->store(site, {{"Set-Cookie", "id=2; Expires=Fri, 31 Dec 9999 23:59:59 GMT"}}, now);
    EXPECT_EQ(jar->cookie_header(site, now), "id=2") << "the far date replaces the cookie, it does not delete it";
    ASSERT_EQ(jar->cookies().size(), 1u);
    EXPECT_EQ(jar->cookies().front().expires, WallTime::max());
}

TEST(CookieJar, APublicSuffixHostKeepsItsCookiesToItself) {
    auto jar = CookieJar::create();
    // The Domain equals the host, so the cookie is accepted but made host-only. As a domain cookie
    // it would go to each site under co.uk.
    jar->store(url("co.uk"), {{"Set-Cookie", "k=v; Domain=co.uk"}}, now);
    EXPECT_EQ(jar->cookie_header(url("co.uk"), now), "k=v");
    for (const char* below : {"example.co.uk", "shop.example.co.uk"}) {
        SCOPED_TRACE(below);
        EXPECT_EQ(jar->cookie_header(url(below), now), std::nullopt);
    }
}

TEST(CookieJar, WritesPersistentCookiesToAPrivateFile) {
    kuv::testing::TempDir dir;
    // Neither parent directory exists yet, so the jar has to create them.
    const auto file = dir.path() / "state" / "cookies" / "jar.txt";
    auto jar = CookieJar::create(file);
    // Two of the five must not reach the file: session has no expiry, and the value of tab holds a
    // tab, the character that separates the fields.
    jar->store(url("shop.example.com"),
               {{"Set-Cookie", "session=1"},
                {"Set-Cookie", "sid=abc; Secure; Max-Age=100"},
                {"Set-Cookie", "pref=x; Domain=example.com; Max-Age=100"},
                {"Set-Cookie", "all=y; Secure; HttpOnly; Max-Age=100"},
                {"Set-Cookie", "tab=a\tb; Max-Age=100"}},
               now);
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    // The file holds whole seconds since the epoch: 1746057600 for now, so 1746057700 for these
    // cookies.
    const auto expiry = std::chrono::duration_cast<std::chrono::seconds>((now + 100s).time_since_epoch()).count();
    // The last field joins letters for the flags: s for Secure, h for HttpOnly, o for host-only.
    // So sid gives "so" and all gives "sho", while pref, a domain cookie with neither attribute,
    // ends in an empty field after its tab.
    EXPECT_EQ(text.str(), fmt::format("sid\tabc\tshop.example.com\t/\t{0}\tso\n"
                                      "pref\tx\texample.com\t/\t{0}\t\n"
                                      "all\ty\tshop.example.com\t/\t{0}\tsho\n",
                                      expiry));
    EXPECT_NE(jar->cookie_header(url("shop.example.com"), now).value_or("").find("tab=a\tb"), std::string::npos)
        << "a cookie that cannot be written still goes with requests";

    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits. Only the owner may read or write the file, and only the
    // owner may enter its directory.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A finished write must leave no partial file beside the real one.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "state" / "cookies" / "jar.partial"));
}

}  // namespace
