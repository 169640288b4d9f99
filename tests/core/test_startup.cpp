#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/ado_conn.h"
#include "core/app_settings.h"
#include "core/app_startup.h"
#include "core/db_errors.h"
#include "core/layout.h"
#include "core/lis_link_state.h"
#include "platform/sys/single_instance.h"
#include "program_folder.h"

namespace fs = std::filesystem;

namespace {

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = AppSettings;
    AppSettings = AppSettingsValues();
    ClearRecentDbErrors();
  }
  void TearDown() override { AppSettings = saved_; }
  TempProgramFolder folder_;
  AppSettingsValues saved_;
};

TEST_F(StartupTest, MissingSettingsFileGivesTheDefaults) {
  ReadStartupSettings();
  EXPECT_EQ(LisLinkState.ServerAddress, "0.0.0.0");
  EXPECT_EQ(LisLinkState.ServerPort, 0);
  EXPECT_EQ(LisLinkState.AddressMode, 1);
  EXPECT_EQ(LisLinkState.LinkKind, 0);
  EXPECT_EQ(ChineseEditionFromSettings(1), 1);
  EXPECT_EQ(ChineseEditionFromSettings(0), 0);
}

TEST_F(StartupTest, SoftwareVersionDecidesTheChineseEdition) {
  struct Case { const char* ini; int fromLanguage; int expected; };
  const Case cases[] = {
      {"[Setting]\nSOFTWAREVERSION=1\n", 0, 1},
      {"[Setting]\nSOFTWAREVERSION=0\n", 1, 0},
      {"[Setting]\nSOFTWAREVERSION=2\n", 1, 0},
      {"[Setting]\nSOFTWAREVERSION=\n", 1, 1},   // empty keeps the language's choice
      {"[Setting]\nSOFTWAREVERSION=\n", 0, 0},
      {"[Setting]\nLZLON=1\n", 1, 1},            // no key: the default is the current value
      {"[setting]\nsoftwareversion=1\n", 0, 1},  // names without letter case
      {"[Setting]\nSOFTWAREVERSION=abc\n", 1, 0},
      {"[Setting]\nSOFTWAREVERSION=1abc\n", 0, 1},
  };
  for (const auto& c : cases) {
    folder_.write("Setting.ini", c.ini);
    EXPECT_EQ(ChineseEditionFromSettings(c.fromLanguage), c.expected) << c.ini << c.fromLanguage;
  }
}

