#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "common/skin/IniFile.h"
#include "viewer/setup/SetupController.h"

using namespace dvr::config;

using namespace dvr::skin;

namespace dvr::setup {
namespace {

namespace fs = std::filesystem;

// A program folder, a per-user data folder and a settings file of this test only.
class SetupControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_root =
            fs::temp_directory_path() / ("dvr_setup_" + std::to_string(::getpid()) + "_" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "program/ini");
        m_store.settings().recorderAddress = "10.0.0.1";
    }
    void TearDown() override { fs::remove_all(m_root); }

    std::string program() const { return (m_root / "program").string(); }
    std::string user() const { return (m_root / "user").string(); }
    SetupController controller() {
        return SetupController(m_store, m_language, skin::ProgramFiles(program(), user()));
    }
    static std::string read(const fs::path& path) {
        return FileBytes::read(path.string()).value_or("<missing>");
    }

    fs::path m_root;
    SettingsStore m_store{"", "/nonexistent"};
    LanguageFile m_language{"/nonexistent"};
};

TEST_F(SetupControllerTest, ScanRateShowsStoredSpeedsAboveThreeOneLowerAnd64XStoresFive) {
    m_store.settings().fastPlaySpeedCode = 4;
    SetupController setup = controller();
    setup.showPage(SetupPage::PtzSave);
    EXPECT_EQ(SetupController::scanRateItems()[static_cast<std::size_t>(setup.ptzSave().scanRateItem)],
              "16X");
    EXPECT_EQ(m_store.settings().fastPlaySpeedCode, 3) << "lowered as soon as the page shows";
    ASSERT_FALSE(setup.confirm());
    EXPECT_EQ(m_store.settings().fastPlaySpeedCode, 3);

    SetupController again = controller();
    again.showPage(SetupPage::PtzSave);
    again.ptzSave().scanRateItem = 4;
    ASSERT_FALSE(again.confirm());
    EXPECT_EQ(m_store.settings().fastPlaySpeedCode, 5);
    SetupController third = controller();
    third.showPage(SetupPage::PtzSave);
    EXPECT_EQ(third.ptzSave().scanRateItem, 4) << "a stored 5 shows as 64X again";
    // A page never shown leaves its setting alone.
    m_store.settings().fastPlaySpeedCode = 4;
    ASSERT_FALSE(controller().confirm());
    EXPECT_EQ(m_store.settings().fastPlaySpeedCode, 4);
}

TEST_F(SetupControllerTest, RefusedOkShowsTheMessageAndStoresNothing) {
    const ViewerSettings before = m_store.settings();
    const ViewerOptions optionsBefore = m_store.options();
    for (const char* address : {"0.0.0.0", "", "not a host", "1.2.3.256"}) {
        SetupController setup = controller();
        setup.showPage(SetupPage::PtzSave);
        setup.showPage(SetupPage::NetworkSpeed);
        setup.ipPort().address = address;
        setup.ipPort().name = "changed";
        setup.ptzSave().fullScreen = true;
        setup.ptzSave().scanRateItem = 0;
        setup.networkSpeeds() = {10, 10, 10, 10};
        const auto message = setup.confirm();
        ASSERT_TRUE(message) << address;
        EXPECT_EQ(message->text, "Please Input correct IP/PORT or Press [IP Load] button.");
        EXPECT_FALSE(setup.confirmed());
    }
    SetupController badPort = controller();
    badPort.ipPort().port = "70000";
    EXPECT_TRUE(badPort.confirm());
    EXPECT_EQ(m_store.settings().addressLabel, before.addressLabel);
    EXPECT_EQ(m_store.settings().fullScreen, before.fullScreen);
    ASSERT_EQ(before.fastPlaySpeedCode, 4);
    EXPECT_EQ(m_store.settings().fastPlaySpeedCode, 3) << "lowered by the shown page; item 0 not stored";
    EXPECT_EQ(m_store.options().division1, optionsBefore.division1);
    EXPECT_FALSE(fs::exists(m_root / "program/ini/opt.ini"));

    // DDNS mode without a successful lookup.
    SetupController ddns = controller();
    ddns.setManualMode(false);
    ddns.showPage(SetupPage::Ddns);
    EXPECT_FALSE(ddns.takeLookupAnswer(DdnsLookup::judgeAnswer("<body>NOT FOUND</body>"))->text.empty());
    ASSERT_TRUE(ddns.confirm());
    EXPECT_EQ(ddns.confirm()->text, "Please Input correct Member ID or Name.");
    EXPECT_EQ(m_store.settings().recorderAddress, "10.0.0.1");
}

