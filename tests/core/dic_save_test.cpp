// Saving a dictionary, coded or as plain text, and the questions before it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "UDict/UDict.h"
#include "support/DicHelpers.h"
#include "support/Expect.h"
#include "support/FakeUserInterface.h"
#include "support/TempDir.h"
#include "toolkit/Errors.h"
#include "toolkit/Paths.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Checks what saving a dictionary puts on disk, what it asks first and what state it leaves
// behind. Most tests load bytes through the fixture, which names the source in.dic, save under
// another name, then compare the file byte for byte. The target's extension picks coded or plain
// output. Answers queued on the fake interface are used up in order, so they must be queued before
// the call that asks. The failure tests also compare directory listings, and the last test works
// on the dictionaries shared by the module.
class Save : public DicTest {
 protected:
  void LoadBytes(const std::string& bytes) { DicTest::LoadBytes(bytes, "in.dic"); }
};

TEST_F(Save, CodedSaveWritesTheEntriesWithCrLf) {
  const std::vector<std::string> words = {"cat", "catch", "cater", "dog"};
  // The first byte of an entry is 0x80 plus marks plus the count of letters kept from the word
  // before. \303 is 0x80 + 0x40 + 3, so "ch" after "cat" gives "catch", and \203 keeps the same
  // three letters for "cater".
  LoadBytes("\200cat\n\303ch\n\203er\n\200dog");
  dic.Modified = true;
  // The last extension decides the format: the .TXT inside the name must not turn this into a
  // plain save.
  dic.SaveDicFile(dir.Path("out.TXT.dic"));
  // The 0x40 mark on "catch" survives, and the LF line ends of the input become CR LF.
  EXPECT_EQ(ReadFile(dir.Path("out.TXT.dic")), "\200cat\r\n\303ch\r\n\203er\r\n\200dog\r\n");
  EXPECT_FALSE(dic.Modified);
  EXPECT_THAT(ui.questions, IsEmpty());
}

TEST_F(Save, PlainSaveWritesOneWordALine) {
  // A plain word list is accepted under the name in.dic, so loading does not go by the extension.
  // "Cat" is lowered, and the words come out in order.
  LoadBytes("cater Cat dog catch");
  for (const char* name : {"out.txt", "OUT.TXT", "out.Txt"}) {
    dic.SaveDicFile(dir.Path(name));
    EXPECT_EQ(ReadFile(dir.Path(name)), "cat\r\ncatch\r\ncater\r\ndog\r\n") << name;
  }
  // The words start only with c and d, yet the range after the save spans the whole alphabet.
  EXPECT_EQ(dic.RangeFirst, 'a');
  EXPECT_EQ(dic.RangeLast, 'z');
}

TEST_F(Save, PlainSaveKeepsWordsOf256LettersAndMore) {
  // The lengths lie on both sides of 255, the longest target a lookup can find. A save must not
  // lose words to that limit.
  const std::string w255(255, 'm'), w256(256, 'n'), w300(300, 'p');
  LoadBytes("ant " + w300 + " " + w256 + " " + w255 + " zoo");
  // Shows that the load kept the longest word, so a word lacking in the output would be the save's
  // doing.
  ASSERT_EQ(dic.MaxWordLen, 300);
  dic.SaveDicFile(dir.Path("out.txt"));
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "ant\r\n" + w255 + "\r\n" + w256 + "\r\n" + w300 + "\r\nzoo\r\n");
}

TEST_F(Save, AnExistingFileIsOverwrittenOnlyOnYes) {
  LoadBytes("ant");
  WriteFile(dir.Path("out.txt"), "old");
  dic.Modified = true;
  // Declining is not an error: the call returns normally, the old file stays and Modified stays
  // set, so the change still counts as unsaved.
  ui.AnswerNext(TModalResult::No);
  dic.SaveDicFile(dir.Path("out.txt"));
  ASSERT_EQ(ui.questions.size(), 1u);
  EXPECT_EQ(ui.questions[0].text, "Overwrite " + dir.Path("out.txt") + "?");
  EXPECT_EQ(ui.questions[0].buttons, TConfirmButtons::YesNo);
  EXPECT_EQ(ui.questions[0].kind, TQuestionKind::Overwrite);
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "old");
  EXPECT_TRUE(dic.Modified);

  ui.AnswerNext(TModalResult::Yes);
  dic.SaveDicFile(dir.Path("out.txt"));
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "ant\r\n");
  EXPECT_FALSE(dic.Modified);
}