TEST_F(StartupTest, ChineseEditionFromTheUsersLanguage) {
  struct Case { const char* lcAll; const char* lang; int expected; };
  const Case cases[] = {
      {"", "zh_CN.UTF-8", 1}, {"", "en_US.UTF-8", 0}, {"zh_TW.UTF-8", "en_US.UTF-8", 1},
      {"de_DE.UTF-8", "zh_CN.UTF-8", 0}, {"", "", 0},
  };
  const char* saved[3] = {std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")};
  std::string keep[3];
  for (int i = 0; i < 3; ++i) keep[i] = saved[i] ? saved[i] : "";
  unsetenv("LC_MESSAGES");
  for (const auto& c : cases) {
    setenv("LC_ALL", c.lcAll, 1);
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(ChineseEditionFromSystemLanguage(), c.expected) << c.lcAll << "/" << c.lang;
  }
  const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  for (int i = 0; i < 3; ++i) {
    if (saved[i]) setenv(names[i], keep[i].c_str(), 1);
    else unsetenv(names[i]);
  }
}

TEST_F(StartupTest, DumpFilesAreDeletedOnlyWhenMoreThanFive) {
  for (int count : {5, 6}) {
    TempProgramFolder own;
    for (int i = 0; i < count; ++i) own.write("cc_" + std::to_string(1000 + i) + ".dmp", "dump");
    own.write("keep.dmp.txt", "x");
    EXPECT_EQ(CleanUpStartupFiles(), count > 5 ? count : 0) << count;
    int left = 0;
    for (auto& e : fs::directory_iterator(own.path()))
      if (e.path().extension() == ".dmp") ++left;
    EXPECT_EQ(left, count > 5 ? 0 : count) << count;
    EXPECT_TRUE(fs::exists(own.path() / "keep.dmp.txt"));
  }
}

TEST_F(StartupTest, CleanUpRemovesTheLockAndTraceFilesButNotTheDataStore) {
  for (const char* f : {"Vantorium.ldb", "serialdata.txt", "sampletestdata.txt", "Vantorium.mdb",
                        "Vantorium.mdb-wal", "checksum.txt"})
    folder_.write(f, "x");
  CleanUpStartupFiles();
  EXPECT_FALSE(fs::exists(folder_.path() / "Vantorium.ldb"));
  EXPECT_FALSE(fs::exists(folder_.path() / "serialdata.txt"));
  EXPECT_FALSE(fs::exists(folder_.path() / "sampletestdata.txt"));
  EXPECT_TRUE(fs::exists(folder_.path() / "Vantorium.mdb"));
  EXPECT_TRUE(fs::exists(folder_.path() / "Vantorium.mdb-wal"));
  EXPECT_TRUE(fs::exists(folder_.path() / "checksum.txt"));
  CleanUpStartupFiles();  // nothing to delete is no error
}

TEST_F(StartupTest, ProductName) {
  struct Case { const char* content; std::string expected; };
  const Case cases[] = {
      {"[Module]\nName=QX-4150\n", "QX-4150"},
      {"[Module]\nVersion=1\n", " "},  // a missing key gives one blank
      {"[Module]\nName=\n", "before"},  // an empty text keeps the name
  };
  for (const auto& c : cases) {
    AppSettings.ProductName = "before";
    folder_.write("ProduceInfo/Produceinfo.ver", c.content);
    ReadProduceInfo();
    EXPECT_EQ(AppSettings.ProductName, c.expected) << c.content;
  }
  folder_.write("ProduceInfo/Produceinfo.ver", "[Module]\nName=" + std::string(150, 'N') + "\n");
  ReadProduceInfo();
  EXPECT_EQ(AppSettings.ProductName, std::string(99, 'N'));

  fs::remove_all(folder_.path() / "ProduceInfo");
  AppSettings.ProductName.clear();
  ReadProduceInfo();
  EXPECT_EQ(AppSettings.ProductName, "");
}

TEST_F(StartupTest, LisSettingsAndTheAddressMode) {
  folder_.write("Setting.ini",
                "[LIS]\nCLIENT=192.168.1.20\nMASK=255.255.255.0\nGATEWAY=192.168.1.1\n"
                "SERVER=127.0.0.1\nPORT=5100\nDOUBLE=1\nWARNING=1\nTYPE=0\n[COMMUNITY]\nType=1\n");
  LisLinkState.NetworkReady = 0;
  LisLinkState.ApplyPending = 1;
  ReadStartupSettings();
  EXPECT_EQ(LisLinkState.OwnAddress, "192.168.1.20");
  EXPECT_EQ(LisLinkState.SubnetMask, "255.255.255.0");
  EXPECT_EQ(LisLinkState.Gateway, "192.168.1.1");
  EXPECT_EQ(LisLinkState.ServerAddress, "127.0.0.1");
  EXPECT_EQ(LisLinkState.ServerPort, 5100);
  EXPECT_EQ(LisLinkState.Bidirectional, 1);
  EXPECT_EQ(LisLinkState.AlarmSending, 1);
  EXPECT_EQ(LisLinkState.AddressMode, 0);
  EXPECT_EQ(LisLinkState.LinkKind, 1);
  EXPECT_EQ(LisLinkState.NetworkReady.load(), 0);  // fixed addresses wait to be applied
  EXPECT_EQ(LisLinkState.ApplyPending.load(), 1);

  folder_.write("Setting.ini", "[LIS]\nTYPE=1\n");
  ReadStartupSettings();
  EXPECT_EQ(LisLinkState.NetworkReady.load(), 1);
  EXPECT_EQ(LisLinkState.ApplyPending.load(), 0);
  EXPECT_EQ(LisLinkState.AlarmSending, 0);

  // A port outside 1..65535 names no server.
  for (const char* port : {"70000", "65536", "-5", "0"}) {
    folder_.write("Setting.ini", std::string("[LIS]\nPORT=") + port + "\n");
    ReadStartupSettings();
    EXPECT_EQ(LisLinkState.ServerPort, 0) << port;
  }
  folder_.write("Setting.ini", "[LIS]\nPORT=65535\n");
  ReadStartupSettings();
  EXPECT_EQ(LisLinkState.ServerPort, 65535);
}

TEST_F(StartupTest, ASecondCopyIsTurnedAway) {
  sys::SingleInstance first, second;
  EXPECT_EQ(SingleInstanceName(), "Quorvex.EXE");
  EXPECT_TRUE(AcquireSingleInstance(first, folder_.path().string()));
  EXPECT_FALSE(AcquireSingleInstance(second, folder_.path().string()));
  first.Release();
  EXPECT_TRUE(AcquireSingleInstance(second, folder_.path().string()));
}

TEST_F(StartupTest, AFreshProgramFolderStartsCreatesItsDataStoreAndReadsItsSettings) {
  folder_.write("Setting.ini", "[Setting]\nSOFTWAREVERSION=1\n");
  folder_.write("ProduceInfo/Produceinfo.ver", "[Module]\nName=QX-4150\n");
  AppSettings.LayoutScale = 1.25f;
  CADOConn conn;
  ASSERT_TRUE(RunCoreStartup(conn));
  EXPECT_EQ(SharedDialogFont().height, 20);
  EXPECT_TRUE(RecentDbErrors().empty()) << RecentDbErrors()[0];
  EXPECT_TRUE(fs::exists(folder_.path() / "Vantorium.mdb"));
  EXPECT_EQ(AppSettings.ProgramFolder, folder_.path().string() + "/");
  EXPECT_EQ(AppSettings.ProductName, "QX-4150");
  EXPECT_EQ(AppSettings.ChineseEdition, 1);
  EXPECT_EQ(AppSettings.LanguageIndex, 0);
  EXPECT_EQ(AppSettings.SerialNumber, "");
  EXPECT_TRUE(conn.IsConnected());

  // What a screen writes is there at the next start.
  EXPECT_EQ(conn.Execute("update SysSetting set SLanguage=3, SerialNum='QX0001'"), 1);
  conn.Disconnect();
  AppSettings = AppSettingsValues();
  CADOConn again;
  ASSERT_TRUE(RunCoreStartup(again));
  EXPECT_EQ(AppSettings.LanguageIndex, 3);
  EXPECT_EQ(AppSettings.SerialNumber, "QX0001");
}

TEST_F(StartupTest, AnUnreachableDataStoreIsReportedAndStartupGoesOn) {
  // A folder where the file should be: it can be neither created nor opened.
  fs::create_directories(folder_.path() / "Vantorium.mdb");
  CADOConn conn;
  EXPECT_FALSE(RunCoreStartup(conn));
  EXPECT_FALSE(RecentDbErrors().empty());
}

TEST_F(StartupTest, AnUnreachableDataStoreIsToldInTheLanguageOfTheRestOfTheStart) {
  // The language index is not read yet when the store fails to open: its boxes take the
  // edition's language, the one the start-up screen settles for every later box (an
  // international edition shows no Chinese, so its OK button is "OK", not "确定").
  fs::create_directories(folder_.path() / "Vantorium.mdb");
  struct Case {
    const char* softwareVersion;
    int language;
  } cases[] = {{"0", 1}, {"1", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.softwareVersion);
    AppSettings = AppSettingsValues();
    folder_.write("Setting.ini", std::string("[Setting]\nSOFTWAREVERSION=") + c.softwareVersion + "\n");
    std::vector<int> languages;
    SetDbErrorSink([&](const std::string&) { languages.push_back(AppSettings.LanguageIndex); });
    CADOConn conn;
    EXPECT_FALSE(RunCoreStartup(conn));
    SetDbErrorSink(nullptr);
    ASSERT_FALSE(languages.empty());
    for (int language : languages) EXPECT_EQ(language, c.language);
    // The start-up screen's step that settles the language for the rest keeps it.
    FitLanguageToEdition();
    EXPECT_EQ(AppSettings.LanguageIndex, c.language);
  }
}

TEST(ParseLeadingNumberTest, Table) {
  struct Case { const char* text; double value; };
  const Case cases[] = {{"1.5", 1.5}, {" 2", 2}, {"-0.25x", -0.25}, {"+3", 3}, {"", 0},
                        {"x1", 0}, {"1,5", 1}, {"7e1", 70}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ParseLeadingNumber(c.text), c.value) << c.text;
}

}  // namespace

