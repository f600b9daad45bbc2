#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "../core/EncodingUtil.h"
#include "../core/GzipUtil.h"
#include "GuiTestUtil.h"
#include "MainDlgFixture.h"
#include "ModalDialog.h"
#include "core/filters/FilterSettings.h"
#include "core/input/StreamImport.h"
#include "core/list/WordLists.h"
#include "core/run/FilterRun.h"
#include "core/storage/MemoryProfileStore.h"
#include "core/storage/Settings.h"
#include "core/workspace/EngineState.h"
#include "gui/MainDlg.h"
#include "gui/Resource.h"
#include "gui/dialogs/MoreFiltersDlg.h"
#include "gui/dialogs/ProgressDlg.h"
#include "gui/listctrl/StyledListCtrl.h"
#include "platform/MessageBox.h"
#include "platform/ProgramFolder.h"
#include "platform/SystemMemory.h"
#include "platform/widgets/FileChooser.h"

namespace velkarn {
namespace {

using test::FillList;
using test::Names;
namespace seam = velkarn::testing;
using Strings = std::vector<std::string>;

QByteArray Bytes(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

std::string ManyNames(int count) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * 14);
    for (int i = 0; i < count; ++i)
        text += "n" + std::to_string(i) + ".com\r\n";
    return text;
}

// The standard output of a command run by the shell.
std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    pclose(pipe);
    return out;
}

// Import Names... of files: read as they are imported, whatever their form.
class MainDlgImportTest : public test::MainDlgFixture {
protected:
    MainDlgImportTest() : MainDlgFixture({.fileChoosers = true}) {}
    void SetUp() override {
        seam::ClearAvailableMemory();
        MainDlgFixture::SetUp();
    }
    void TearDown() override {
        m_engine.SetBusyForTest(false);
        MainDlgFixture::TearDown();
        seam::ClearAvailableMemory();
    }
    QString File(const char* name) const { return m_dir.filePath(QLatin1String(name)); }
    QString Write(const char* name, const std::string& bytes) {
        test::WriteFileBytes(File(name), Bytes(bytes));
        return File(name);
    }
    // Chooses the file in Import Names... and answers the message boxes it shows.
    QStringList Import(const QString& path) {
        seam::QueueChooserFile(path);
        seam::QueueMessageBoxAnswer(MsgAnswer::Ok);
        Click(res::IDC_IMPORT_NAMES);
        seam::ClearMessageBoxQueue();
        return seam::TakeMessageBoxTexts();
    }
    Strings Input() const { return Names(m_engine, ListId::Input); }
};

// The window reads a zone as the command line's split does: one name per
// owner, so a line that starts with a blank adds nothing to the owner before.
TEST_F(MainDlgImportTest, AZoneFileGivesTheOwnersOfItsRecordsWhateverItsName) {
    CMainDlg& dlg = Open();
    const std::string zone =
        "; the example zone\n$ORIGIN example.\n$TTL 3600\nshop IN A 1.2.3.4\n"
        "book.example. IN A 1.2.3.5\n        IN TXT \"a ( b\"\n";
    const Strings owners = {"shop.example", "book.example"};
    Strings expected;
    for (const QString& path :
         {Write("names.txt", zone), Write("example.db.gz", test::Gzip(zone))}) {
        EXPECT_TRUE(Import(path).isEmpty());
        expected.insert(expected.end(), owners.begin(), owners.end());
        EXPECT_EQ(Input(), expected);
        EXPECT_EQ(dlg.InputView().GetItemCount(), static_cast<int>(expected.size()));
    }
    // A name list that starts with "$" words is still text (where "$" is a
    // separator, as by default); read as a zone it would give nothing.
    EXPECT_TRUE(Import(Write("dollars.zone", "$money.com\n$TTL.net\n")).isEmpty());
    expected.insert(expected.end(), {"money.com", "TTL.net"});
    EXPECT_EQ(Input(), expected);
}

