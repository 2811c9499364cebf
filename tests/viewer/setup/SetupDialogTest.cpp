#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "common/skin/IniFile.h"
#include "common/skin/SkinNotifier.h"
#include "tests/viewer/setup/LoopbackHttpServer.h"
#include "viewer/setup/widgets/DdnsLoaderDialog.h"
#include "viewer/setup/widgets/SetupDialog.h"

using namespace dvr::config;

using namespace dvr::skin;

namespace dvr::setup {
namespace {

class FakeFolderChooser : public FolderChooser {
public:
    std::optional<std::string> chooseFolder(QWidget*, const std::string&) override {
        ++m_calls;
        return "/tmp/chosen";
    }
    int m_calls = 0;
};

// The dialog on the offscreen platform over a program folder and settings file of this test.
class SetupDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("program/ini"));
        m_store = std::make_unique<SettingsStore>(path("settings/Vistrel.ini"), path("program"));
        m_store->settings().recorderAddress = "127.0.0.1";
    }
    std::string path(const char* relative) const {
        return m_dir.filePath(QLatin1String(relative)).toStdString();
    }
    std::unique_ptr<SetupDialog> open() {
        SetupServices services;
        services.notifier = &m_notifier;
        services.folderChooser = &m_chooser;
        services.lookupTimeoutMs = 2000;
        auto dialog = std::make_unique<SetupDialog>(
            *m_store, path("program"), skin::ProgramFiles(path("program"), path("user")), services);
        dialog->show();
        return dialog;
    }
    template <typename T>
    static T* child(QWidget* dialog, const char* name) {
        T* found = dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static void click(QWidget* dialog, const char* name) { child<QPushButton>(dialog, name)->click(); }
    static void type(QWidget* dialog, const char* name, const char* text) {
        QLineEdit* edit = child<QLineEdit>(dialog, name);
        const QString value = QString::fromUtf8(text);
        if (value.toLatin1() != value.toUtf8()) {
            edit->setText(value);  // the test's key simulation knows ASCII keys only
            return;
        }
        edit->selectAll();
        QTest::keyClicks(edit, value);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_store;
    RecordingSkinNotifier m_notifier;
    FakeFolderChooser m_chooser;
};

TEST_F(SetupDialogTest, FillingTheIpPortPageSavingTwoEntriesAndOkStoresSettingsAndAddressBook) {
    auto dialog = open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Vistrel Setup"));
    EXPECT_EQ(child<QTreeWidget>(dialog.get(), "addressList")->topLevelItemCount(), 1) << "the default row";
    type(dialog.get(), "name", "Shop");
    type(dialog.get(), "address", "10.0.0.5");
    type(dialog.get(), "port", "6000");
    click(dialog.get(), "save");
    type(dialog.get(), "name", "Склад");
    type(dialog.get(), "address", "dvr.example.net");
    type(dialog.get(), "port", "7000");
    type(dialog.get(), "userId", "operator");
    type(dialog.get(), "password", "secret");
    click(dialog.get(), "save");
    EXPECT_EQ(child<QTreeWidget>(dialog.get(), "addressList")->topLevelItemCount(), 2);
    click(dialog.get(), "ok");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(dialog->result().accepted);
    EXPECT_TRUE(m_notifier.messages().empty());

    ASSERT_TRUE(m_store->saveSettings());
    const IniFile settings(path("settings/Vistrel.ini"));
    EXPECT_EQ(settings.readString("Setting", "Host IPAddress", ""), "sz:\"dvr.example.net\"");
    EXPECT_EQ(settings.readString("Setting", "Host Port", ""), "dword:7000");
    EXPECT_EQ(settings.readString("Setting", "Ip Label", ""), "sz:\"Склад\"");
    EXPECT_EQ(settings.readString("Setting", "User ISeed", ""), "sz:\"operator\"");
    EXPECT_EQ(settings.readString("Setting", "User PSeed", ""), "sz:\"secret\"");
    const AddressBook book = AddressBook::load(path("program/ini/cnn.ini"));
    EXPECT_EQ(book.entries(), (std::vector<AddressEntry>{{"Shop", "10.0.0.5", "6000"},
                                                         {"Склад", "dvr.example.net", "7000"}}));
    EXPECT_EQ(FileBytes::read(path("program/ini/cnn.ini"))->substr(0, 2), "\xFF\xFE");
}

TEST_F(SetupDialogTest, OkWithAddress0000StaysOpenWithTheMessageAndCancelKeepsTheOldSettings) {
    m_store->settings().fastPlaySpeedCode = 4;
    auto dialog = open();
    child<QTabWidget>(dialog.get(), "pages")->setCurrentIndex(2);
    EXPECT_EQ(child<QComboBox>(dialog.get(), "scanRate")->currentText(), QStringLiteral("16X"));
    child<QCheckBox>(dialog.get(), "fullScreen")->click();
    click(dialog.get(), "browse");
    EXPECT_EQ(m_chooser.m_calls, 1);
    child<QTabWidget>(dialog.get(), "pages")->setCurrentIndex(0);
    type(dialog.get(), "address", "0.0.0.0");
    click(dialog.get(), "ok");
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(m_notifier.messages().size(), 1u);
    EXPECT_EQ(m_notifier.messages()[0].text, "Please Input correct IP/PORT or Press [IP Load] button.");
    click(dialog.get(), "cancel");
    EXPECT_FALSE(dialog->result().accepted);
    EXPECT_EQ(m_store->settings().fullScreen, 0);
    EXPECT_EQ(m_store->settings().fastPlaySpeedCode, 3) << "lowered when the page showed";
    EXPECT_EQ(m_store->settings().recorderAddress, "127.0.0.1");
}

TEST_F(SetupDialogTest, DdnsModeLooksTheAddressUpAndOkTakesIt) {
    LoopbackHttpServer server([](const QByteArray& path) {
        return path == "/q?m=m1&n=shop" ? LoopbackHttpServer::response("200 OK", "127.0.0.1:8000")
                                        : LoopbackHttpServer::response("200 OK", "<body>NOT FOUND</body>");
    });
    auto dialog = open();
    child<QRadioButton>(dialog.get(), "ddnsMode")->click();
    EXPECT_FALSE(child<QLineEdit>(dialog.get(), "address")->isEnabled());
    child<QTabWidget>(dialog.get(), "pages")->setCurrentIndex(1);
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "ddnsTemplate")->text(), QStringLiteral("EMPTY"));
    type(dialog.get(), "ddnsTemplate", server.url("/q?m=[0]&n=[1]").c_str());
    type(dialog.get(), "memberId", "m1");
    type(dialog.get(), "ddnsName", "nobody");
    click(dialog.get(), "connect");
    ASSERT_TRUE(waitUntil([&] { return m_notifier.messages().size() == 1; }));
    EXPECT_EQ(m_notifier.messages()[0].text, "NOT FOUND");
    click(dialog.get(), "ok");
    ASSERT_EQ(m_notifier.messages().size(), 2u);
    EXPECT_EQ(m_notifier.messages()[1].text, "Please Input correct Member ID or Name.");

    type(dialog.get(), "ddnsName", "shop");
    click(dialog.get(), "ddnsSave");
    click(dialog.get(), "connect");
    ASSERT_TRUE(waitUntil([&] { return !child<QLineEdit>(dialog.get(), "ddnsAddress")->text().isEmpty(); }));
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "ddnsAddress")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "ddnsPort")->text(), QStringLiteral("8000"));
    click(dialog.get(), "ok");
    EXPECT_TRUE(dialog->result().accepted);
    EXPECT_EQ(m_store->settings().recorderPort, 8000);
    EXPECT_EQ(m_store->settings().manualAddressMode, 0);
    const IniFile options(path("program/ini/opt.ini"));
    EXPECT_EQ(options.readString("DDNS_INFO", "NAME", ""), "shop");
    EXPECT_EQ(DdnsList::load(path("program/ini/ddns.ini")).entries(),
              (std::vector<DdnsEntry>{{"shop", "m1", "shop"}}));
}