namespace {

TEST(StartupTextsTest, HelpFilesTitlesAndPortMessages) {
  AppSettingsValues saved = AppSettings;
  AppSettings.ProductName = "QX-4150";
  struct Case { int language; const char* file; const char* title; };
  const Case cases[] = {
      {0, "Quorvex.chm", "QX-4150 全自动血细胞分析仪"},
      {1, "QuorvexEN.chm", "QX-4150 Auto Hematology Analyzer"},
      {2, "QuorvexSP.chm", "QX-4150 Auto Hematology Analyzer"},
      {3, "QuorvexFH.chm", "QX-4150 Auto Hematology Analyzer"},
      {4, "QuorvexUA.chm", "QX-4150 Автоматичний гематологічний аналізатор"},
  };
  for (const auto& c : cases) {
    std::string path = HelpFilePath(c.language);
    EXPECT_EQ(path.substr(path.rfind('/') + 1), c.file);
    EXPECT_EQ(HelpWindowTitle(c.language), c.title);
  }
  EXPECT_STREQ(PrinterPortFailedText(1), "Failed to initialize printer COM port!");
  EXPECT_STREQ(BoardPortFailedText(0), "前端通信串口初始化失败！");
  EXPECT_EQ(PrinterPortFailedText(5), nullptr);
  EXPECT_EQ(BoardPortFailedText(-1), nullptr);
  AppSettings = saved;
}

}  // namespace