TEST_F(SetupControllerTest, OkStoresTheFieldsAndNetworkSpeedsAndReportsWhatChanged) {
    SetupController setup = controller();
    setup.showPage(SetupPage::NetworkSpeed);
    setup.ipPort().name = "";
    const std::string longHost =
        std::string(60, 'h') + "." + std::string(60, 'i') + "." + std::string(60, 'j') + ".example.net";
    setup.ipPort().address = longHost;
    setup.ipPort().port = "6000";
    setup.networkSpeeds() = {1, 3, 5, 10};
    ASSERT_FALSE(setup.confirm());
    EXPECT_EQ(m_store.settings().addressLabel, "UNTITLE");
    EXPECT_EQ(m_store.settings().recorderAddress, longHost) << "a long host name is never cut";
    EXPECT_EQ(m_store.settings().recorderPort, 6000);
    EXPECT_TRUE(setup.changes().connectionChanged);
    EXPECT_TRUE(setup.changes().networkSpeedChanged);
    EXPECT_FALSE(setup.changes().fullScreenChanged);
    EXPECT_EQ(m_store.options().division16, 10);
    const IniFile options((m_root / "program/ini/opt.ini").string());
    EXPECT_EQ(options.readInt("NETWORK_SPEED", "DIVISION4", 0), 3);
    EXPECT_EQ(options.readInt("NETWORK_SPEED", "DIVISION16", 0), 10);
}

// OK closes the dialog even when opt.ini cannot be written, but says the speeds were not stored, and
// the previous ones stay in use (they are what opt.ini still holds).
TEST_F(SetupControllerTest, NetworkSpeedsThatCannotBeWrittenAreReportedAsNotStored) {
    fs::create_directories(m_root / "program/ini/opt.ini");  // a folder where the file should be
    const ViewerOptions before = m_store.options();
    SetupController setup = controller();
    setup.showPage(SetupPage::NetworkSpeed);
    setup.ipPort().address = "10.0.0.2";
    setup.networkSpeeds() = {1, 3, 5, 10};
    const auto message = setup.confirm();
    EXPECT_TRUE(setup.confirmed());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text.rfind("The network speeds were not stored", 0), 0u) << message->text;
    EXPECT_NE(message->text.find("opt.ini"), std::string::npos) << message->text;
    EXPECT_EQ(m_store.options().division16, before.division16);
    EXPECT_FALSE(setup.changes().networkSpeedChanged);
    EXPECT_EQ(m_store.settings().recorderAddress, "10.0.0.2") << "the rest of OK stands";
}

// A new lookup forgets the last result: OK in DDNS mode is refused while it runs, after it was
// cancelled, and until one succeeds.
TEST_F(SetupControllerTest, ANewLookupForgetsTheLastAddress) {
    SetupController setup = controller();
    setup.setManualMode(false);
    setup.showPage(SetupPage::Ddns);
    ASSERT_FALSE(setup.takeLookupAnswer(DdnsLookup::judgeAnswer("127.0.0.2:8000")));
    setup.lookupStarted();
    EXPECT_TRUE(setup.ddns().result.address.empty());
    const auto whileRunning = setup.confirm();
    ASSERT_TRUE(whileRunning);
    EXPECT_EQ(whileRunning->text, "Please Input correct Member ID or Name.");
    setup.lookupCancelled();
    EXPECT_TRUE(setup.confirm());
    EXPECT_FALSE(setup.confirmed());
    EXPECT_EQ(m_store.settings().recorderAddress, "10.0.0.1");
    setup.lookupStarted();
    ASSERT_FALSE(setup.takeLookupAnswer(DdnsLookup::judgeAnswer("127.0.0.3:8001")));
    EXPECT_FALSE(setup.confirm());
    EXPECT_EQ(m_store.settings().recorderAddress, "127.0.0.3");
}

