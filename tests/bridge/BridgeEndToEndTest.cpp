// vistrel-bridge as a program over loopback, against the recorder simulator:
// streams read by ffmpeg, sixteen streams at once, snapshots, the recorder
// restarted under open streams, hostile clients beside a good one,
// authentication, the page in headless Chromium and the service unit.
#include "tests/support/LoggedSimulator.h"
#include "tools/synth/Synth.h"

#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <crypt.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dvr::bridge {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

fs::path binDir() {
    if (const char* env = std::getenv("DVR_BIN_DIR"))
        return env;
    return DVR_BIN_DIR_DEFAULT;
}

fs::path scratchDir(const std::string& name) {
    const fs::path base =
        fs::temp_directory_path() / ("bridge-e2e-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(base);
    fs::create_directories(base);
    return base;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Output of a shell command (stdout), with its exit status.
std::string runCommand(const std::string& command, int* status = nullptr) {
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int rc = ::pclose(pipe);
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return output;
}

bool haveProgram(const std::string& name) {
    return runCommand("command -v " + name + " 2>/dev/null").find(name) != std::string::npos;
}

// Waits for a condition, polling, at most `limit`.
template <typename F>
bool waitFor(F condition, std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// The bridge program, ended by its PID.
class BridgeProcess {
public:
    explicit BridgeProcess(const fs::path& dir) : m_log(dir / "bridge.log") {}
    ~BridgeProcess() { stop(); }

    // Starts it; true once it logged its port (or at once, when not waiting for it).
    bool start(const std::vector<std::string>& args, bool waitForPort = true) {
        const std::string program = (binDir() / "vistrel-bridge").string();
        m_pid = ::fork();
        if (m_pid < 0)
            return false;
        if (m_pid == 0) {
            const int fd = ::open(m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 2);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>("vistrel-bridge"));
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        if (!waitForPort)
            return true;
        return waitFor([&] {
            const std::string text = readText(m_log);
            const size_t at = text.find(" port ");
            const size_t end = text.find(" (HTTP", at == std::string::npos ? 0 : at);
            if (at == std::string::npos || end == std::string::npos ||
                text.find("listening on") == std::string::npos)
                return false;
            m_port = static_cast<uint16_t>(std::stoi(text.substr(at + 6, end - at - 6)));
            return true;
        });
    }
    // Runs it to its end (for refused starts): exit status and log.
    int runToEnd(const std::vector<std::string>& args) {
        start(args, false);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void stop() {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        const bool ended = waitFor([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; });
        if (!ended) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
        }
        m_exitedCleanly = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        m_pid = -1;
    }
    bool exitedCleanly() const { return m_exitedCleanly; }
    uint16_t port() const { return m_port; }
    pid_t pid() const { return m_pid; }
    std::string log() const { return readText(m_log); }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    long rssKiB() const {
        std::istringstream in(readText("/proc/" + std::to_string(m_pid) + "/status"));
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stol(line.substr(6));
        return -1;
    }

private:
    fs::path m_log;
    pid_t m_pid = -1;
    uint16_t m_port = 0;
    bool m_exitedCleanly = false;
};

int connectTo(uint16_t port, int receiveBufferBytes = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBufferBytes > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBufferBytes, sizeof receiveBufferBytes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct HttpAnswer {
    int status = 0;
    std::string head;
    std::string body;
    std::string header(const std::string& name) const {
        const size_t at = head.find("\r\n" + name + ": ");
        if (at == std::string::npos)
            return {};
        const size_t start = at + name.size() + 4;
        return head.substr(start, head.find("\r\n", start) - start);
    }
};

// One HTTP/1.0 request; the answer read to the connection's end.
HttpAnswer httpGet(uint16_t port, const std::string& path, const std::string& extraHeaders = "") {
    HttpAnswer answer;
    const int fd = connectTo(port);
    if (fd < 0)
        return answer;
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" + extraHeaders + "\r\n";
    // A refused request may be answered before it is sent whole: read the answer all the same.
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string all;
    char buffer[16384];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        all.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    const size_t end = all.find("\r\n\r\n");
    if (end == std::string::npos || all.size() < 12)
        return answer;
    answer.head = all.substr(0, end + 2);
    answer.body = all.substr(end + 4);
    answer.status = std::atoi(all.c_str() + 9);
    return answer;
}

// A Motion-JPEG stream read part by part.
class StreamReader {
public:
    StreamReader(uint16_t port, const std::string& path) {
        m_fd = connectTo(port);
        if (m_fd < 0)
            return;
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        ::send(m_fd, request.data(), request.size(), MSG_NOSIGNAL);
        if (!fill("\r\n\r\n"))
            return;
        const size_t end = m_buffer.find("\r\n\r\n");
        m_head = m_buffer.substr(0, end + 2);
        m_buffer.erase(0, end + 4);
    }
    ~StreamReader() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    const std::string& head() const { return m_head; }

    struct Part {
        std::string headers;
        std::string jpeg;
    };
    // The next part; nothing when the stream ended or stalled for 10 s.
    std::optional<Part> next() {
        if (!fill("\r\n\r\n"))
            return std::nullopt;
        const size_t end = m_buffer.find("\r\n\r\n");
        Part part;
        part.headers = m_buffer.substr(0, end + 2);
        m_buffer.erase(0, end + 4);
        const size_t at = part.headers.find("Content-Length: ");
        if (part.headers.rfind("--vistrelframe\r\n", 0) != 0 || at == std::string::npos)
            return std::nullopt;
        const size_t length = std::stoul(part.headers.substr(at + 16));
        while (m_buffer.size() < length + 2)
            if (!readMore())
                return std::nullopt;
        part.jpeg = m_buffer.substr(0, length);
        if (m_buffer.compare(length, 2, "\r\n") != 0)
            return std::nullopt;
        m_buffer.erase(0, length + 2);
        return part;
    }
    bool connected() const { return m_fd >= 0 && !m_head.empty(); }

private:
    bool readMore() {
        char buffer[65536];
        const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            return false;
        m_buffer.append(buffer, static_cast<size_t>(n));
        return true;
    }
    bool fill(const std::string& marker) {
        while (m_buffer.find(marker) == std::string::npos)
            if (m_fd < 0 || !readMore())
                return false;
        return true;
    }

    int m_fd = -1;
    std::string m_head;
    std::string m_buffer;
};

// The colour at the centre of a JPEG picture, 0x00RRGGBB; nothing when it does not decode.
std::optional<uint32_t> centreColour(const std::string& jpeg) {
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    auto* data = reinterpret_cast<const unsigned char*>(jpeg.data());
    std::optional<uint32_t> result;
    if (tjDecompressHeader3(handle, data, static_cast<unsigned long>(jpeg.size()), &width, &height,
                            &subsampling, &colourspace) == 0 &&
        width > 0 && height > 0) {
        std::vector<unsigned char> rgb(static_cast<size_t>(width) * height * 3);
        if (tjDecompress2(handle, data, static_cast<unsigned long>(jpeg.size()), rgb.data(), width, 0, height,
                          TJPF_RGB, 0) == 0) {
            const size_t at = (static_cast<size_t>(height / 2) * width + width / 2) * 3;
            result = (uint32_t(rgb[at]) << 16) | (uint32_t(rgb[at + 1]) << 8) | uint32_t(rgb[at + 2]);
        }
    }
    tjDestroy(handle);
    return result;
}

sim::SimOptions simOptions(int fps) {
    sim::SimOptions options;
    options.fps = fps;
    return options;
}

class BridgeEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(binDir() / "vistrel-bridge")) << "vistrel-bridge not built in " << binDir();
        dir = scratchDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<std::string> recorderArgs(uint16_t simPort) const {
        return {"--host", "127.0.0.1", "--port", std::to_string(simPort), "--http-port", "0"};
    }

    fs::path dir;
};

TEST_F(BridgeEndToEnd, FfmpegReadsFiftyPicturesOfTheChannel) {
    if (!haveProgram("ffmpeg") || !haveProgram("ffprobe"))
        GTEST_SKIP() << "ffmpeg not installed";
    testsupport::LoggedSimulator recorder(simOptions(25), testsupport::LoggedSimulator::Records::Prewarmed);
    ASSERT_TRUE(recorder.listening());
    BridgeProcess bridge(dir);
    auto args = recorderArgs(recorder.port());
    args.insert(args.end(), {"--speed", "10"});
    ASSERT_TRUE(bridge.start(args)) << bridge.log();
    const std::string url = bridge.url("/stream/dvr/6.mjpeg");
    int status = -1;
    const std::string probe = runCommand(
        "timeout 60 ffprobe -v error -show_entries stream=codec_name,width,height -of compact=p=0 '" + url +
            "'",
        &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(probe, "codec_name=mjpeg|width=720|height=240\n");
    // 50 pictures, each cut to a patch of the face beside the channel number and scaled to one pixel of the
    // channel's colour.
    const std::string raw = runCommand("timeout 60 ffmpeg -nostdin -v error -i '" + url +
                                           "' -frames:v 50 -vf crop=64:64:40:120,scale=1:1 -f rawvideo "
                                           "-pix_fmt rgb24 - 2>/dev/null",
                                       &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(raw.size(), 150u);
    for (size_t i = 0; i < 50; ++i) {
        const uint32_t rgb = (uint32_t(uint8_t(raw[i * 3])) << 16) |
                             (uint32_t(uint8_t(raw[i * 3 + 1])) << 8) | uint32_t(uint8_t(raw[i * 3 + 2]));
        EXPECT_EQ(synth::nearestSignatureChannel(rgb), 5) << "picture " << i;
    }
    bridge.stop();
    EXPECT_TRUE(bridge.exitedCleanly()) << bridge.log();
}

TEST_F(BridgeEndToEnd, SixteenStreamsAtOnceEachOfItsChannel) {
    testsupport::LoggedSimulator recorder(simOptions(60), testsupport::LoggedSimulator::Records::Prewarmed);
    ASSERT_TRUE(recorder.listening());
    BridgeProcess bridge(dir);
    ASSERT_TRUE(bridge.start(recorderArgs(recorder.port()))) << bridge.log();
    std::vector<std::unique_ptr<StreamReader>> streams;
    for (int n = 1; n <= 16; ++n) {
        streams.push_back(
            std::make_unique<StreamReader>(bridge.port(), "/stream/dvr/" + std::to_string(n) + ".mjpeg"));
        ASSERT_TRUE(streams.back()->connected()) << n;
        EXPECT_NE(
            streams.back()->head().find("Content-Type: multipart/x-mixed-replace;boundary=vistrelframe"),
            std::string::npos);
    }
    for (int round = 0; round < 2; ++round) {
        for (int n = 1; n <= 16; ++n) {
            const auto part = streams[static_cast<size_t>(n - 1)]->next();
            ASSERT_TRUE(part) << "channel " << n;
            EXPECT_NE(part->headers.find("X-Timestamp: "), std::string::npos);
            const auto colour = centreColour(part->jpeg);
            ASSERT_TRUE(colour) << "channel " << n;
            EXPECT_EQ(synth::nearestSignatureChannel(*colour), n - 1) << "channel " << n;
        }
    }
    // The recorder saw one client asking for all sixteen channels.
    EXPECT_EQ(recorder.countLogged(R"("event":"connect")"), 1u);
    const auto requests = recorder.packets("0x1011");
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests.back().find(R"("params":[1,1,65535,3,)"), std::string::npos) << requests.back();
    const HttpAnswer status = httpGet(bridge.port(), "/api/status");
    EXPECT_EQ(status.status, 200);
    EXPECT_NE(status.body.find(R"("channel":16,"width":720,"height":240)"), std::string::npos) << status.body;
    EXPECT_NE(status.body.find(R"("clients":1})"), std::string::npos);
}

TEST_F(BridgeEndToEnd, SnapshotIsAJpegOfTheRightChannel) {
    testsupport::LoggedSimulator recorder(simOptions(30), testsupport::LoggedSimulator::Records::Prewarmed);
    ASSERT_TRUE(recorder.listening());
    BridgeProcess bridge(dir);
    ASSERT_TRUE(bridge.start(recorderArgs(recorder.port()))) << bridge.log();
    ASSERT_TRUE(waitFor([&] { return httpGet(bridge.port(), "/healthz").status == 200; }));
    const HttpAnswer snap = httpGet(bridge.port(), "/snapshot/dvr/7.jpg");
    ASSERT_EQ(snap.status, 200) << snap.body;
    EXPECT_EQ(snap.header("Content-Type"), "image/jpeg");
    EXPECT_EQ(std::to_string(snap.body.size()), snap.header("Content-Length"));
    EXPECT_FALSE(snap.header("Last-Modified").empty());
    const std::string etag = snap.header("ETag");
    ASSERT_FALSE(etag.empty());
    const auto colour = centreColour(snap.body);
    ASSERT_TRUE(colour);
    EXPECT_EQ(synth::nearestSignatureChannel(*colour), 6);
    const HttpAnswer again = httpGet(bridge.port(), "/snapshot/dvr/7.jpg", "If-None-Match: " + etag + "\r\n");
    EXPECT_TRUE(again.status == 304 || again.status == 200) << again.status;
    // Unknown names and channels: 404 with one line.
    const HttpAnswer unknown = httpGet(bridge.port(), "/snapshot/nvr/7.jpg");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.body, "no recorder named nvr\n");
    EXPECT_EQ(httpGet(bridge.port(), "/stream/dvr/17.mjpeg").status, 404);
    EXPECT_EQ(httpGet(bridge.port(), "/").header("Content-Type"), "text/html; charset=utf-8");
    // No cross-origin access was allowed.
    EXPECT_EQ(httpGet(bridge.port(), "/api/status").header("Access-Control-Allow-Origin"), "");
}

TEST_F(BridgeEndToEnd, RecorderRestartedUnderOpenStreams) {
    auto recorder = std::make_unique<testsupport::LoggedSimulator>(
        simOptions(30), testsupport::LoggedSimulator::Records::Prewarmed);
    ASSERT_TRUE(recorder->listening());
    const uint16_t simPort = recorder->port();
    BridgeProcess bridge(dir);
    ASSERT_TRUE(bridge.start(recorderArgs(simPort))) << bridge.log();
    StreamReader a(bridge.port(), "/stream/dvr/1.mjpeg");
    StreamReader b(bridge.port(), "/stream/dvr/2.mjpeg");
    ASSERT_TRUE(a.next());
    ASSERT_TRUE(b.next());
    recorder.reset();  // the recorder vanishes
    ASSERT_TRUE(waitFor([&] { return httpGet(bridge.port(), "/healthz").status == 503; }));
    sim::SimOptions again = simOptions(30);
    again.port = simPort;
    recorder = std::make_unique<testsupport::LoggedSimulator>(
        again, testsupport::LoggedSimulator::Records::Prewarmed);
    ASSERT_TRUE(recorder->listening());
    // The same streams resume by themselves (pictures that waited are skipped to the newest).
    for (int i = 0; i < 3; ++i) {
        const auto partA = a.next();
        const auto partB = b.next();
        ASSERT_TRUE(partA && partB) << bridge.log();
        EXPECT_EQ(synth::nearestSignatureChannel(centreColour(partA->jpeg).value_or(0)), 0);
        EXPECT_EQ(synth::nearestSignatureChannel(centreColour(partB->jpeg).value_or(0)), 1);
    }
    EXPECT_TRUE(waitFor([&] { return httpGet(bridge.port(), "/healthz").status == 200; }));
    const std::string log = bridge.log();
    EXPECT_NE(log.find("dvr: link down: "), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 5) << log;  // listening, connecting, up, down, up
    EXPECT_NE(
        httpGet(bridge.port(), "/metrics").body.find("vistrel_bridge_reconnects_total{recorder=\"dvr\"} "),
        std::string::npos);
}

TEST_F(BridgeEndToEnd, HostileClientsLeaveTheOthersServed) {
    testsupport::LoggedSimulator recorder(simOptions(30), testsupport::LoggedSimulator::Records::Prewarmed);
    ASSERT_TRUE(recorder.listening());
    BridgeProcess bridge(dir);
    auto args = recorderArgs(recorder.port());
    args.insert(args.end(), {"--client-timeout", "2", "--max-clients", "8", "--speed", "10"});
    ASSERT_TRUE(bridge.start(args)) << bridge.log();
    StreamReader good(bridge.port(), "/stream/dvr/3.mjpeg");
    ASSERT_TRUE(good.next());

    // A client that asks for the same stream and never reads (with a small window, so the bridge sees it).
    const int stalled = connectTo(bridge.port(), 4096);
    const std::string ask = "GET /stream/dvr/3.mjpeg HTTP/1.0\r\n\r\n";
    ::send(stalled, ask.data(), ask.size(), MSG_NOSIGNAL);
    // A malformed request and a huge one are refused with their status.
    const HttpAnswer garbage = [&] {
        const int fd = connectTo(bridge.port());
        const std::string junk = "\x01\x02 NOT HTTP\r\n\r\n";
        ::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL);
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        ::close(fd);
        HttpAnswer a;
        if (n > 12)
            a.status = std::atoi(buffer + 9);
        return a;
    }();
    EXPECT_EQ(garbage.status, 400);
    const HttpAnswer huge = httpGet(bridge.port(), "/", "X-Filler: " + std::string(200000, 'x') + "\r\n");
    EXPECT_EQ(huge.status, 431);
    // A flood of connections that say nothing (connects started without waiting for them).
    std::vector<int> flood;
    for (int i = 0; i < 300; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(bridge.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        flood.push_back(fd);
    }
    // Meanwhile the good client keeps receiving.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(good.next()) << "picture " << i;
    for (int fd : flood)
        ::close(fd);
    // The stalled client skipped pictures and was dropped after its time-out.
    ASSERT_TRUE(waitFor([&] {
        const std::string metrics = httpGet(bridge.port(), "/metrics").body;
        return metrics.find("vistrel_bridge_clients{recorder=\"dvr\",channel=\"3\"} 1\n") !=
                   std::string::npos &&
               metrics.find("vistrel_bridge_dropped_pictures_total{recorder=\"dvr\",channel=\"3\"} 0\n") ==
                   std::string::npos;
    }));
    ::close(stalled);
    ASSERT_TRUE(good.next());
    std::vector<std::unique_ptr<StreamReader>> many;
    for (int i = 0; i < 7; ++i)
        many.push_back(std::make_unique<StreamReader>(bridge.port(), "/stream/dvr/4.mjpeg"));
    EXPECT_EQ(httpGet(bridge.port(), "/stream/dvr/5.mjpeg").body, "too many clients (at most 8)\n");
    // Memory stayed bounded.
    EXPECT_LT(bridge.rssKiB(), 200 * 1024);
    EXPECT_EQ(httpGet(bridge.port(), "/healthz").status, 200);
}

TEST_F(BridgeEndToEnd, AuthenticationGuardsTheBridge) {
    testsupport::LoggedSimulator recorder(simOptions(10));
    ASSERT_TRUE(recorder.listening());
    // Refused before listening: off loopback without authentication, or with passwords over plain HTTP.
    {
        BridgeProcess bridge(dir);
        auto args = recorderArgs(recorder.port());
        args.insert(args.end(), {"--listen", "0.0.0.0"});
        EXPECT_EQ(bridge.runToEnd(args), 1);
        EXPECT_EQ(bridge.log(),
                  "vistrel-bridge: listening on 0.0.0.0 needs --auth FILE (or an explicit --no-auth)\n");
    }
    crypt_data data{};
    const std::string hash = crypt_r("tablet pw", "$6$bridgesalt$", &data);
    const fs::path users = dir / "users";
    std::ofstream(users) << "guard:" << hash << "\n";
    const auto ownerOnly = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(users, ownerOnly);
    {
        BridgeProcess bridge(dir);
        auto args = recorderArgs(recorder.port());
        args.insert(args.end(), {"--listen", "0.0.0.0", "--auth", users.string()});
        EXPECT_EQ(bridge.runToEnd(args), 1);
        EXPECT_NE(bridge.log().find("need --tls-cert/--tls-key (or --insecure-plain-auth)"),
                  std::string::npos);
    }
    // An empty certificate or key file is refused: it must not leave the passwords on plain HTTP.
    const fs::path empty = dir / "empty.pem";
    std::ofstream(empty).flush();
    fs::permissions(empty, ownerOnly);
    for (const bool emptyCert : {true, false}) {
        BridgeProcess bridge(dir);
        auto args = recorderArgs(recorder.port());
        args.insert(args.end(), {"--listen", "0.0.0.0", "--auth", users.string(), "--tls-cert",
                                 emptyCert ? empty.string() : users.string(), "--tls-key",
                                 emptyCert ? users.string() : empty.string()});
        EXPECT_EQ(bridge.runToEnd(args), 1);
        EXPECT_EQ(bridge.log(), "vistrel-bridge: cannot read " + empty.string() + ": the file is empty\n");
    }
    // On loopback with --auth every request needs the password; ffmpeg's way of giving it works.
    const fs::path secret = dir / "recorder.password";
    std::ofstream(secret) << "recorder-secret-1\n";
    fs::permissions(secret, ownerOnly | fs::perms::group_read | fs::perms::others_read);
    BridgeProcess bridge(dir);
    auto args = recorderArgs(recorder.port());
    args.insert(args.end(), {"--auth", users.string(), "--password-file", secret.string()});
    ASSERT_TRUE(bridge.start(args)) << bridge.log();
    // A password file other users can read is used, with a warning; the users file kept to its owner
    // draws none.
    EXPECT_NE(bridge.log().find("vistrel-bridge: warning: " + secret.string() +
                                " can be read by other users: keep it to its owner (chmod 600), or hand it "
                                "over as a credential\n"),
              std::string::npos)
        << bridge.log();
    EXPECT_EQ(bridge.log().find(users.string() + " can be read"), std::string::npos) << bridge.log();
    const HttpAnswer refused = httpGet(bridge.port(), "/api/status");
    EXPECT_EQ(refused.status, 401);
    EXPECT_NE(refused.header("WWW-Authenticate").find("Basic"), std::string::npos);
    EXPECT_EQ(httpGet(bridge.port(), "/api/status", "Authorization: Basic Z3VhcmQ6d3Jvbmc=\r\n").status, 401);
    const HttpAnswer allowed = httpGet(bridge.port(), "/api/status",
                                       "Authorization: Basic Z3VhcmQ6dGFibGV0IHB3\r\n");  // guard:tablet pw
    EXPECT_EQ(allowed.status, 200);
    if (haveProgram("ffprobe")) {
        int status = -1;
        const std::string probe = runCommand(
            "timeout 60 ffprobe -v error -show_entries stream=codec_name -of "
            "compact=p=0 'http://guard:tablet%20pw@127.0.0.1:" +
                std::to_string(bridge.port()) + "/stream/dvr/1.mjpeg'",
            &status);
        EXPECT_EQ(probe, "codec_name=mjpeg\n");
    }
    // The recorder's password went to the recorder only.
    const std::string everything =
        bridge.log() + allowed.body +
        httpGet(bridge.port(), "/metrics", "Authorization: Basic Z3VhcmQ6dGFibGV0IHB3\r\n").body;
    EXPECT_EQ(everything.find("recorder-secret-1"), std::string::npos);
    EXPECT_EQ(recorder.countLogged("recorder-secret-1"), 1u);
}

TEST_F(BridgeEndToEnd, ServesHttpsWithTheGivenCertificate) {
    if (!haveProgram("openssl") || !haveProgram("curl"))
        GTEST_SKIP() << "openssl or curl not installed";
    const fs::path cert = dir / "cert.pem";
    const fs::path key = dir / "key.pem";
    int status = -1;
    runCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '" +
                   key.string() + "' -out '" + cert.string() + "' >/dev/null 2>&1",
               &status);
    ASSERT_EQ(status, 0);
    testsupport::LoggedSimulator recorder(simOptions(20), testsupport::LoggedSimulator::Records::Prewarmed);
    ASSERT_TRUE(recorder.listening());
    BridgeProcess bridge(dir);
    auto args = recorderArgs(recorder.port());
    args.insert(args.end(), {"--tls-cert", cert.string(), "--tls-key", key.string()});
    ASSERT_TRUE(bridge.start(args)) << bridge.log();
    EXPECT_NE(bridge.log().find("(HTTPS)"), std::string::npos);
    const std::string base = "https://127.0.0.1:" + std::to_string(bridge.port());
    ASSERT_TRUE(waitFor([&] {
        return runCommand("curl -s -m 5 --cacert '" + cert.string() + "' " + base + "/healthz") == "ok\n";
    }));
    const std::string jpeg =
        runCommand("curl -s -m 10 --cacert '" + cert.string() + "' " + base + "/snapshot/dvr/2.jpg", &status);
    EXPECT_EQ(status, 0);
    const auto colour = centreColour(jpeg);
    ASSERT_TRUE(colour);
    EXPECT_EQ(synth::nearestSignatureChannel(*colour), 1);
    // Plain HTTP on the same port is not answered as a page.
    EXPECT_NE(httpGet(bridge.port(), "/healthz").status, 200);
}

TEST_F(BridgeEndToEnd, PageShowsEveryChannelInHeadlessChromium) {
    std::string chromium;
    for (const char* name : {"chromium", "chromium-browser"})
        if (haveProgram(name)) {
            chromium = name;
            break;
        }
    if (chromium.empty() || !haveProgram("ffmpeg"))
        GTEST_SKIP() << "chromium or ffmpeg not installed";
    testsupport::LoggedSimulator recorder(simOptions(60), testsupport::LoggedSimulator::Records::Prewarmed);
    ASSERT_TRUE(recorder.listening());
    BridgeProcess bridge(dir);
    ASSERT_TRUE(bridge.start(recorderArgs(recorder.port()))) << bridge.log();
    ASSERT_TRUE(waitFor([&] { return httpGet(bridge.port(), "/healthz").status == 200; }));
    const fs::path shot = dir / "page.png";
    const std::string command =
        "HOME='" + dir.string() + "' timeout 90 " + chromium +
        " --headless --no-sandbox --disable-gpu --disable-dev-shm-usage --no-first-run --disable-extensions "
        "--user-data-dir='" +
        (dir / "profile").string() + "' --window-size=1280,1000 --virtual-time-budget=10000 --screenshot='" +
        shot.string() + "' '" + bridge.url("/") + "' >/dev/null 2>&1";
    int status = -1;
    runCommand(command, &status);
    ASSERT_TRUE(fs::exists(shot)) << "no screenshot (status " << status << ")";
    const std::string raw = runCommand("ffmpeg -nostdin -v error -i '" + shot.string() +
                                       "' -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
    ASSERT_EQ(raw.size(), 1280u * 1000u * 3u);
    // Every channel's colour covers a tile's worth of pixels.
    std::vector<int> counts(16, 0);
    for (size_t i = 0; i + 2 < raw.size(); i += 3) {
        const uint32_t rgb = (uint32_t(uint8_t(raw[i])) << 16) | (uint32_t(uint8_t(raw[i + 1])) << 8) |
                             uint32_t(uint8_t(raw[i + 2]));
        const int c = synth::nearestSignatureChannel(rgb);
        const uint32_t s = synth::signatureColour(c);
        int distance = 0;
        for (int shift = 0; shift <= 16; shift += 8)
            distance += std::abs(int((rgb >> shift) & 0xFF) - int((s >> shift) & 0xFF));
        if (distance < 40)
            ++counts[static_cast<size_t>(c)];
    }
    for (int c = 0; c < 16; ++c)
        EXPECT_GT(counts[static_cast<size_t>(c)], 5000) << "channel " << c + 1;
}

TEST_F(BridgeEndToEnd, ServiceUnitVerifiesAndRatesOk) {
    if (!haveProgram("systemd-analyze"))
        GTEST_SKIP() << "systemd-analyze not installed";
    const fs::path source = fs::path(DVR_SOURCE_DIR) / "packaging" / "vistrel-bridge@.service.in";
    std::string unit = readText(source);
    ASSERT_FALSE(unit.empty());
    // Point the unit at the built program, which verify checks exists.
    const std::string installed = "@CMAKE_INSTALL_FULL_BINDIR@/vistrel-bridge";
    const size_t at = unit.find(installed);
    ASSERT_NE(at, std::string::npos);
    unit.replace(at, installed.size(), (binDir() / "vistrel-bridge").string());
    const fs::path units = dir / "units";
    fs::create_directories(units);
    std::ofstream(units / "vistrel-bridge@.service") << unit;
    int status = -1;
    const std::string verify = runCommand("cd '" + units.string() +
                                              "' && SYSTEMD_LOG_COLOR=0 timeout 60 systemd-analyze verify "
                                              "--man=no ./vistrel-bridge@example.service 2>&1",
                                          &status);
    EXPECT_EQ(status, 0) << verify;
    EXPECT_EQ(verify, "");
    const std::string security =
        runCommand("cd '" + units.string() +
                       "' && SYSTEMD_LOG_COLOR=0 timeout 60 systemd-analyze security "
                       "--offline=yes --no-pager ./vistrel-bridge@example.service 2>&1",
                   &status);
    const size_t overall = security.find("Overall exposure level for vistrel-bridge@example.service:");
    ASSERT_NE(overall, std::string::npos) << security;
    const std::string verdict = security.substr(overall, security.find('\n', overall) - overall);
    EXPECT_TRUE(verdict.find(" OK") != std::string::npos || verdict.find(" SAFE") != std::string::npos)
        << verdict;
}

}  // namespace
}  // namespace dvr::bridge