#include "platform/sys/host_fakes.h"

namespace {

TEST(ExitTest, ThePcIsSwitchedOffOnlyWhenTheShutdownAskedForIt) {
  sys::FakePowerControl power;
  sys::SetPowerControl(&power);
  AppSettingsValues saved = AppSettings;
  AppSettings.PowerOffFlag = 0;
  EXPECT_FALSE(PowerOffIfRequested());
  EXPECT_EQ(power.calls, 0);
  AppSettings.PowerOffFlag = 1;
  EXPECT_TRUE(PowerOffIfRequested());
  EXPECT_EQ(power.calls, 1);
  sys::SetPowerControl(nullptr);
  AppSettings = saved;
}

TEST_F(StartupTest, TheNewDataStoreHoldsExactlyTheCatalogue) {
  CADOConn conn;
  ASSERT_TRUE(OpenAndUpgradeDataStore(conn));
  for (const char* table : kDataStoreTables)
    EXPECT_EQ(RawScalar(std::string("select count(*) from sqlite_master where type='table' and name='") +
                        table + "'"), "1") << table;
  // And the two a start adds to a store from before them: the results' deliveries and the
  // earlier records kept for retests.
  for (const char* table : {"ResultDelivery", "RetestEarlier"})
    EXPECT_EQ(RawScalar(std::string("select count(*) from sqlite_master where type='table' and name='") +
                        table + "'"), "1") << table;
  EXPECT_EQ(RawScalar("select count(*) from sqlite_master where type='table'"), "24");
}

}  // namespace

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>

#include "tests/support/child_process.h"

