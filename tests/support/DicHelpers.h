// Helpers for tests of the dictionary module.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UDict/UDict.h"
#include "support/CodedFile.h"
#include "support/FakeUserInterface.h"
#include "support/TempDir.h"

// A dictionary over a fresh folder, with a recording user interface in place.
class DicTest : public ::testing::Test {
 protected:
  TempDir dir;
  FakeUserInterface ui;
  TDic dic{false, dir.Path("")};

  // Loads a file of the folder holding these bytes; gives the decoded words.
  std::vector<std::string> LoadBytes(const std::string& bytes, const std::string& name = "words.dic");
};

std::vector<std::string> Items(const TStringList& list);
// The words of the entries, decoded one after another from the first.
std::vector<std::string> DecodedWords(const TStringList& entries);
// The entries of the words front-coded in the order given, all marks clear.
TStringList CodedEntries(const std::vector<std::string>& words);
// The letter index and the counts beside it, as one line to compare.
std::string IndexText(const TDic& dic);
// Every word a walk over the range delivers.
std::vector<std::string> Walk(TDic& dic, unsigned char first, uint8_t minLen, unsigned char last, uint8_t maxLen);
