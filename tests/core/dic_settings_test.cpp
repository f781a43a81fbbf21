// The dictionary object's construction, "Dic.ini", and the module's two
// dictionaries.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "UDict/UDict.h"
#include "support/Child.h"
#include "support/Expect.h"
#include "support/TempDir.h"
#include "toolkit/Errors.h"
#include "toolkit/IniFile.h"
#include "toolkit/Paths.h"

using ::testing::IsEmpty;
using ::testing::StartsWith;

namespace {

// The working directory for the scope.
class InDir {
 public:
  // The old directory is read before the change, since members are initialised ahead of the
  // constructor's body. The working directory belongs to the whole process, hence the restore in
  // the destructor.
  explicit InDir(const std::string& dir) : old_(std::filesystem::current_path()) { std::filesystem::current_path(dir); }
  ~InDir() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST(DicSettings, NoSettingsAndNoDefaultFilesGiveEmptyPaths) {
  TempDir dir;
  TDic dic(false, dir.Path(""));
  EXPECT_EQ(dic.DicDir, dir.Path(""));
  EXPECT_THAT(dic.SmallDicFile, IsEmpty());
  EXPECT_THAT(dic.MediumDicFile, IsEmpty());
  EXPECT_THAT(dic.LargeDicFile, IsEmpty());
  EXPECT_FALSE(FileExists(dir.Path("Dic.ini")));  // reading never creates it
  // No entry has been reached yet: -1 lies before the first index, 0.
  EXPECT_EQ(dic.CurIndex, -1);
  EXPECT_TRUE(dic.IndexStale);
  EXPECT_FALSE(dic.Loaded);
  EXPECT_FALSE(dic.SkipWordCheck);
  EXPECT_TRUE(TDic(true, dir.Path("")).SkipWordCheck);
}

TEST(DicSettings, TheDirectoryGainsItsSeparator) {
  TempDir dir;
  const std::string bare = dir.Path("");
  // Cuts the final separator off the path and expects the constructor to put it back.
  EXPECT_EQ(TDic(false, bare.substr(0, bare.size() - 1)).DicDir, bare);
}

TEST(DicSettings, DefaultFilesAreTakenWhenTheyExist) {
  TempDir dir;
  // Empty files are enough, because the constructor looks at whether a default file exists and not
  // at what it holds.
  WriteFile(dir.Path("Full.Dic"), "");
  WriteFile(dir.Path("General.Dic"), "");
  TDic dic(false, dir.Path(""));
  EXPECT_EQ(dic.LargeDicFile, dir.Path("Full.Dic"));
  EXPECT_EQ(dic.MediumDicFile, dir.Path("General.Dic"));
  EXPECT_THAT(dic.SmallDicFile, IsEmpty());
}

TEST(DicSettings, ConfiguredPaths) {
  TempDir dir;
  // Full.Dic and Small.Dic would be picked up as defaults, so the results below show that a
  // setting which is present overrides them, even an empty one.
  WriteFile(dir.Path("Full.Dic"), "");
  WriteFile(dir.Path("Small.Dic"), "");
  WriteFile(dir.Path("mine.dic"), "");
  std::filesystem::create_directory(dir.Path("folder"));
  // Section and key names are matched without regard to case, and blanks around key and value are
  // dropped.
  WriteFile(dir.Path("Dic.ini"), "; settings\r\n[FILES]\r\nLARGE DICTIONARY=\r\n  medium dictionary = " +
                                     dir.Path("folder") + "\r\nsmall dictionary=" + dir.Path("mine.dic") + "\r\n");
  TDic dic(false, dir.Path(""));
  EXPECT_THAT(dic.LargeDicFile, IsEmpty());   // present but empty: no default
  EXPECT_THAT(dic.MediumDicFile, IsEmpty());  // a folder names no file
  EXPECT_EQ(dic.SmallDicFile, dir.Path("mine.dic"));
}

TEST(DicSettings, RelativePathsAreTakenFromTheSettingsFolder) {
  TempDir home, work;
  WriteFile(home.Path("Dic.ini"), "[Files]\nLarge Dictionary=words.dic\nSmall Dictionary=sub/small.dic\n");
  std::filesystem::create_directory(home.Path("sub"));
  WriteFile(home.Path("sub/small.dic"), "");
  WriteFile(work.Path("words.dic"), "");  // in the working directory only: not found
  // Declared after both temporary directories and so destroyed first: the process leaves the work
  // folder before that is removed.
  InDir cd(work.Path(""));
  TDic dic(false, home.Path(""));
  EXPECT_THAT(dic.LargeDicFile, IsEmpty());
  EXPECT_EQ(dic.SmallDicFile, home.Path("sub/small.dic"));
  // The path was empty at construction because the file did not exist. Loading finds it now, so
  // the setting is looked up again at that point, still relative to the settings folder and not
  // the working directory.
  WriteFile(home.Path("words.dic"), "ant");
  dic.LoadLargeDic();
  EXPECT_EQ(dic.DicFileName, home.Path("words.dic"));
}

TEST(DicSettings, TheModuleMakesTwoEqualDictionaries) {
  // Another test in the same process may have made the dictionaries already. The checks below hold
  // only if such a test left them unloaded.
  if (!Dic1) CreateModuleDictionaries();
  ASSERT_NE(Dic1, nullptr);
  ASSERT_NE(Dic2, nullptr);
  EXPECT_NE(Dic1, Dic2);
  EXPECT_EQ(Dic1->DicDir, ExecutableDir());
  for (TDic* dic : {Dic1, Dic2}) {
    EXPECT_FALSE(dic->SkipWordCheck);
    EXPECT_EQ(dic->CurIndex, -1);
    EXPECT_EQ(dic->MaxWordLen, 0);
    // The braces give an array of zeros, the state before an index is built.
    EXPECT_EQ(dic->LetterIndex, (std::array<int32_t, 27>{}));
  }
  EXPECT_EQ(Dic1->SmallDicFile, Dic2->SmallDicFile);
  EXPECT_EQ(Dic1->MediumDicFile, Dic2->MediumDicFile);
  EXPECT_EQ(Dic1->LargeDicFile, Dic2->LargeDicFile);
}

TEST(IniFile, ReadsWithDefaultsOnlyForWhatIsMissing) {
  TempDir dir;
  const std::string path = dir.Path("Dic.ini");
  EXPECT_EQ(TIniFile(path).ReadString("Files", "Large Dictionary", "def"), "def");  // no file
  // Each line guards one rule: the same key in another section is passed over, a line starting
  // with a semicolon is no setting, quotes keep the blanks inside them, and of two equal keys the
  // first wins.
  WriteFile(path,
            "[Other]\nLarge Dictionary=other\n[files]\n;Large Dictionary=comment\nEmpty=\nQuoted=\" a b \"\n"
            "large dictionary = first \nLarge Dictionary=second\n");
  const TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Files", "Large Dictionary", "def"), "first");
  // A key that is present but empty gives an empty string. The default stands in only for a key,
  // section or file that is missing.
  EXPECT_EQ(ini.ReadString("FILES", "EMPTY", "def"), "");
  EXPECT_EQ(ini.ReadString("Files", "Quoted", "def"), " a b ");
  EXPECT_EQ(ini.ReadString("Files", "Small Dictionary", "def"), "def");    // no key
  EXPECT_EQ(ini.ReadString("Missing", "Large Dictionary", "def"), "def");  // no section
}

TEST(IniFile, WritingReplacesOnlyThatKeysLine) {
  TempDir dir;
  const std::string path = dir.Path("Dic.ini");
  // Whole files are compared, so a change to any other line shows. New lines take the line break
  // the file already uses, or LF if it has none. The replaced line loses its indent but keeps its
  // key's spelling, and a value with outer blanks is quoted because reading would trim them.
  struct Case {
    std::string before, value, after;
  } cases[] = {
      // the line replaced, its key's spelling and everything else kept
      {"; mine\r\n[Files]\r\nSmall Dictionary = s \r\n  large dictionary=old\r\n\r\nnoise\r\n[x]\r\nk=v", "/new",
       "; mine\r\n[Files]\r\nSmall Dictionary = s \r\nlarge dictionary=/new\r\n\r\nnoise\r\n[x]\r\nk=v"},
      // a missing key goes after the section's last setting
      {"[FILES]\nSmall Dictionary=s\n\n[x]\nk=v\n", "/new",
       "[FILES]\nSmall Dictionary=s\nLarge Dictionary=/new\n\n[x]\nk=v\n"},
      {"[Files]", "/new", "[Files]\nLarge Dictionary=/new"},
      // a missing section is added at the end
      {"[x]\r\nk=v", "/new", "[x]\r\nk=v\r\n[Files]\r\nLarge Dictionary=/new\r\n"},
      {"", "/new", "[Files]\nLarge Dictionary=/new\n"},
      {"", " spaced ", "[Files]\nLarge Dictionary=\" spaced \"\n"},
  };
  for (const Case& c : cases) {
    WriteFile(path, c.before);
    TIniFile ini(path);
    ini.WriteString("Files", "Large Dictionary", c.value);
    EXPECT_EQ(ReadFile(path), c.after) << c.before;
    // A new object reads the value back from disk. The next check asks the object that wrote it,
    // which must not go on giving the old value.
    EXPECT_EQ(TIniFile(path).ReadString("Files", "Large Dictionary", "def"), c.value) << c.before;
    EXPECT_EQ(ini.ReadString("Files", "Large Dictionary", "def"), c.value) << c.before;
  }
}

TEST(IniFile, WritingCreatesTheFile) {
  TempDir dir;
  const std::string path = dir.Path("Dic.ini");
  TIniFile(path).WriteString("Files", "Large Dictionary", "/a b/c.dic");
  EXPECT_EQ(ReadFile(path), "[Files]\nLarge Dictionary=/a b/c.dic\n");
  // Counts the entries of the directory: the settings file must be the only one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), std::filesystem::directory_iterator()),
            1);  // no temporary file left
}

TEST(IniFile, AFailedWriteNamesTheFileAndLeavesItWhole) {
  TempDir dir;
  const std::string path = dir.Path("Dic.ini");
  const std::string before = "[Files]\r\nLarge Dictionary=old\r\n";
  WriteFile(path, before);
  TIniFile ini(path);
  // A line break inside a value would split the setting over two lines and could not be read back,
  // so the write is refused before the file changes.
  EXPECT_THROW_WITH_MESSAGE(ini.WriteString("Files", "Large Dictionary", "two\nlines"), EIniFileError,
                            "Unable to write to " + path);
  EXPECT_EQ(ReadFile(path), before);

  // A folder where the file should be, or a missing folder.
  for (const std::string& bad : {dir.Path("folder.ini"), dir.Path("none/Dic.ini")}) {
    // The folder is made only for the first path. The second fails because its parent directory
    // does not exist.
    if (bad == dir.Path("folder.ini")) std::filesystem::create_directory(bad);
    EXPECT_THROW_WITH_MESSAGE(TIniFile(bad).WriteString("Files", "Large Dictionary", "x"), EIniFileError,
                              "Unable to write to " + bad);
  }
}

// Setting one key means reading the file and writing it all back. If two processes overlapped in
// that, the later write would drop the key the other had just added.
TEST(IniFile, ConcurrentWritersLoseNoKey) {
  TempDir dir;
  const std::string path = dir.Path("Dic.ini");
  constexpr int kKeys = 200;
  pid_t writers[2];
  for (int w = 0; w < 2; ++w) {
    // Separate processes, not threads, so that protection working only inside one process would
    // not be enough to pass.
    writers[w] = ::fork();
    ASSERT_GE(writers[w], 0);
    // The child cannot report through the parent's test results, so it counts failures and passes
    // them on as its exit status. It leaves by _exit, which skips destructors and exit handlers; a
    // normal return would let its copy of the TempDir clean up the shared directory.
    if (writers[w] == 0) {
      int failures = 0;
      for (int k = 0; k < kKeys; ++k) {
        try {
          // A new object for every write, so that each starts from the file as it is now and not
          // from an earlier reading.
          TIniFile(path).WriteString("Keys", "w" + std::to_string(w) + "k" + std::to_string(k), std::to_string(k));
        } catch (const std::exception&) {
          ++failures;
        }
      }
      ::_exit(failures == 0 ? 0 : 1);
    }
  }
  // Both writers must have ended before the file is read, or keys still to come would count as
  // missing.
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const TIniFile ini(path);
  // Counts over all 400 keys and checks once, so a failure gives one number instead of hundreds of
  // messages. Key w1k7 must hold "7", so a wrong value counts too.
  int missing = 0;
  for (int w = 0; w < 2; ++w)
    for (int k = 0; k < kKeys; ++k)
      if (ini.ReadString("Keys", "w" + std::to_string(w) + "k" + std::to_string(k), "") != std::to_string(k)) ++missing;
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), std::filesystem::directory_iterator()),
            1);  // nothing but the file itself
}