TEST_F(Save, WithoutAUserNothingIsOverwritten) {
  LoadBytes("ant");
  WriteFile(dir.Path("out.dic"), "old");
  {
    InstallUserInterface(nullptr);  // the fake puts itself back when it goes
    dic.SaveDicFile(dir.Path("out.dic"));
    // With nobody to ask, the answer is Cancel, which a caller takes as a reason to stop rather
    // than to go on without saving.
    EXPECT_EQ(dic.QuerySave(), TModalResult::Cancel);
    InstallUserInterface(&ui);
  }
  EXPECT_EQ(ReadFile(dir.Path("out.dic")), "old");
}

TEST_F(Save, QuerySaveSavesOnYesAndGivesTheAnswer) {
  LoadBytes("ant");
  dic.Modified = true;
  ui.AnswerNext(TModalResult::Yes);  // save
  ui.AnswerNext(TModalResult::No);   // but do not overwrite
  // The result is the answer to the first question, not proof of a write. Here it is Yes although
  // the overwrite was declined, so a caller that must know looks at Modified.
  EXPECT_EQ(dic.QuerySave(), TModalResult::Yes);
  ASSERT_EQ(ui.questions.size(), 2u);
  EXPECT_EQ(ui.questions[0].text, "Save " + dir.Path("in.dic") + "?");
  EXPECT_EQ(ui.questions[0].buttons, TConfirmButtons::YesNoCancel);
  EXPECT_EQ(ui.questions[0].kind, TQuestionKind::SaveChanges);
  EXPECT_EQ(ui.questions[1].kind, TQuestionKind::Overwrite);
  EXPECT_EQ(ReadFile(dir.Path("in.dic")), "ant");
  EXPECT_TRUE(dic.Modified);

  ui.AnswerNext(TModalResult::Yes);
  ui.AnswerNext(TModalResult::Yes);
  EXPECT_EQ(dic.QuerySave(), TModalResult::Yes);
  EXPECT_EQ(ReadFile(dir.Path("in.dic")), "\200ant\r\n");
  EXPECT_FALSE(dic.Modified);

  // Modified is false by now and the question is still asked, so whether a save is needed is for
  // the caller to decide.
  EXPECT_EQ(dic.QuerySave(), TModalResult::Cancel);  // nothing scripted: Escape
}

TEST_F(Save, FailuresNameTheTargetAndLeaveNoFileBehind) {
  LoadBytes("ant");
  dic.Modified = true;
  // No answer is queued for these folders. An overwrite question would get Cancel and end the save
  // quietly, so the expected exceptions also show that a folder is not asked about.
  std::filesystem::create_directory(dir.Path("folder.dic"));
  std::filesystem::create_directory(dir.Path("folder.txt"));
  // The two formats report the same trouble differently: a coded save gives the path and the
  // system's reason, a plain save a short text or an error number. 21 is EISDIR on Linux.
  struct Case {
    std::string name, message;
  } cases[] = {
      {"none/out.dic", "Cannot create file \"" + dir.Path("none/out.dic") + "\". No such file or directory"},
      {"none/out.txt", "File not found"},
      // The new file is written, but cannot take a folder's place.
      {"folder.dic", "Cannot create file \"" + dir.Path("folder.dic") + "\". Is a directory"},
      {"folder.txt", "I/O error 21"},
  };
  // Comparing whole listings catches a leftover temporary file whatever its name.
  const auto before = FilesIn(dir.Path(""));
  for (const Case& c : cases) {
    EXPECT_THROW_WITH_MESSAGE(dic.SaveDicFile(dir.Path(c.name)), std::runtime_error, c.message);
    EXPECT_EQ(FilesIn(dir.Path("")), before) << c.name;
    EXPECT_TRUE(dic.Modified);
  }
}

