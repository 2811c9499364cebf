#include <gtest/gtest.h>

#include "viewer/setup/DdnsLookup.h"

namespace dvr::setup {
namespace {

TEST(DdnsLookupTest, TemplateReplacesEveryPlaceholderAndEncodesWhatAUrlWouldMisread) {
    EXPECT_EQ(DdnsLookup::requestUrl("http://127.0.0.1/ip.php", "m", "n"), "http://127.0.0.1/ip.php");
    EXPECT_EQ(DdnsLookup::requestUrl("http://h/q?id=[0]&n=[1]&again=[0]", "m1", "dvr"),
              "http://h/q?id=m1&n=dvr&again=m1");
    EXPECT_EQ(DdnsLookup::requestUrl("http://h/?a=[0]&b=[1]", "a b&c", "x#y?z/w"),
              "http://h/?a=a%20b%26c&b=x%23y%3Fz%2Fw");
    // Text put in is not searched again.
    EXPECT_EQ(DdnsLookup::requestUrl("[0]", "[1]", "x"), "%5B1%5D");
    EXPECT_EQ(DdnsLookup::requestUrl("[0][1", "a", "b"), "a[1");
}

TEST(DdnsLookupTest, UrlSplitsIntoSchemeUserHostPortAndPath) {
    struct Case {
        const char* url;
        UrlParts parts;
    };
    const Case cases[] = {
        {"http://127.0.0.1/ip?x=1", {UrlScheme::Http, "http", "", "", "127.0.0.1", 80, "/ip?x=1"}},
        {"HTTPS://dns.example.org", {UrlScheme::Https, "https", "", "", "dns.example.org", 443, "/"}},
        {"ftp://u:p@files.example.org/a", {UrlScheme::Ftp, "ftp", "u", "p", "files.example.org", 21, "/a"}},
        {"127.0.0.1:8080/lookup", {UrlScheme::Http, "http", "", "", "127.0.0.1", 8080, "/lookup"}},
        {"http://user@h:81?q=1", {UrlScheme::Http, "http", "user", "", "h", 81, "/?q=1"}},
        {"http://[::1]:8080/x#frag", {UrlScheme::Http, "http", "", "", "::1", 8080, "/x"}},
    };
    for (const Case& c : cases) {
        const auto parts = DdnsLookup::splitUrl(c.url);
        ASSERT_TRUE(parts) << c.url;
        EXPECT_EQ(*parts, c.parts) << c.url;
    }
    for (const char* bad : {"gopher://h/", "http://h:0/", "http://h:65536/", "http://h:8x/", "http://", ""}) {
        UrlError error;
        EXPECT_FALSE(DdnsLookup::splitUrl(bad, &error)) << bad;
        EXPECT_FALSE(error.message.empty()) << bad;
    }
}

TEST(DdnsLookupTest, AnswerWithAColonIsAnAddressAndPort) {
    LookupAnswer answer = DdnsLookup::judgeAnswer("10.1.2.3:8000");
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.address, "10.1.2.3");
    EXPECT_EQ(answer.port, "8000");
    answer = DdnsLookup::judgeAnswer("  dvr-7.example.net:50000\r\n");
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.address, "dvr-7.example.net");
    EXPECT_EQ(answer.port, "50000");
}

TEST(DdnsLookupTest, AnswerWithoutAColonIsTheServicesMessage) {
    LookupAnswer answer = DdnsLookup::judgeAnswer("<html><body>NOT FOUND</body></html>");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.message, "NOT FOUND");
    EXPECT_TRUE(answer.address.empty());
    EXPECT_EQ(DdnsLookup::judgeAnswer("<HTML><BODY>\n  No such member\n</BODY></HTML>").message,
              "No such member");
    EXPECT_EQ(DdnsLookup::judgeAnswer("member unknown").message, "member unknown");
    EXPECT_EQ(DdnsLookup::judgeAnswer("<body>" + std::string(200, 'x') + "</body>").message,
              std::string(127, 'x'));
    // Cut to 259 characters before the body is searched: the end tag is then gone.
    EXPECT_EQ(DdnsLookup::judgeAnswer(std::string(300, 'y')).message, std::string(259, 'y'));
    // 8-bit text is read as Windows-1252.
    EXPECT_EQ(DdnsLookup::judgeAnswer("<body>Gr\xFC\xDF"
                                      "e</body>")
                  .message,
              "Grüße");
    EXPECT_FALSE(DdnsLookup::judgeAnswer(" \r\n ").message.empty())
        << "an empty answer is never an empty message";
    EXPECT_EQ(DdnsLookup::judgeAnswer("<html><body> </body></html>").message, "<html><body> </body></html>");
}