TEST_F(SetupDialogTest, TheDdnsPageWarnsWhileCredentialsWouldGoOverPlainHttp) {
    auto dialog = open();
    child<QRadioButton>(dialog.get(), "ddnsMode")->click();
    child<QTabWidget>(dialog.get(), "pages")->setCurrentIndex(1);
    QLabel* warning = child<QLabel>(dialog.get(), "credentialsWarning");
    EXPECT_FALSE(warning->isVisible());
    type(dialog.get(), "ddnsTemplate", "http://me:secret@127.0.0.1/q?m=[0]");
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(),
              QStringLiteral(
                  "Warning: the user name and password in this address are sent unencrypted over http."));
    type(dialog.get(), "ddnsTemplate", "https://me:secret@127.0.0.1/q?m=[0]");
    EXPECT_FALSE(warning->isVisible());
}

TEST_F(SetupDialogTest, RunningLookupCanBeCancelledAndShowsNothing) {
    LoopbackHttpServer silent([](const QByteArray&) { return QByteArray(); });
    auto dialog = open();
    child<QRadioButton>(dialog.get(), "ddnsMode")->click();
    child<QTabWidget>(dialog.get(), "pages")->setCurrentIndex(1);
    type(dialog.get(), "ddnsTemplate", silent.url("/ip").c_str());
    QPushButton* connectButton = child<QPushButton>(dialog.get(), "connect");
    connectButton->click();
    EXPECT_EQ(connectButton->text(), QStringLiteral("Cancel"));
    ASSERT_TRUE(waitUntil([&] { return silent.requests().size() == 1; }));
    connectButton->click();
    EXPECT_EQ(connectButton->text(), QStringLiteral("CONNECT"));
    QCoreApplication::processEvents();  // delivers the cancelled outcome, which must stay silent
    EXPECT_TRUE(m_notifier.messages().empty());
    click(dialog.get(), "cancel");
}