TEST_F(SetupControllerTest, StoredPasswordLongerThanTheFieldIsKeptUntilTheUserTypesANewOne) {
    m_store.settings().password = "0123456789abc";
    SetupController setup = controller();
    EXPECT_EQ(setup.ipPort().password, "0123456789abc");
    ASSERT_FALSE(setup.confirm());
    EXPECT_EQ(m_store.settings().password, "0123456789abc");

    SetupController typed = controller();
    typed.ipPort().password = "newpass";
    typed.ipPort().passwordEdited = true;
    ASSERT_FALSE(typed.confirm());
    EXPECT_EQ(m_store.settings().password, "newpass");
}

TEST_F(SetupControllerTest, PtzTypeAndBaudRateTakeEffectAtOnceEvenWhenCancelled) {
    std::vector<int> chosen;
    std::vector<int> rates;
    SetupController setup(
        m_store, m_language, skin::ProgramFiles(program(), user()), [&](int type) { chosen.push_back(type); },
        [&](int rate) { rates.push_back(rate); });
    setup.showPage(SetupPage::PtzSave);
    setup.choosePtzType(7);
    setup.choosePtzBaudRate(3);
    EXPECT_EQ(chosen, std::vector<int>{7});
    EXPECT_EQ(rates, std::vector<int>{3});
    EXPECT_EQ(m_store.settings().ptzProtocolIndex, 7);
    EXPECT_EQ(m_store.settings().ptzBaudRateIndex, 3);
    ASSERT_FALSE(setup.confirm());
    EXPECT_TRUE(setup.changes().ptzTypeChanged);
}

TEST_F(SetupControllerTest, DeletingTheLastRowLeavesAnEmptyBookAfterARestart) {
    {
        SetupController setup = controller();
        setup.ipPort().name = "Shop";
        setup.ipPort().address = "10.0.0.5";
        ASSERT_FALSE(setup.saveAddress());
        ASSERT_EQ(setup.addressBook().entries().size(), 1u);
        ASSERT_FALSE(setup.deleteAddress(0));
        EXPECT_FALSE(setup.deleteAddress(0)) << "nothing to delete is no failure";
    }
    SetupController restarted = controller();
    EXPECT_TRUE(restarted.addressBook().entries().empty());
    ASSERT_EQ(restarted.addressRows().size(), 1u);
    EXPECT_EQ(restarted.addressRows()[0].name, "INTRANET");
    const std::string bytes = read(m_root / "program/ini/cnn.ini");
    EXPECT_EQ(AddressBook::parse(bytes).entries().size(), 0u);
}

// A host name cut short is another host's name: the book keeps it whole, and choosing its row after a
// restart connects where the user saved.
TEST_F(SetupControllerTest, ALongHostNameComesBackWholeFromTheAddressBook) {
    const std::string longHost =
        std::string(60, 'h') + "." + std::string(60, 'i') + "." + std::string(60, 'j') + ".example.net";
    {
        SetupController setup = controller();
        setup.ipPort().name = "Depot";
        setup.ipPort().address = longHost;
        setup.ipPort().port = "6000";
        ASSERT_FALSE(setup.saveAddress());
    }
    SetupController restarted = controller();
    ASSERT_EQ(restarted.addressBook().entries().size(), 1u);
    restarted.chooseAddress(0);
    EXPECT_EQ(restarted.ipPort().address, longHost);
    restarted.showPage(SetupPage::IpPort);
    ASSERT_FALSE(restarted.confirm());
    EXPECT_EQ(m_store.settings().recorderAddress, longHost);
}

TEST_F(SetupControllerTest, UnwritableProgramFolderFallsBackToTheUserFolderWhichIsReadFirst) {
    fs::remove_all(m_root / "program/ini");
    { std::ofstream(m_root / "program/ini") << "not a folder"; }
    SetupController setup = controller();
    setup.ipPort().name = "Shop";
    ASSERT_FALSE(setup.saveAddress());
    EXPECT_EQ(AddressBook::parse(read(m_root / "user/ini/cnn.ini")).entries().size(), 1u);
    EXPECT_EQ(controller().addressBook().entries().size(), 1u);
}