namespace {

using support::ChildEnd;
using support::InAProcessOfItsOwn;

// A lock nobody holds is never told as another copy running: a lock file this user cannot open
// (another account's, mode 000) is told with its name and the system's reason, a program folder on
// a read-only file system as read-only; the program runs on neither. Each start is a process of
// its own, as another user or on a read-only mount of the folder.
TEST(StoreLockTest, ALockNobodyHoldsIsToldAsWhatItIs) {
  if (getuid() != 0) GTEST_SKIP() << "needs to start a process as another user";
  char tmpl[] = "/tmp/quorvex_storelock_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = std::string(tmpl) + "/";
  ASSERT_EQ(chmod(tmpl, 0755), 0);
  const std::string lockFile = dir + kStoreLockName + ".lock";
  enum class As { Root, Nobody, ReadOnlyMount };
  struct Case {
    const char* name;
    int lockMode;   // the lock file's mode (-1: no lock file)
    bool heldHere;  // this process holds the lock
    As as;
    StoreLock want;
    const char* reason;  // in the log line ("": none)
  } cases[] = {
      {"a free lock file of another account", 0644, false, As::Nobody, StoreLock::kTaken, ""},
      {"held by another account's copy", 0644, true, As::Nobody, StoreLock::kInUse, ""},
      {"another account's lock file kept to itself", 0600, false, As::Nobody, StoreLock::kUnopenable,
       "Permission denied"},
      {"a lock file of mode 000", 0000, false, As::Nobody, StoreLock::kUnopenable, "Permission denied"},
      {"a read-only folder with its lock file", 0644, false, As::ReadOnlyMount, StoreLock::kReadOnly,
       "Read-only file system"},
      {"a read-only folder without one", -1, false, As::ReadOnlyMount, StoreLock::kReadOnly, "Read-only file system"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(lockFile);
    if (c.lockMode >= 0) {
      std::ofstream(lockFile) << "";
      ASSERT_EQ(chmod(lockFile.c_str(), static_cast<mode_t>(c.lockMode)), 0);
    }
    sys::SingleInstance here;
    if (c.heldHere) {
      ASSERT_EQ(here.Acquire(kStoreLockName, dir), sys::SingleInstance::Result::kFirst);
      ASSERT_EQ(chmod(lockFile.c_str(), static_cast<mode_t>(c.lockMode)), 0);
    }
    const ChildEnd end = InAProcessOfItsOwn([&](std::string* said) {
      if (c.as == As::Nobody && (setgid(65534) != 0 || setuid(65534) != 0)) return 90;
      if (c.as == As::ReadOnlyMount &&
          (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
           mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
           mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0))
        return 91;
      sys::SingleInstance lock;
      const StoreLock got = AcquireStoreLock(lock, dir);
      *said = lock.Reason() + "\n" + lock.Error();
      return static_cast<int>(got);
    });
    const std::string& said = end.said;
    ASSERT_GE(end.status, 0);
    if (end.status == 91) {
      std::cout << "[  SKIPPED ] " << c.name << ": no read-only mount can be made here\n";
      continue;
    }
    EXPECT_EQ(end.status, static_cast<int>(c.want));
    const std::string reason = said.substr(0, said.find('\n'));
    EXPECT_EQ(reason, c.reason);
    if (*c.reason) {
      EXPECT_NE(said.find(c.lockMode >= 0 || c.as != As::ReadOnlyMount ? lockFile : dir), std::string::npos) << said;
    }
  }
  std::filesystem::remove_all(tmpl);
}

// What the operator reads, in the five languages.
TEST(StoreLockTest, AnUnopenableLockAndAReadOnlyFolderAreToldInEachLanguage) {
  const std::string lock = "/opt/qx/Vantorium.lock", reason = "Permission denied";
  const char* const unopenable[5] = {
      "此文件夹中数据库的锁文件无法打开（Permission denied）：\n/opt/qx/Vantorium.lock\n它可能属于其他用户帐户或早期版本。"
      "如果没有其他程序副本在使用此文件夹，可以删除它，然后重新启动程序。本程序将退出。",
      "The lock file of the data store of this folder cannot be opened (Permission denied):\n/opt/qx/Vantorium.lock\n"
      "It may belong to another user account or an earlier version. If no other copy of the program runs on this "
      "folder, it may be removed; then start the program again. This copy ends.",
      "El archivo de bloqueo de la base de datos de esta carpeta no se puede abrir (Permission denied):\n"
      "/opt/qx/Vantorium.lock\nPuede pertenecer a otra cuenta de usuario o a una versión anterior. Si ninguna otra "
      "copia del programa usa esta carpeta, se puede eliminar; después vuelva a iniciar el programa. Esta copia se "
      "cierra.",
      "Le fichier de verrou de la base de données de ce dossier ne peut pas être ouvert (Permission denied)\u00A0:\n"
      "/opt/qx/Vantorium.lock\nIl appartient peut-être à un autre compte d'utilisateur ou à une version antérieure. "
      "Si aucune autre copie du programme n'utilise ce dossier, il peut être supprimé\u00A0; redémarrez ensuite le "
      "programme. Cette copie se ferme.",
      "Файл блокування бази даних цієї папки неможливо відкрити (Permission denied):\n/opt/qx/Vantorium.lock\n"
      "Можливо, він належить іншому обліковому запису або попередній версії. Якщо з цією папкою не працює інша копія "
      "програми, його можна видалити; потім запустіть програму знову. Ця копія завершує роботу.",
  };
  const char* const readOnly[5] = {
      "此程序文件夹位于只读文件系统上，程序无法在其中保存任何内容：\n/opt/qx/\n本程序将退出。",
      "The program folder is on a read-only file system; the program cannot keep anything in it:\n/opt/qx/\n"
      "This copy ends.",
      "La carpeta del programa está en un sistema de archivos de solo lectura; el programa no puede guardar nada en "
      "ella:\n/opt/qx/\nEsta copia se cierra.",
      "Le dossier du programme se trouve sur un système de fichiers en lecture seule\u00A0; le programme ne peut rien "
      "y conserver\u00A0:\n/opt/qx/\nCette copie se ferme.",
      "Папка програми розташована у файловій системі лише для читання; програма не може нічого в ній зберігати:\n"
      "/opt/qx/\nЦя копія завершує роботу.",
  };
  for (int l = 0; l < 5; ++l) {
    EXPECT_EQ(StoreLockUnopenableText(l, lock, reason), unopenable[l]) << l;
    EXPECT_EQ(StoreReadOnlyText(l, "/opt/qx/"), readOnly[l]) << l;
  }
}

// A program of another user that finds the store in use says so in the operator's language, also
// when the holder's store is its own (made under umask 077, so the language kept there cannot be
// read): the one the holder noted in its lock file, which every user can read; without a note the
// system's locale (the first of LC_ALL, LC_MESSAGES, LANG that is set), and English for any other.
// The holder is this process; each turned-away program a process of its own, as user nobody.
TEST(StoreLockTest, AProgramOfAnotherUserTurnedAwaySpeaksTheOperatorsLanguage) {
  if (getuid() != 0) GTEST_SKIP() << "needs to start a process as another user";
  char tmpl[] = "/tmp/quorvex_storelang_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = std::string(tmpl) + "/";
  ASSERT_EQ(chmod(tmpl, 0755), 0);
  const std::string lockFile = dir + kStoreLockName + ".lock", store = dir + "Vantorium.db";
  std::ofstream(store) << "the holder's own";
  ASSERT_EQ(chmod(store.c_str(), 0600), 0);
  // How the box begins in each language.
  const char* const opening[5] = {"另一个程序（由其他用户或会话启动）", "Another copy of the program (started by",
                                  "Otra copia del programa (iniciada por", "Une autre copie du programme (lancée par",
                                  "Інша копія програми (запущена"};
  struct Case {
    const char* name;
    int noted;        // the holder's language noted in its lock (-1: none, as an older holder)
    const char* env;  // the turned-away program's locale: "VAR=value" …, blank-separated
    int want;
  } cases[] = {
      {"French noted, an English locale", 3, "LANG=en_US.UTF-8", 3},
      {"Ukrainian noted, no locale", 4, "", 4},
      {"Chinese noted, the C locale", 0, "LANG=C", 0},
      {"Spanish noted, a French locale", 2, "LC_ALL=fr_FR.UTF-8", 2},
      {"nothing noted, a Spanish locale", -1, "LANG=es_ES.UTF-8", 2},
      {"nothing noted, a French locale in LC_ALL over LANG", -1, "LC_ALL=fr_CA LANG=es_ES.UTF-8", 3},
      {"nothing noted, LC_ALL=C over a French LANG", -1, "LC_ALL=C LANG=fr_FR.UTF-8", 1},
      {"nothing noted, Ukrainian messages", -1, "LC_MESSAGES=uk_UA.UTF-8 LANG=en_GB.UTF-8", 4},
      {"nothing noted, a Chinese locale", -1, "LANG=zh_CN.UTF-8", 0},
      {"nothing noted, a German locale", -1, "LANG=de_DE.UTF-8", 1},
      {"nothing noted, no locale", -1, "", 1},
  };
  const AppSettingsValues saved = AppSettings;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(lockFile);
    sys::SingleInstance holder;
    ASSERT_EQ(AcquireStoreLock(holder, dir), StoreLock::kTaken);
    if (c.noted >= 0) {
      AppSettings.LanguageIndex = static_cast<uint8_t>(c.noted);
      SetHeldStoreLock(&holder);
      NoteOperatorLanguage();
      SetHeldStoreLock(nullptr);
    }
    const ChildEnd end = InAProcessOfItsOwn([&](std::string* said) {
      if (setgid(65534) != 0 || setuid(65534) != 0) return 90;
      for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(var);
      std::istringstream env(c.env);
      for (std::string pair; env >> pair;) {
        const size_t eq = pair.find('=');
        setenv(pair.substr(0, eq).c_str(), pair.substr(eq + 1).c_str(), 1);
      }
      sys::SingleInstance lock;
      if (AcquireStoreLock(lock, dir) != StoreLock::kInUse) return 91;
      TakeLanguageOfATurnedAwayProgram(lockFile, store);
      *said = std::to_string(AppSettings.LanguageIndex) + "\n" + StoreInUseText(AppSettings.LanguageIndex, dir);
      return 0;
    });
    ASSERT_EQ(end.status, 0);
    const std::string& said = end.said;
    ASSERT_NE(said.find('\n'), std::string::npos) << said;
    EXPECT_EQ(said.substr(0, said.find('\n')), std::to_string(c.want));
    EXPECT_EQ(said.compare(said.find('\n') + 1, std::strlen(opening[c.want]), opening[c.want]), 0) << said;
    EXPECT_NE(said.find(dir), std::string::npos) << said;
  }
  AppSettings = saved;
  std::filesystem::remove_all(tmpl);
}

}  // namespace