// A registry's zone as downloaded (full owner names, tabs, lower-case class
// and type, NS with glue A and AAAA and DS records, several records a
// owner) gives each owner once, in order; with "Zone Owners" set to the
// delegations, only the owners of NS records below the apex: the
// registered names, not the hosts of the glue.
TEST_F(MainDlgImportTest, ARegistryZoneGivesOneNamePerOwner) {
    const std::string zone =
        "com.\t900\tin\tsoa\ta.gtld-servers.net. nstld.example.net. 1 1800 900 604800 86400\n"
        "com.\t172800\tin\tns\ta.gtld-servers.net.\n"
        "com.\t172800\tin\tns\tb.gtld-servers.net.\n"
        "example.com.\t172800\tin\tns\tns1.example.com.\n"
        "example.com.\t172800\tin\tns\tns2.example.com.\n"
        "example.com.\t86400\tin\tds\t370 13 2 BE74359954660069D5C63D200C39F5603827D7DD\n"
        "ns1.example.com.\t172800\tin\ta\t192.0.2.1\n"
        "ns1.example.com.\t172800\tin\taaaa\t2001:db8::1\n"
        "ns2.example.com.\t172800\tin\ta\t192.0.2.2\n"
        "shop.com.\t172800\tin\tns\tns1.host.net.\n"
        "shop.com.\t172800\tin\tns\tns2.host.net.\n";
    const QString path = Write("com.zone.gz", test::Gzip(zone));
    const struct {
        int owners;
        Strings names;
    } cases[] = {
        {0, {"com", "example.com", "ns1.example.com", "ns2.example.com", "shop.com"}},
        {1, {"example.com", "shop.com"}},
    };
    CMainDlg& dlg = Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owners);
        settings::Write(m_store, settings::kZoneOwners, c.owners);
        EXPECT_TRUE(Import(path).isEmpty());
        EXPECT_EQ(Input(), c.names);
        EXPECT_EQ(dlg.InputView().GetItemCount(), static_cast<int>(c.names.size()));
        m_engine.EmptyList(ListId::Input);
    }
}

