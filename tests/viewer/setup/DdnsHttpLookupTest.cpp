#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <sstream>

#include "tests/viewer/setup/LoopbackHttpServer.h"
#include "viewer/setup/net/DdnsCommand.h"
#include "viewer/setup/net/DdnsHttpClient.h"

namespace dvr::setup {
namespace {

QByteArray ok(const QByteArray& body) {
    return LoopbackHttpServer::response("200 OK", body);
}

TEST(DdnsHttpLookupTest, AnswerIsJudgedAndTheRequestCarriesTheAgentAndAcceptHeaders) {
    LoopbackHttpServer server([](const QByteArray& path) {
        if (path.startsWith("/ip")) {
            return ok(" 10.1.2.3:8000\r\n");
        }
        if (path == "/missing") {
            return LoopbackHttpServer::response("404 Not Found", "<html><body>NOT FOUND</body></html>");
        }
        if (path == "/empty404") {
            return LoopbackHttpServer::response("404 Not Found", "");
        }
        if (path == "/html") {
            return ok("<html><head></head><body>NOT FOUND</body></html>");
        }
        return ok("10.1.2.3:70000");
    });
    DdnsLookupOutcome outcome = DdnsHttpClient::lookupBlocking(server.url("/ip?m=a%20b"), 5000);
    EXPECT_TRUE(outcome.answer.ok) << outcome.answer.message;
    EXPECT_EQ(outcome.answer.address, "10.1.2.3");
    EXPECT_EQ(outcome.answer.port, "8000");
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray head = server.requests().front();
    EXPECT_TRUE(head.startsWith("GET /ip?m=a%20b HTTP/1.")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nAccept: */*")) << head.constData();
    EXPECT_TRUE(head.contains("\r\nUser-Agent: Mozilla/4.0 (compatible; )")) << head.constData();

    outcome = DdnsHttpClient::lookupBlocking(server.url("/html"), 5000);
    EXPECT_FALSE(outcome.answer.ok);
    EXPECT_EQ(outcome.answer.message, "NOT FOUND");
    outcome = DdnsHttpClient::lookupBlocking(server.url("/missing"), 5000);
    EXPECT_FALSE(outcome.answer.ok);
    EXPECT_EQ(outcome.answer.message, "NOT FOUND");
    outcome = DdnsHttpClient::lookupBlocking(server.url("/empty404"), 5000);
    EXPECT_FALSE(outcome.answer.ok);
    EXPECT_NE(outcome.answer.message.find("404"), std::string::npos) << outcome.answer.message;
    outcome = DdnsHttpClient::lookupBlocking(server.url("/badport"), 5000);
    EXPECT_FALSE(outcome.answer.ok);
    EXPECT_FALSE(outcome.answer.message.empty());
}

TEST(DdnsHttpLookupTest, TransportFailuresGiveTheirReason) {
    // A port nobody listens on: the server is closed again before the lookup.
    QString closedBase;
    {
        LoopbackHttpServer gone([](const QByteArray&) { return QByteArray(); });
        closedBase = gone.base();
    }
    DdnsLookupOutcome outcome =
        DdnsHttpClient::lookupBlocking((closedBase + QStringLiteral("/ip")).toStdString(), 5000);
    EXPECT_FALSE(outcome.answer.ok);
    EXPECT_FALSE(outcome.answer.message.empty());

    outcome = DdnsHttpClient::lookupBlocking("ftp://127.0.0.1/ip", 5000);
    EXPECT_NE(outcome.answer.message.find("not supported"), std::string::npos) << outcome.answer.message;
    outcome = DdnsHttpClient::lookupBlocking("gopher://127.0.0.1/", 5000);
    EXPECT_FALSE(outcome.answer.message.empty());
}

TEST(DdnsHttpLookupTest, NoFailureTextShowsTheAddressUserOrPassword) {
    LoopbackHttpServer server([](const QByteArray& path) {
        if (path == "/loop") {
            return LoopbackHttpServer::response("302 Found", "", "Location: /loop\r\n");
        }
        return LoopbackHttpServer::response("404 Not Found", "");
    });
    LoopbackHttpServer silent([](const QByteArray&) { return QByteArray(); });
    QString closedBase;
    {
        LoopbackHttpServer gone([](const QByteArray&) { return QByteArray(); });
        closedBase = gone.base();
    }
    const auto withSecret = [](const QString& base, const char* path) {
        return (QStringLiteral("http://admin:Zq7secret@") + base.mid(7) + QLatin1String(path)).toStdString();
    };
    const std::string urls[] = {
        withSecret(server.base(), "/missing"), withSecret(server.base(), "/loop"),
        withSecret(closedBase, "/ip"),         withSecret(silent.base(), "/ip"),
        "ftp://admin:Zq7secret@127.0.0.1/ip",  "http://admin:Zq7secret@127.0.0.1:99999/ip"};
    for (const std::string& url : urls) {
        const DdnsLookupOutcome outcome = DdnsHttpClient::lookupBlocking(url, 300);
        EXPECT_FALSE(outcome.answer.ok) << url;
        EXPECT_FALSE(outcome.answer.message.empty()) << url;
        EXPECT_EQ(outcome.answer.message.find("Zq7secret"), std::string::npos) << outcome.answer.message;
        EXPECT_EQ(outcome.answer.message.find("admin:"), std::string::npos) << outcome.answer.message;
        EXPECT_EQ(outcome.url.find("Zq7secret"), std::string::npos) << outcome.url;
    }
}

TEST(DdnsHttpLookupTest, SilentServerTimesOutAndALookupCanBeCancelled) {
    LoopbackHttpServer silent([](const QByteArray&) { return QByteArray(); });
    const DdnsLookupOutcome outcome = DdnsHttpClient::lookupBlocking(silent.url("/ip"), 200);
    EXPECT_FALSE(outcome.answer.ok);
    EXPECT_NE(outcome.answer.message.find("No answer"), std::string::npos) << outcome.answer.message;

    DdnsHttpClient client;
    QSignalSpy spy(&client, &DdnsHttpClient::finished);
    client.start(silent.url("/ip"));
    EXPECT_TRUE(client.running());
    EXPECT_EQ(spy.count(), 0) << "the outcome never arrives inside start()";
    ASSERT_TRUE(waitUntil([&] { return silent.requests().size() == 2; }));
    client.cancel();
    EXPECT_FALSE(client.running());
    ASSERT_TRUE(waitUntil([&] { return spy.count() == 1; }));
    EXPECT_TRUE(spy.front().front().value<DdnsLookupOutcome>().cancelled);
}

TEST(DdnsHttpLookupTest, HugeBodyIsReadOnlyToItsFirst64KiB) {
    const QByteArray huge = "<html><body>" + QByteArray(10 * 1024 * 1024, 'x') + "</body></html>";
    LoopbackHttpServer server([&](const QByteArray&) { return ok(huge); });
    const DdnsLookupOutcome outcome = DdnsHttpClient::lookupBlocking(server.url("/"), 5000);
    EXPECT_FALSE(outcome.answer.ok);
    EXPECT_EQ(outcome.answer.message.size(), DdnsLookup::kMaxAnswerChars);
}

TEST(DdnsHttpLookupTest, RedirectsAreFollowedThreeTimesWithinTheScheme) {
    LoopbackHttpServer server([](const QByteArray& path) {
        const auto redirect = [](const QByteArray& location) {
            return LoopbackHttpServer::response("302 Found", "", "Location: " + location + "\r\n");
        };
        if (path.startsWith("/hop")) {
            const int left = path.mid(4).toInt();
            return left == 0 ? ok("10.0.0.9:9000") : redirect("/hop" + QByteArray::number(left - 1));
        }
        if (path == "/tohttps") {
            return redirect("https://127.0.0.1:1/ip");
        }
        return ok("none");
    });
    DdnsLookupOutcome outcome = DdnsHttpClient::lookupBlocking(server.url("/hop3"), 5000);
    EXPECT_TRUE(outcome.answer.ok) << outcome.answer.message;
    EXPECT_EQ(outcome.answer.port, "9000");
    outcome = DdnsHttpClient::lookupBlocking(server.url("/hop4"), 5000);
    EXPECT_FALSE(outcome.answer.ok);
    EXPECT_NE(outcome.answer.message.find("redirect"), std::string::npos) << outcome.answer.message;
    outcome = DdnsHttpClient::lookupBlocking(server.url("/tohttps"), 5000);
    EXPECT_FALSE(outcome.answer.ok);
    EXPECT_NE(outcome.answer.message.find("scheme"), std::string::npos) << outcome.answer.message;
}

TEST(DdnsHttpLookupTest, CommandPrintsAddressAndPortOrJsonOrTheFailureOnOneLine) {
    LoopbackHttpServer server([](const QByteArray& path) {
        return path == "/q?m=m%201&n=shop"
                   ? ok("dvr.example.net:8000\n")
                   : LoopbackHttpServer::response("200 OK", "<body>NO\r\nSUCH\x1b[2J</body>");
    });
    DdnsCommandOptions options;
    options.urlTemplate = server.url("/q?m=[0]&n=[1]");
    options.memberId = "m 1";
    options.name = "shop";
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runDdnsCommand(options, out, err), 0);
    EXPECT_EQ(out.str(), "dvr.example.net:8000\n");
    options.json = true;
    out.str("");
    EXPECT_EQ(runDdnsCommand(options, out, err), 0);
    EXPECT_EQ(out.str(), "{\"address\":\"dvr.example.net\",\"port\":8000,\"url\":\"" +
                             server.url("/q?m=m%201&n=shop") + "\"}\n");
    options.name = "other";
    out.str("");
    EXPECT_EQ(runDdnsCommand(options, out, err), 1);
    EXPECT_EQ(out.str(), "");
    // Line breaks as blanks; the escape that would clear the terminal is shown, not sent.
    EXPECT_EQ(err.str(), "NO  SUCH\\x1B[2J\n");
}

// The command-line tool against the same kind of server: output, exit codes and the usage check.
TEST(DdnsHttpLookupTest, VistrelctlDdnsPrintsTheAnswerAndExitsWithItsVerdict) {
    LoopbackHttpServer server([](const QByteArray& path) {
        return path == "/ip/shop" ? ok("127.0.0.1:8000\r\n") : ok("<html><body>NOT FOUND</body></html>");
    });
    struct Run {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    const auto run = [](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(VISTRELCTL_PROGRAM), arguments);
        Run result;
        if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.exitCode = process.exitCode();
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    };
    const QString urlTemplate = QString::fromStdString(server.url("/ip/[1]"));
    Run result =
        run({QStringLiteral("ddns"), QStringLiteral("--template"), urlTemplate, QStringLiteral("--member"),
             QStringLiteral("m"), QStringLiteral("--name"), QStringLiteral("shop")});
    EXPECT_EQ(result.exitCode, 0) << result.err.constData();
    EXPECT_EQ(result.out, "127.0.0.1:8000\n");
    result = run({QStringLiteral("ddns"), QStringLiteral("--template"), urlTemplate, QStringLiteral("--name"),
                  QStringLiteral("other"), QStringLiteral("--json")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "NOT FOUND\n");
    result = run({QStringLiteral("ddns"), QStringLiteral("--member"), QStringLiteral("m")});
    EXPECT_EQ(result.exitCode, 2) << "a missing template is a usage error";
}

}  // namespace
}  // namespace dvr::setup