#include "core/data_store.h"
#include "core/field_read.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"

namespace {

// Only a store path where nothing at all is gets a new store. A link whose target cannot be
// reached, or that reaches no plain file, keeps its place: the start makes no store, opens none,
// and tells the path, the link's target and the system's reason; a link to a store on a
// read-only disk is only read, and said so. Each start runs in a process of its own (the
// read-only disk is a read-only mount of the link's folder, in that process's own view).
TEST_F(StartupTest, OnlyAStorePathWhereNothingIsGetsANewStore) {
  const fs::path store = folder_.path() / "Vantorium.mdb";
  const fs::path disk = folder_.path() / "disk";
  const std::string head = "The data store cannot be opened as a file:\n" + store.string() + "\n";
  const std::string tail =
      "\nNo new data store was made in its place, and the program writes into none. If its disk is not connected "
      "or its folder was moved, end the program, put it back and start again.";
  enum class Then { kNothingOpened, kOnlyRead, kMade };
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string target;  // the link's target as made ("" : no link)
    bool readOnlyDisk;
    Then then;
    std::string told;  // the box or reported error ("" : none)
  } cases[] = {
      {"a link to a disk not mounted", [&] { fs::create_symlink(disk / "Vantorium.mdb", store); },
       (disk / "Vantorium.mdb").string(), false, Then::kNothingOpened,
       head + "It is a link to " + (disk / "Vantorium.mdb").string() + " (No such file or directory)." + tail},
      {"a link to a folder",
       [&] {
         fs::create_directories(disk);
         fs::create_symlink(disk, store);
       },
       disk.string(), false, Then::kNothingOpened,
       head + "It is a link to " + disk.string() + " (Is a directory)." + tail},
      {"a loop of links",
       [&] {
         fs::create_symlink(folder_.path() / "Other.mdb", store);
         fs::create_symlink(store, folder_.path() / "Other.mdb");
       },
       (folder_.path() / "Other.mdb").string(), false, Then::kNothingOpened,
       head + "It is a link to " + (folder_.path() / "Other.mdb").string() + " (Too many levels of symbolic links)." +
           tail},
      {"a link to a store on a read-only disk",
       [&] {
         ASSERT_TRUE(CreateDataStoreIfMissing());
         RawExec("insert into Person (SampleNo, TestDate, WBC) values ('7', '2026-12-01', '6.4'); "
                 "update SysSetting set SLanguage=1");
         fs::create_directories(disk);
         fs::rename(store, disk / "Vantorium.mdb");
         fs::create_symlink(disk / "Vantorium.mdb", store);
       },
       (disk / "Vantorium.mdb").string(), true, Then::kOnlyRead,
       "The data store cannot be written:\n" + store.string() + "\nIt is a link to " +
           (disk / "Vantorium.mdb").string() +
           " (Read-only file system).\nThe program leaves it as it is and writes nothing into it."},
      {"nothing there", [] {}, "", false, Then::kMade, ""},
  };
  folder_.write("Setting.ini", "[Setting]\nSOFTWAREVERSION=0\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(disk);
    for (const char* f : {"Vantorium.mdb", "Vantorium.mdb.new", "Other.mdb"}) fs::remove(folder_.path() / f);
    c.make();
    const std::string before = support::FileBytes((disk / "Vantorium.mdb").string());
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(out[0]);
      const std::string d = disk.string();
      if (c.readOnlyDisk &&
          (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
           mount(d.c_str(), d.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
           mount(nullptr, d.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0))
        _exit(91);
      std::string told;
      ui::SetMessageBoxHandler([&told](ui::Window*, const std::string& text, const std::string&, unsigned) {
        told += text;
        return 1;
      });
      ClearRecentDbErrors();
      AppSettings = AppSettingsValues();
      CADOConn conn;
      const bool ok = RunCoreStartup(conn);
      for (const std::string& e : RecentDbErrors()) told += e;
      // What the run finds when it reads and when it writes.
      std::string rows = "-";
      RecordsetPtr& rs = conn.OpenRecordset("select group_concat(SampleNo, ',') as S from Person");
      if (conn.RecordsetOpen()) {
        rows.clear();
        if (!rs->IsEOF()) ReadField(*rs, "S", rows);
      }
      conn.CloseRecordset();
      const int written = conn.Execute("insert into Person (SampleNo, TestDate) values ('8', '2026-12-02')");
      conn.Disconnect();
      const std::string said = std::string(ok ? "1" : "0") + (StoreLeftAsItIs() ? "1" : "0") +
                               std::to_string(written) + "|" + rows + "|" + told;
      if (write(out[1], said.data(), said.size()) < 0) _exit(92);
      _exit(0);
    }
    close(out[1]);
    std::string said;
    char buf[1024];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 91) {
      std::cout << "[  SKIPPED ] " << c.name << ": no read-only mount can be made here\n";
      continue;
    }
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // started, left as it is, the write taken | the rows read | what was told
    switch (c.then) {
      case Then::kNothingOpened:
        EXPECT_EQ(said, "010|-|" + c.told);
        break;
      case Then::kOnlyRead:
        EXPECT_EQ(said, "110|7|" + c.told);
        break;
      case Then::kMade:
        EXPECT_EQ(said, "101||");
        break;
    }
    if (c.target.empty()) {
      EXPECT_EQ(fs::symlink_status(store).type(), fs::file_type::regular);
      EXPECT_EQ(RawScalar("select count(*) from sqlite_master where type='table'"), "24");
      continue;
    }
    // The link keeps its place and its target; nothing was made at either end.
    EXPECT_TRUE(fs::is_symlink(store));
    EXPECT_EQ(fs::read_symlink(store).string(), c.target);
    EXPECT_EQ(support::FileBytes((disk / "Vantorium.mdb").string()), before);
    EXPECT_FALSE(fs::exists(folder_.path() / "Vantorium.mdb.new"));
    if (c.then == Then::kNothingOpened) EXPECT_FALSE(fs::exists(disk / "Vantorium.mdb"));
  }
}

}  // namespace