// A new lookup forgets the last one's address: OK is refused while it runs and after it was cancelled,
// and never takes the earlier address.
TEST_F(SetupDialogTest, OkNeverTakesTheAddressOfAnEarlierLookup) {
    LoopbackHttpServer server([](const QByteArray& path) {
        return path == "/ip" ? LoopbackHttpServer::response("200 OK", "127.0.0.2:8000") : QByteArray();
    });
    auto dialog = open();
    child<QRadioButton>(dialog.get(), "ddnsMode")->click();
    child<QTabWidget>(dialog.get(), "pages")->setCurrentIndex(1);
    type(dialog.get(), "ddnsTemplate", server.url("/ip").c_str());
    click(dialog.get(), "connect");
    ASSERT_TRUE(waitUntil([&] { return !child<QLineEdit>(dialog.get(), "ddnsAddress")->text().isEmpty(); }));

    type(dialog.get(), "ddnsTemplate", server.url("/silent").c_str());
    click(dialog.get(), "connect");
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 2; }));
    click(dialog.get(), "ok");  // while the lookup runs
    EXPECT_TRUE(dialog->isVisible());
    ASSERT_EQ(m_notifier.messages().size(), 1u);
    EXPECT_EQ(m_notifier.messages()[0].text, "Please Input correct Member ID or Name.");
    click(dialog.get(), "connect");  // cancels it
    QCoreApplication::processEvents();
    click(dialog.get(), "ok");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(m_notifier.messages().size(), 2u);
    EXPECT_EQ(m_store->settings().recorderAddress, "127.0.0.1");
    click(dialog.get(), "cancel");
}

TEST_F(SetupDialogTest, LoaderHandsTheClickedRowBackAndDeletesRows) {
    DdnsList list;
    list.save("g1", "one");
    list.save("g2", "two");
    ASSERT_TRUE(BookFile::writeBytes(path("program/ini/ddns.ini"), list.serialize()).ok);
    const LanguageFile language(path("program"));
    SetupController controller(*m_store, language, skin::ProgramFiles(path("program"), path("user")));
    {
        DdnsLoaderDialog loader(controller, m_notifier);
        auto* rows = child<QTreeWidget>(&loader, "ddnsList");
        ASSERT_EQ(rows->topLevelItemCount(), 2);
        rows->setCurrentItem(rows->topLevelItem(0));
        click(&loader, "delete");
        ASSERT_EQ(rows->topLevelItemCount(), 1);
        Q_EMIT rows->itemClicked(rows->topLevelItem(0), 0);
        click(&loader, "ok");
    }
    EXPECT_EQ(controller.ddns().memberId, "g2");
    EXPECT_EQ(controller.ddns().name, "two");
    {
        DdnsLoaderDialog loader(controller, m_notifier);
        auto* rows = child<QTreeWidget>(&loader, "ddnsList");
        rows->setCurrentItem(rows->topLevelItem(0));
        click(&loader, "delete");
        EXPECT_EQ(rows->topLevelItemCount(), 1) << "the default row stands in for the empty list";
        EXPECT_EQ(rows->topLevelItem(0)->text(1), QStringLiteral("group"));
    }
    EXPECT_TRUE(DdnsList::load(path("program/ini/ddns.ini")).entries().empty());
}

TEST_F(SetupDialogTest, LongStoredPasswordIsKeptWhenTheFieldIsNotTouched) {
    m_store->settings().password = "0123456789";
    auto dialog = open();
    EXPECT_EQ(child<QLineEdit>(dialog.get(), "password")->text(), QStringLiteral("0123456789"));
    click(dialog.get(), "ok");
    EXPECT_EQ(m_store->settings().password, "0123456789");
}

}  // namespace
}  // namespace dvr::setup
