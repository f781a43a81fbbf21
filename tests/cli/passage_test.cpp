// The passage of list and find read where it lies, in the program's own
// process: a file that another program cuts while it is mapped.
#include "cli/Passage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "UDict/UDict.h"
#include "cli/Output.h"
#include "cli/Search.h"
#include "support/Expect.h"
#include "support/FaultyReads.h"
#include "support/TempDir.h"

namespace {

std::string Repeated(std::string_view line, std::size_t size) {
  std::string text;
  while (text.size() < size) text += line;
  return text;
}

// The file is cut after it is mapped and before any of it is read: the
// search, on one thread or many, with the places or without, reads the pages
// it lost as zeros and ends with an error that names the file as given.
TEST(Passage, AFileCutWhileItIsReadIsAnErrorThatNamesIt) {
  TempDir dir;
  const std::string path = dir.Path("passage.txt");
  TDic dic(false, dir.Path(""));
  WriteFile(dir.Path("words.txt"), "tale two cities");
  dic.LoadDicFile(dir.Path("words.txt"));
  const TRunProbe probe(dic, 4, 4);
  const struct {
    const char* what;
    std::string text;
  } passages[] = {
      {"ASCII", Repeated("It was the best of times, a tale of two cities.\n", 3 << 20)},
      {"UTF-8", Repeated("Caf\xC3\xA9 elat, s\xC3\251ance \xE2\x80\x94 owt.\n", 3 << 20)},
      {"UTF-16", "\xFF\xFE" + Repeated(std::string("e\0l\0a\0t\0 \0", 10), 1 << 20)},
  };
  const std::size_t cuts[] = {0, 1000, 1 << 20};
  const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(sink, 0);
  for (const auto& p : passages) {
    for (const std::size_t cut : cuts) {
      for (const bool find : {false, true}) {
        for (const bool where : {false, true}) {
          for (const unsigned threads : {1u, 4u}) {
            WriteFile(path, p.text);
            TReadFaults faults;
            faults.Path = path;
            faults.AfterMap = [cut](const std::string& file) { ASSERT_EQ(::truncate(file.c_str(), cut), 0); };
            const TFaultyReads reads(faults);
            SCOPED_TRACE(std::string(p.what) + ", cut at " + std::to_string(cut) + (find ? ", find" : ", list") +
                         (where ? ", where" : "") + ", threads " + std::to_string(threads));
            TInput input = TInput::Open(path);
            ASSERT_TRUE(input.IsMapped());
            TSearchOptions options;
            options.FirstLength = options.LastLength = 4;
            options.Where = where;
            options.Threads = threads;
            TOutput out(sink);
            EXPECT_THROW_WITH_MESSAGE(RunSearch(std::move(input), options, find ? &probe : nullptr, out),
                                      std::runtime_error, path + " changed while it was read");
          }
        }
      }
    }
  }
  // A file that keeps its length is read as it is.
  WriteFile(path, passages[0].text);
  TOutput out(sink);
  TSearchOptions options;
  options.FirstLength = options.LastLength = 4;
  options.Threads = 4;
  EXPECT_NO_THROW(RunSearch(TInput::Open(path), options, &probe, out));
  ::close(sink);
}

}  // namespace