TEST_F(SetupControllerTest, FailedWriteNamesTheFileAndLosesNothingStored) {
    SetupController setup = controller();
    setup.ipPort().name = "Shop";
    ASSERT_FALSE(setup.saveAddress());
    const std::string stored = read(m_root / "program/ini/cnn.ini");
    // A write that fails half-way (the file-size limit of this process) leaves the stored book whole.
    struct rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    setup.ipPort().name = "Office";
    const auto failed = setup.saveAddress();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    ASSERT_TRUE(failed);
    EXPECT_NE(failed->text.find((m_root / "program/ini/cnn.ini").string()), std::string::npos)
        << failed->text;
    EXPECT_EQ(read(m_root / "program/ini/cnn.ini"), stored);
    EXPECT_EQ(setup.addressBook().entries().size(), 1u) << "the list keeps what is stored";
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root / "program/ini"), fs::directory_iterator()), 1)
        << "no temporary file is left behind";

    // A folder standing where the book should be: a message, not silence.
    fs::remove(m_root / "program/ini/cnn.ini");
    fs::create_directories(m_root / "program/ini/cnn.ini");
    const auto blocked = setup.saveAddress();
    ASSERT_TRUE(blocked);
    EXPECT_NE(blocked->text.find("cnn.ini"), std::string::npos) << blocked->text;
}

// A book or list that holds the most it reads back refuses a new entry with a message, rather than
// store one that is lost at the next start; an entry already in it is still updated.
TEST_F(SetupControllerTest, AFullBookRefusesANewEntryAndStillUpdatesOne) {
    AddressBook book;
    DdnsList list;
    for (int i = 0; i < AddressBook::kMaxEntries; ++i) {
        book.save({"site" + std::to_string(i), "192.0.2.1", "5000"});
        list.save("m", "site" + std::to_string(i));
    }
    { std::ofstream(m_root / "program/ini/cnn.ini", std::ios::binary) << book.serialize(); }
    { std::ofstream(m_root / "program/ini/ddns.ini", std::ios::binary) << list.serialize(); }
    const std::string storedBook = read(m_root / "program/ini/cnn.ini");
    const std::string storedList = read(m_root / "program/ini/ddns.ini");
    SetupController setup = controller();
    ASSERT_EQ(setup.addressBook().entries().size(), 1000u);
    setup.ipPort().name = "one more";
    setup.ddns().name = "one more";
    for (const auto& refused : {setup.saveAddress(), setup.saveDdnsEntry()}) {
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->text, kBookFullMessage);
    }
    EXPECT_EQ(read(m_root / "program/ini/cnn.ini"), storedBook);
    EXPECT_EQ(read(m_root / "program/ini/ddns.ini"), storedList);

    setup.ipPort().name = "site999";
    setup.ipPort().port = "6000";
    setup.ddns().name = "site999";
    setup.ddns().memberId = "other";
    EXPECT_FALSE(setup.saveAddress());
    EXPECT_FALSE(setup.saveDdnsEntry());
    EXPECT_EQ(controller().addressBook().entries()[999].port, "6000");
    EXPECT_EQ(setup.ddnsList().entries()[999].group, "other");
}