// A file-size limit makes every write past it fail with EFBIG.
class FileSizeLimit {
 public:
  // By default SIGXFSZ ends the process, so it is ignored before the limit is lowered. Only then
  // does a write past the limit return an error.
  explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    // Only the soft limit changes. A process may raise that again up to its hard limit, while a
    // lowered hard limit could not be restored without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    // The handler comes back after the limit, so no write can meet the low limit with the default
    // action in force.
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int);
};

TEST_F(Save, AFailedWriteLeavesTheOldFileWhole) {
  std::string text;
  // Gives 2000 distinct words from "waaa" to "wcyx". Even a coded entry that adds a single letter
  // takes 4 bytes with its CR LF, so both formats run far past 1000 bytes.
  for (int i = 0; i < 2000; ++i)
    text += std::string{'w', static_cast<char>('a' + i / 676), static_cast<char>('a' + i / 26 % 26),
                        static_cast<char>('a' + i % 26), ' '};
  LoadBytes(text);
  for (const char* name : {"out.dic", "out.txt"}) WriteFile(dir.Path(name), "old");
  const auto before = FilesIn(dir.Path(""));
  // One Yes for each of the two existing targets. Without them the saves would stop before writing
  // anything.
  ui.AnswerNext(TModalResult::Yes);
  ui.AnswerNext(TModalResult::Yes);
  {
    // The limit holds for the whole process, so it is confined to the two saves.
    FileSizeLimit limit(1000);
    EXPECT_THROW_WITH_MESSAGE(dic.SaveDicFile(dir.Path("out.dic")), EStreamError, "Stream write error");
    // 27 is EFBIG on Linux. The coded save reports the same failure as a stream error without a
    // number.
    EXPECT_THROW_WITH_MESSAGE(dic.SaveDicFile(dir.Path("out.txt")), EInOutError, "I/O error 27");
  }
  EXPECT_EQ(ReadFile(dir.Path("out.dic")), "old");
  EXPECT_EQ(ReadFile(dir.Path("out.txt")), "old");
  EXPECT_EQ(FilesIn(dir.Path("")), before);
}

TEST_F(Save, SavedFilesLoadBackTheSameEntries) {
  // "internationalist" has 16 letters, all shared by its plural, but the count has only the low
  // four bits of the first byte and so stops at 15. The repeated "Apple" must vanish as well.
  LoadBytes("zebra apple Apple internationalists internationalist an and ant bee been cab");
  const std::vector<std::string> entries = Items(dic.Entries);
  for (const char* name : {"copy.dic", "copy.txt"}) {
    dic.SaveDicFile(dir.Path(name));
    TDic again(false, dir.Path(""));
    again.LoadDicFile(dir.Path(name));
    EXPECT_THAT(Items(again.Entries), ElementsAreArray(entries)) << name;
  }
}

TEST(DicForm, CloseQueryAsksForEachChangedDictionary) {
  FakeUserInterface ui;
  TDicForm form;
  bool canClose = false;
  form.FormCloseQuery(nullptr, canClose);
  EXPECT_TRUE(canClose);
  EXPECT_THAT(ui.questions, IsEmpty());

  if (!Dic1) CreateModuleDictionaries();
  // Other tests expect the module's dictionaries as they were made, so both are copied here and
  // put back at the end.
  const TDic saved1 = *Dic1, saved2 = *Dic2;
  for (TDic* dic : {Dic1, Dic2}) {
    dic->Loaded = dic->Modified = true;
    dic->DicFileName = dic == Dic1 ? "one.dic" : "two.dic";
  }
  // No on the first dictionary lets the query go on to the second, where Cancel keeps the form
  // open.
  ui.AnswerNext(TModalResult::No);
  ui.AnswerNext(TModalResult::Cancel);
  form.FormCloseQuery(nullptr, canClose);
  EXPECT_FALSE(canClose);
  ASSERT_EQ(ui.questions.size(), 2u);
  EXPECT_EQ(ui.questions[0].text, "Save one.dic?");
  EXPECT_EQ(ui.questions[1].text, "Save two.dic?");

  ui.AnswerNext(TModalResult::Cancel);
  form.FormCloseQuery(nullptr, canClose);
  EXPECT_FALSE(canClose);
  EXPECT_EQ(ui.questions.size(), 3u);  // Dic2 is not asked once Dic1 said Cancel
  *Dic1 = saved1;
  *Dic2 = saved2;
}

}  // namespace