TEST(IniFile, OnlyARegularFileOfAtMostOneMebibyteIsRead) {
  TempDir dir;
  for (const char* name : {"Small.Dic", "General.Dic", "Full.Dic"}) WriteFile(dir.Path(name), "ant");
  const std::string path = dir.Path("Dic.ini");
  // The setting names Full.Dic for the small dictionary, while the default is Small.Dic. The path
  // that comes out therefore tells whether the settings were read or ignored.
  const std::string setting = "[Files]\nSmall Dictionary=" + dir.Path("Full.Dic") + "\n";

  // A FIFO: start-up does not wait for a writer, and takes the defaults.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer comes. In a child, such a hang ends
  // with the alarm signal and fails this test alone instead of stopping the whole run.
  const ChildResult r = RunInChild({}, [&] {
    ::alarm(10);  // a hang ends the child
    TDic dic(false, dir.Path(""));
    return dic.SmallDicFile;
  });
  EXPECT_TRUE(r.exitedNormally);
  EXPECT_EQ(r.output, dir.Path("Small.Dic"));
  EXPECT_THROW(TIniFile(path).WriteString("Files", "Small Dictionary", "x"), EIniFileError);
  // A refused write must not have put a regular file in the FIFO's place.
  EXPECT_TRUE(std::filesystem::is_fifo(path));
  std::filesystem::remove(path);

  // A link to an endless device.
  std::filesystem::create_symlink("/dev/zero", path);
  // Reading to the end of this device would never finish, so the settings count as absent and the
  // default is used.
  EXPECT_EQ(TDic(false, dir.Path("")).SmallDicFile, dir.Path("Small.Dic"));
  EXPECT_THROW(TIniFile(path).WriteString("Files", "Small Dictionary", "x"), EIniFileError);
  // is_symlink looks at the link itself, not at its target, so this fails if the write replaced
  // the link with a file.
  EXPECT_TRUE(std::filesystem::is_symlink(path));
  std::filesystem::remove(path);

  // 1 MiB is read; one byte more is treated as absent and never rewritten.
  const std::string upToTheLimit = setting + std::string((1 << 20) - setting.size() - 1, ';') + "\n";
  WriteFile(path, upToTheLimit);
  EXPECT_EQ(TDic(false, dir.Path("")).SmallDicFile, dir.Path("Full.Dic"));
  // The file can still be read, but a further key would push it over the limit and the next start
  // would ignore it whole. The write is refused instead.
  EXPECT_THROW(TIniFile(path).WriteString("Files", "Medium Dictionary", "x"), EIniFileError);  // past the limit
  EXPECT_EQ(ReadFile(path), upToTheLimit);
  // Without the "- 1" the filler is one character longer, which makes 1,048,577 bytes.
  const std::string overTheLimit = setting + std::string((1 << 20) - setting.size(), ';') + "\n";
  WriteFile(path, overTheLimit);
  EXPECT_EQ(TDic(false, dir.Path("")).SmallDicFile, dir.Path("Small.Dic"));
  EXPECT_THROW(TIniFile(path).WriteString("Files", "Small Dictionary", "x"), EIniFileError);
  EXPECT_EQ(ReadFile(path), overTheLimit);
}

TEST(IniFile, AByteOrderMarkIsSkippedOnReadAndKeptOnWrite) {
  TempDir dir;
  const std::string path = dir.Path("Dic.ini");
  WriteFile(path, "\xEF\xBB\xBF[Files]\r\nLarge Dictionary=old\r\n");
  // Unless the three mark bytes are skipped, the first line does not begin with a bracket and its
  // section would not be found.
  EXPECT_EQ(TIniFile(path).ReadString("Files", "Large Dictionary", "def"), "old");
  TIniFile(path).WriteString("Files", "Large Dictionary", "new");
  // The first write replaces a line and this one adds a line. The mark must stay at the front,
  // once, through both, and the new line takes the file's CR LF.
  TIniFile(path).WriteString("Files", "Small Dictionary", "s");
  EXPECT_EQ(ReadFile(path), "\xEF\xBB\xBF[Files]\r\nLarge Dictionary=new\r\nSmall Dictionary=s\r\n");
}

}  // namespace