namespace {

// The language a running program notes for a program turned away is the one its operator sees:
// a store set to Chinese runs in English in the international edition, and the note says English.
TEST_F(StartupTest, TheLanguageNotedForAProgramTurnedAwayIsTheOneOnTheScreen) {
  struct Case {
    const char* softwareVersion;  // "1": the Chinese edition
    int stored;
    int shown;
  } cases[] = {{"0", 0, 1}, {"1", 0, 0}, {"0", 3, 3}};
  ASSERT_TRUE(CreateDataStoreIfMissing());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.softwareVersion) + " " + std::to_string(c.stored));
    AppSettings = AppSettingsValues();
    folder_.write("Setting.ini", std::string("[Setting]\nSOFTWAREVERSION=") + c.softwareVersion + "\n");
    RawExec("update SysSetting set SLanguage=" + std::to_string(c.stored));
    sys::SingleInstance holder;
    ASSERT_EQ(AcquireStoreLock(holder, folder_.folder()), StoreLock::kTaken);
    SetHeldStoreLock(&holder);
    CADOConn conn;
    ASSERT_TRUE(RunCoreStartup(conn));
    NoteOperatorLanguage();
    SetHeldStoreLock(nullptr);
    EXPECT_EQ(AppSettings.LanguageIndex, c.shown);
    const std::string note = support::FileBytes(folder_.file(std::string(kStoreLockName) + ".lock"));
    EXPECT_NE(note.find("\nlanguage=" + std::to_string(c.shown) + "\n"), std::string::npos) << note;
  }
}

