#include "bridge/http/MhdServer.h"

#include "bridge/ChannelFeed.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace dvr::bridge {
namespace {

// A client socket on loopback; closed with the object unless closed before.
class Client {
public:
    explicit Client(uint16_t port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~Client() { close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return m_connected; }
    void send(const std::string& text) const {
        ASSERT_EQ(::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
    }
    void get(const std::string& path) const { send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"); }
    // Reads what has arrived without waiting; false once the server closed the connection.
    bool readAvailable() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                m_received.append(buffer, size_t(n));
                continue;
            }
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    const std::string& received() const { return m_received; }
    void close() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
    bool m_connected = false;
    std::string m_received;
};

// A server answering "/hello" with a text and "/stream" with a stream of one channel, on a clock the
// test moves by hand.
class MhdServerTest : public ::testing::Test {
protected:
    void start(int perAddressLimit = 0) {
        HttpServerOptions options;
        options.port = 0;
        options.perAddressLimit = perAddressLimit;
        std::string error;
        ASSERT_TRUE(m_server.start(options, error)) << error;
    }

    // As the bridge stops: the streams end and the server sends their last bytes before it closes.
    void TearDown() override {
        feed.shutdown();
        for (int i = 0; i < 3; ++i)
            m_server.run();
        m_server.stop();
    }

    // Runs the server until `done()` holds; false when the state never came.
    template <typename Condition>
    bool runUntil(Condition done) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kStateWaitMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            m_server.run();
            pollfd fd{m_server.pollFd(), POLLIN, 0};
            ::poll(&fd, 1, 10);
        }
        return true;
    }

    HttpReply handle(const HttpRequest& request) {
        HttpReply reply;
        if (request.path == "/stream") {
            auto client = std::make_shared<StreamClient>();
            feed.attach(*client, nowMs);
            streams.push_back(client);
            reply.contentType = "multipart/x-mixed-replace; boundary=" + std::string(kPartBoundary);
            reply.stream = client;
        } else {
            reply.contentType = "text/plain";
            reply.body = "hello";
        }
        return reply;
    }

    int64_t nowMs = 0;
    ChannelFeed feed;
    std::vector<std::weak_ptr<StreamClient>> streams;
    MhdServer m_server{
        [this](const HttpRequest& request, const std::function<void()>&) { return handle(request); },
        [this] { return nowMs; }};
};

// Half a certificate pair asks for HTTPS all the same: the start fails rather than serving plain HTTP.
TEST_F(MhdServerTest, AKeyWithoutItsCertificateFailsTheStart) {
    HttpServerOptions options;
    options.port = 0;
    options.tlsKeyPem = "-----BEGIN PRIVATE KEY-----\n";
    std::string error;
    EXPECT_FALSE(m_server.start(options, error));
    EXPECT_FALSE(error.empty());
}

// A recorder that is down sends no pictures, so nothing ever wakes the streams of its channels: a viewer
// that gives up and closes must still lose its place, or enough of them refuse every new stream.
TEST_F(MhdServerTest, StreamWaitingForAPictureEndsWhenItsClientHasGone) {
    start();
    Client gone(m_server.port()), staying(m_server.port());
    ASSERT_TRUE(gone.connected() && staying.connected());
    gone.get("/stream");
    staying.get("/stream");
    ASSERT_TRUE(runUntil([&] {
        return streams.size() == 2 && !streams[0].expired() && streams[0].lock()->idle() &&
               !streams[1].expired() && streams[1].lock()->idle();
    }));
    ASSERT_EQ(feed.clientCount(), 2u);

    gone.close();
    nowMs += MhdServer::kGoneCheckMs;
    ASSERT_TRUE(runUntil([&] { return feed.clientCount() == 1; }));
    EXPECT_TRUE(streams[0].expired());

    // The client still there keeps its stream and gets the next picture.
    feed.publish(makePicture(std::vector<uint8_t>(300, 0xAB), 720, 240, 1700000000123, feed.nextSequence()),
                 nowMs);
    ASSERT_TRUE(runUntil([&] {
        return staying.readAvailable() && staying.received().find("X-Timestamp") != std::string::npos;
    }));
    EXPECT_EQ(feed.clientCount(), 1u);
}

TEST_F(MhdServerTest, OneAddressHoldsNoMoreConnectionsThanItsLimit) {
    start(2);
    Client first(m_server.port()), second(m_server.port()), third(m_server.port());
    ASSERT_TRUE(first.connected() && second.connected() && third.connected());
    // The third is closed by the server as soon as it is accepted.
    ASSERT_TRUE(runUntil([&] { return !third.readAvailable(); }));
    EXPECT_EQ(third.received(), "");
    first.get("/hello");
    second.get("/hello");
    auto answered = [](Client& client) {
        return client.readAvailable() && client.received().find("hello") != std::string::npos;
    };
    ASSERT_TRUE(runUntil([&] { return answered(first) && answered(second); }));
}

}  // namespace
}  // namespace dvr::bridge