TEST(DdnsLookupTest, AnswerWithABadAddressOrPortIsRefused) {
    for (const char* body :
         {"10.1.2.3:0", "10.1.2.3:65536", "10.1.2.3:", "10.1.2.3:80x", ":8000", "0.0.0.0:8000",
          "10.1.2.300:8000", "bad host:8000", "<html><body>Error: 12</body></html>"}) {
        const LookupAnswer answer = DdnsLookup::judgeAnswer(body);
        EXPECT_FALSE(answer.ok) << body;
        EXPECT_FALSE(answer.message.empty()) << body;
    }
    EXPECT_NE(DdnsLookup::judgeAnswer("<html><body>Error: 12</body></html>").message.find("Error: 12"),
              std::string::npos);
}

TEST(DdnsLookupTest, HostNamesUpTo255CharactersAndIpv4Addresses) {
    std::string longName;
    while (longName.size() + 64 <= 255) {
        longName += std::string(63, 'a') + ".";
    }
    longName += "b";
    ASSERT_LE(longName.size(), 255u);
    EXPECT_TRUE(DdnsLookup::isValidHost(longName));
    EXPECT_FALSE(DdnsLookup::isValidHost(longName + std::string(300 - longName.size(), 'c')));
    for (const char* good : {"127.0.0.1", "255.255.255.255", "localhost", "dvr.example.net.", "a-b.c"}) {
        EXPECT_TRUE(DdnsLookup::isValidHost(good)) << good;
    }
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "-a.b", "a-.b", "a..b", "a_b", "a b"}) {
        EXPECT_FALSE(DdnsLookup::isValidHost(bad)) << bad;
    }
    EXPECT_FALSE(DdnsLookup::isValidHost(std::string(64, 'x') + ".net"))
        << "a label has at most 63 characters";
}

TEST(DdnsLookupTest, CredentialsAreFoundAndKeptOutOfDisplayedText) {
    EXPECT_EQ(DdnsLookup::displayUrl("http://user:pw@ddns.example:8080/a@b?x=[0]"),
              "http://ddns.example:8080/a@b?x=[0]");
    EXPECT_EQ(DdnsLookup::displayUrl("user@ddns.example/x"), "ddns.example/x");
    EXPECT_EQ(DdnsLookup::displayUrl("https://ddns.example/q?mail=a@b"), "https://ddns.example/q?mail=a@b");

    EXPECT_TRUE(DdnsLookup::hasCredentials(" https://u:p@h/"));
    EXPECT_FALSE(DdnsLookup::hasCredentials("http://h/?who=a@b"));
    EXPECT_TRUE(DdnsLookup::sendsCredentialsInClear("http://u:p@h/[0]"));
    EXPECT_TRUE(DdnsLookup::sendsCredentialsInClear("u:p@h/[0]"));  // no scheme: http
    EXPECT_FALSE(DdnsLookup::sendsCredentialsInClear("HTTPS://u:p@h/[0]"));
    EXPECT_FALSE(DdnsLookup::sendsCredentialsInClear("http://h/[0]"));

    const std::string url = "http://me:hunter22@h.example/ip";
    EXPECT_EQ(DdnsLookup::hideCredentials("Error transferring " + url + " - server replied: hunter22", url),
              "Error transferring http://h.example/ip - server replied: ***");
    EXPECT_EQ(DdnsLookup::hideCredentials("nothing to hide", "http://h/"), "nothing to hide");

    UrlError error;
    EXPECT_FALSE(DdnsLookup::splitUrl("http://me:hunter22@h.example:0/", &error));
    EXPECT_EQ(error.message.find("hunter22"), std::string::npos) << error.message;
}

}  // namespace
}  // namespace dvr::setup