TEST_F(SetupControllerTest, DdnsPageKeepsItsInfoInOptIniAndSavesEntriesInDdnsIni) {
    { std::ofstream(m_root / "program/ini/opt.ini") << "[DRAW]\r\nFRAM=1\r\n"; }
    SetupController setup = controller();
    setup.showPage(SetupPage::Ddns);
    EXPECT_EQ(setup.ddns().urlTemplate, "EMPTY");
    setup.ddns().urlTemplate = "http://127.0.0.1/q?m=[0]&n=[1]";
    setup.ddns().memberId = "m 1";
    setup.ddns().name = "shop";
    EXPECT_EQ(setup.lookupUrl(), "http://127.0.0.1/q?m=m%201&n=shop");
    ASSERT_FALSE(setup.saveDdnsEntry());
    setup.ddns().memberId = "m2";
    ASSERT_FALSE(setup.saveDdnsEntry());
    ASSERT_EQ(setup.ddnsList().entries().size(), 1u);
    EXPECT_EQ(setup.ddnsList().entries()[0].group, "m2");
    ASSERT_FALSE(setup.finish());
    const IniFile options((m_root / "program/ini/opt.ini").string());
    EXPECT_EQ(options.readString("DDNS_INFO", "GROUP", ""), "m2");
    EXPECT_EQ(options.readInt("DRAW", "FRAM", 0), 1) << "other keys stay";

    // A successful lookup lets OK through in DDNS mode with the looked-up address.
    setup.setManualMode(false);
    EXPECT_FALSE(setup.takeLookupAnswer(DdnsLookup::judgeAnswer("10.9.8.7:8000\r\n")));
    ASSERT_FALSE(setup.confirm());
    EXPECT_EQ(m_store.settings().recorderAddress, "10.9.8.7");
    EXPECT_EQ(m_store.settings().recorderPort, 8000);
    EXPECT_EQ(m_store.settings().manualAddressMode, 0);
}

TEST_F(SetupControllerTest, ATemplateWithCredentialsMakesOptIniPrivateAndWarnsOverPlainHttp) {
    { std::ofstream(m_root / "program/ini/opt.ini") << "[DRAW]\r\nFRAM=1\r\n"; }
    fs::permissions(m_root / "program/ini/opt.ini", fs::perms(0644));
    SetupController setup = controller();
    setup.showPage(SetupPage::Ddns);
    setup.ddns().urlTemplate = "https://ddns.example/q?m=[0]";
    EXPECT_EQ(setup.credentialsWarning(), "");
    ASSERT_FALSE(setup.finish());
    EXPECT_EQ(fs::status(m_root / "program/ini/opt.ini").permissions(), fs::perms(0644));

    setup.ddns().urlTemplate = "http://me:hunter22@ddns.example/q?m=[0]";
    EXPECT_EQ(setup.credentialsWarning(),
              "Warning: the user name and password in this address are sent unencrypted over http.");
    ASSERT_FALSE(setup.finish());
    EXPECT_EQ(fs::status(m_root / "program/ini/opt.ini").permissions(), fs::perms(0600));
    // Later writes of other keys keep the file private, even one that was opened to others since.
    fs::permissions(m_root / "program/ini/opt.ini", fs::perms(0644));
    setup.showPage(SetupPage::NetworkSpeed);
    ASSERT_FALSE(setup.confirm());
    EXPECT_EQ(fs::status(m_root / "program/ini/opt.ini").permissions(), fs::perms(0600));
    EXPECT_EQ(IniFile((m_root / "program/ini/opt.ini").string()).readInt("DRAW", "FRAM", 0), 1);
}

TEST_F(SetupControllerTest, IniFilesThatCannotBeReadAreNeverRewritten) {
    // Oversized files stand for any file that cannot be read.
    const std::string big(FileBytes::kMaxFileBytes + 1, ';');
    for (const char* name : {"opt.ini", "cnn.ini", "ddns.ini"}) {
        std::ofstream(m_root / "program/ini" / name, std::ios::binary) << big;
    }
    SetupController setup = controller();
    setup.showPage(SetupPage::Ddns);
    setup.showPage(SetupPage::NetworkSpeed);
    setup.ipPort().name = "Shop";
    setup.ddns().name = "shop";
    const auto book = setup.saveAddress();
    const auto ddns = setup.saveDdnsEntry();
    const auto speeds = setup.confirm();
    const auto options = setup.finish();
    for (const auto& refused : {book, ddns, speeds, options}) {
        ASSERT_TRUE(refused);
        EXPECT_NE(refused->text.find("cannot be read"), std::string::npos) << refused->text;
    }
    for (const char* name : {"opt.ini", "cnn.ini", "ddns.ini"}) {
        EXPECT_EQ(fs::file_size(m_root / "program/ini" / name), big.size()) << name;
    }
}

}  // namespace
}  // namespace dvr::setup