// "Import Column", typed in More Filters, makes Import Names read a CSV file's
// column alone, its quoting as RFC 4180 has it (a quoted separator or line
// end stays in its cell): by number every row gives its cell, the first row
// too; by header name the first row is the header and gives nothing. A row
// without the column gives nothing and is told.
TEST_F(MainDlgImportTest, ImportColumnGivesThatColumnsNamesAlone) {
    CMainDlg& dlg = Open();
    const std::string csv =
        "id,domain,price,note\r\n"
        "1,shop.com,150.00,new\r\n"
        "2,\"quoted.net\",\"1,200.00\",\"two\r\nlines, and.more\"\r\n"
        "3\r\n"
        "4,book.org,,\"said \"\"x.com\"\"\"\r\n";
    const QString path = Write("drops.csv", csv);
    const struct {
        QString column;
        Strings names;
    } cases[] = {
        {QStringLiteral("2"), {"domain", "shop.com", "quoted.net", "book.org"}},
        {QStringLiteral("domain"), {"shop.com", "quoted.net", "book.org"}},
        // The cell is cut as text is: at the separators, the comma among them.
        {QStringLiteral("price"), {"150.00", "1", "200.00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column.toStdString());
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        EXPECT_TRUE(test::WithModal<CMoreFiltersDlg>(
            [&] { QTest::keyClick(&dlg, Qt::Key_M, Qt::ControlModifier); },
            [&](CMoreFiltersDlg& more) {
                auto* edit =
                    more.findChild<QLineEdit*>(QString::fromLatin1(res::IDC_IMPORT_COLUMN.name));
                ASSERT_NE(edit, nullptr);
                edit->clear();
                QTest::keyClicks(edit, c.column);
                QTest::keyClick(edit, Qt::Key_Escape);
            }));
        EXPECT_EQ(FilterSettings::Load(m_store).m_strImportColumn, c.column.toStdString());
        // The short row is told, by the column as it was given.
        EXPECT_EQ(Import(path), QStringList{QStringLiteral("%1 was read as a CSV file; some of "
                                                           "its rows gave no names:\n1 row has no "
                                                           "column %2 and gave no name")
                                                .arg(QDir::toNativeSeparators(path), c.column)});
        EXPECT_EQ(Input(), c.names);
        EXPECT_EQ(dlg.InputView().GetItemCount(), static_cast<int>(c.names.size()));
        m_engine.EmptyList(ListId::Input);
    }
}

// A file saved by a Windows program imports as velkarn-cli split reads it:
// the same names in the same order, the mark dropped, UTF-16 and ANSI text
// converted, and with "Import URLs" the hosts of the URLs.
TEST_F(MainDlgImportTest, TheWindowReadsEveryEncodingAsTheCommandLineDoes) {
    Open();
    const std::string text =
        "\xEF\xBB\xBF"
        "bomfirst.com\r\nhttp://shop.com/a?b=1 caf\xC3\xA9.fr\r\n"
        "bomfirst.com x\xF0\x9F\x98\x80.net\r\n";
    const std::string ansi = "caf\xE9.fr \x80uro.com\r\nplain.org\r\n";
    const struct {
        const char* name;
        std::string bytes;
        bool urls;
    } files[] = {
        {"bom.txt", text, false},
        {"unicode.txt", test::Utf16Le(text.substr(3)), false},
        {"unicode.txt.gz", test::Gzip(test::Utf16Le(text.substr(3))), false},
        {"ansi.txt", ansi, false},
        {"urls.txt", text, true},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        m_store.WriteProfileInt("Settings", "Import URLs", f.urls ? 1 : 0);
        const QString path = Write(f.name, f.bytes);
        const std::string args =
            std::string(f.urls ? " --urls" : "") + " '" + path.toStdString() + "'";
        const std::string cli =
            CommandOutput(std::string(VELKARN_CLI_PATH) + " split --defaults" + args);
        Strings expected;
        for (size_t at = 0, nl; (nl = cli.find('\n', at)) != std::string::npos; at = nl + 1)
            expected.push_back(cli.substr(at, nl - at));
        ASSERT_GE(expected.size(), 3u);
        m_engine.EmptyList(ListId::Input);
        EXPECT_TRUE(Import(path).isEmpty());
        EXPECT_EQ(Input(), expected);
    }
}

TEST_F(MainDlgImportTest, WhatAZoneSkipsIsTold) {
    Open();
    std::string zone = "$ORIGIN example.\n$INCLUDE other.zone\n";
    for (int i = 0; i < 3; ++i)
        zone += "a" + std::to_string(i) + " TXT ( stray\nn" + std::to_string(i) + " A 1.2.3.4\n";
    const QString path = Write("open.zone", zone);
    EXPECT_EQ(Import(path),
              QStringList{QStringLiteral("%1 was read as a zone file; some of its lines were "
                                         "skipped:\n$INCLUDE is not followed: the records of the "
                                         "file it names are skipped\na \"(\" opened on line 3 "
                                         "was still open at the owner on line 4: it was closed "
                                         "there and the record read (3 times in all)")
                              .arg(QDir::toNativeSeparators(path))});
    EXPECT_EQ(Input(), (Strings{"a0.example", "n0.example", "a1.example", "n1.example",
                                "a2.example", "n2.example"}));
}

// A hosts list gives its hosts, and its skipped lines are told as a hosts
// list's.
TEST_F(MainDlgImportTest, AHostsListGivesItsHostsAndTellsWhatItSkips) {
    Open();
    const std::string list = "# ads\n127.0.0.1 localhost\n0.0.0.0 adserver.com\n0.0.0.0 " +
                             std::string(5000, 'x') + "\n@@||goodsite.org^\n||popups.org^\n";
    const QString path = Write("hosts", list);
    EXPECT_EQ(Import(path),
              QStringList{QStringLiteral("%1 was read as a hosts list; some of its lines were "
                                         "skipped:\na line longer than 4096 bytes on line 4 is "
                                         "skipped")
                              .arg(QDir::toNativeSeparators(path))});
    EXPECT_EQ(Input(), (Strings{"adserver.com", "popups.org"}));
}

#ifndef _WIN32
TEST_F(MainDlgImportTest, OnlyARegularFileIsOpened) {
    Open();
    const QString fifo = File("names.fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening it would wait for a writer for ever: the test would hang here.
    const QStringList shown = Import(fifo);
    EXPECT_EQ(shown, QStringList{QStringLiteral("An error occurred while reading %1.\n"
                                                "It is not a regular file.")
                                     .arg(QDir::toNativeSeparators(fifo))});
    EXPECT_TRUE(Input().empty());
}
#endif

// Broken data found after many names were added takes them all back.
TEST_F(MainDlgImportTest, BrokenGzipFoundLateImportsNothing) {
    CMainDlg& dlg = Open();
    FillList(m_engine, ListId::Input, {"before.com"});
    dlg.InputView().SetItemCount(1);
    const std::string gz = test::Gzip(ManyNames(600000));
    const QString path = Write("cut.gz", gz.substr(0, gz.size() * 3 / 4));
    EXPECT_EQ(Import(path), QStringList{QStringLiteral("An error occurred while reading %1.\n"
                                                       "unexpected end of compressed data")
                                            .arg(QDir::toNativeSeparators(path))});
    EXPECT_EQ(Input(), Strings{"before.com"});
    EXPECT_EQ(dlg.InputView().GetItemCount(), 1);
}

// A gzip bomb of short names: the import stops at the memory reserve, says how
// far it got, and the window goes on working.
TEST_F(MainDlgImportTest, TheImportStopsWhenTheSystemRunsShortOfMemory) {
    CMainDlg& dlg = Open();
    std::string bomb(size_t{8} << 20, 'a');
    for (size_t i = 1; i < bomb.size(); i += 2)
        bomb[i] = '\n';
    const QString path = Write("bomb.gz", test::Gzip(bomb, 9));
    // Plenty at the start, then less than the reserve at the next look.
    seam::SetAvailableMemory({kImportMemoryReserve * 4, kImportMemoryReserve - 1});
    const QStringList shown = Import(path);
    const size_t added = Input().size();
    EXPECT_GT(added, 0u);
    EXPECT_LT(added, bomb.size() / 2);
    EXPECT_EQ(shown,
              QStringList{QStringLiteral("The import of %1 stopped after %2 names: the "
                                         "computer has little memory left (%3 MB). The "
                                         "names imported so far stay in the input list.")
                              .arg(QDir::toNativeSeparators(path))
                              .arg(static_cast<qulonglong>(added))
                              .arg(static_cast<qulonglong>((kImportMemoryReserve - 1) >> 20))});
    EXPECT_EQ(dlg.InputView().GetItemCount(), static_cast<int>(added));
    EXPECT_TRUE(dlg.isEnabled());

    // Memory to spare again: the same file imports whole.
    seam::SetAvailableMemory({kImportMemoryReserve});
    EXPECT_TRUE(Import(path).isEmpty());
    EXPECT_EQ(Input().size(), added + bomb.size() / 2);
}

// The bar shows the part of the file read; the status line the names.
TEST_F(MainDlgImportTest, ProgressShowsTheBytesReadAndTheNamesImported) {
    Open();
    const std::string text = ManyNames(2000000);
    const QString path = Write("big.gz", test::Gzip(text, 1));
    int most = -1;
    int range = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<CProgressDlg*>(w);
            if (progress && progress->isVisible() && progress->Bar()->isVisible()) {
                most = std::max(most, progress->Bar()->value());
                range = progress->Bar()->maximum();
            }
        }
    });
    watch.start(0);
    EXPECT_TRUE(Import(path).isEmpty());
    watch.stop();
    EXPECT_EQ(Input().size(), 2000000u);
    EXPECT_EQ(range, 1000);
    EXPECT_GT(most, 0);
    EXPECT_LE(most, 1000);
}

}  // namespace
}  // namespace velkarn