// A store of another user (mode 0600) cannot be opened at all: the start tells so once, in the
// operator's language (the system's: the store's own cannot be read), and the program's reads
// afterwards tell nothing again; a change refused says the same words, as on any store the start
// left as it is. The program runs as user nobody, in a process of its own, with a French locale.
TEST_F(StartupTest, AStoreOfAnotherUserIsToldOnceInTheOperatorsLanguage) {
  if (getuid() != 0) GTEST_SKIP() << "needs to start a process as another user";
  ASSERT_TRUE(CreateDataStoreIfMissing());
  ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(DatabasePath().c_str(), 0600), 0);
  folder_.write("Setting.ini", "[Setting]\nSOFTWAREVERSION=0\n");
  ASSERT_EQ(chmod(folder_.file("Setting.ini").c_str(), 0644), 0);
  const ChildEnd end = InAProcessOfItsOwn([](std::string* said) {
    if (setgid(65534) != 0 || setuid(65534) != 0) return 90;
    for (const char* var : {"LC_ALL", "LC_MESSAGES"}) unsetenv(var);
    setenv("LANG", "fr_FR.UTF-8", 1);
    std::vector<std::string> told;
    SetDbErrorSink([&told](const std::string& text) { told.push_back(text); });
    ui::SetMessageBoxHandler([&told](ui::Window*, const std::string& text, const std::string&, unsigned) {
      told.push_back(text);
      return ui::IDOK;
    });
    CADOConn conn;
    RunCoreStartup(conn);
    const size_t atStart = told.size();
    for (int i = 0; i < 3; ++i) {
      CADOConn screen;
      screen.OpenRecordset("select SLanguage from SysSetting");
      if (screen.RecordsetOpen()) return 93;
    }
    const size_t afterReads = told.size();
    CADOConn save;
    if (save.Execute("insert into SysLog values('2026-12-13','08:00:00','Count','saved')") != 0) return 94;
    *said = std::to_string(atStart) + " " + std::to_string(afterReads) + " " + std::to_string(told.size()) + "\n";
    for (const std::string& t : told) *said += t + "\n--\n";
    return 0;
  });
  ASSERT_EQ(end.status, 0) << end.said;
  const std::string& said = end.said;
  EXPECT_EQ(said.substr(0, said.find('\n')), "1 1 2") << said;
  const std::string first = said.substr(said.find('\n') + 1, said.find("\n--\n") - said.find('\n') - 1);
  EXPECT_EQ(first.rfind("La base de données ne peut pas être ouverte comme fichier", 0), 0u) << said;
  EXPECT_NE(first.find(DatabasePath()), std::string::npos) << said;
  EXPECT_EQ(said.find("unable to open"), std::string::npos) << said;
  // The change refused says the same words.
  EXPECT_NE(said.find(first + "\n--\n" + first + "\n--\n"), std::string::npos) << said;
}

}  // namespace
