/*
 * Turns the dictionary's lists, index and range walks into plain values that a test can compare.
 * Coding and decoding both carry the previous word along, since an entry holds only what differs
 * from it, so entries make sense only in order from the first.
 */
#include "support/DicHelpers.h"

std::vector<std::string> Items(const TStringList& list) {
  std::vector<std::string> items;
  for (int64_t i = 0; i < list.Count(); ++i) items.emplace_back(list[i]);
  return items;
}

std::vector<std::string> DecodedWords(const TStringList& entries) {
  std::vector<std::string> words;
  std::string word;
  bool m40, m20, m10;
  for (int64_t i = 0; i < entries.Count(); ++i) {
    // The word above goes in and the current word comes out; it starts empty because nothing
    // stands above the first entry.
    word = DecodeEntry(word, entries[i], m40, m20, m10);
    words.push_back(word);
  }
  return words;
}

std::string IndexText(const TDic& dic) {
  std::string text = "entries " + std::to_string(dic.EntryCount) + " longest " + std::to_string(dic.MaxWordLen) +
                     " marks " + std::to_string(dic.Mark40Count) + " " + std::to_string(dic.Mark20Count) + " " +
                     std::to_string(dic.Mark10Count) + " index";
  for (const int32_t slot : dic.LetterIndex) text += " " + std::to_string(slot);
  return text;
}

TStringList CodedEntries(const std::vector<std::string>& words) {
  TStringList entries;
  std::string prev;
  for (const std::string& w : words) {
    entries.Add(EncodeEntry(prev, w, false, false, false));
    prev = w;
  }
  return entries;
}

std::vector<std::string> Walk(TDic& dic, unsigned char first, uint8_t minLen, unsigned char last, uint8_t maxLen) {
  // The range must be set before the first GetNextWord, whose false ends the walk. The marks are
  // read but dropped.
  dic.SetRange(first, minLen, last, maxLen);
  std::vector<std::string> words;
  std::string word;
  bool m40, m20, m10;
  while (dic.GetNextWord(word, m40, m20, m10)) words.push_back(word);
  return words;
}

std::vector<std::string> DicTest::LoadBytes(const std::string& bytes, const std::string& name) {
  WriteFile(dir.Path(name), bytes);
  dic.LoadDicFile(dir.Path(name));
  return DecodedWords(dic.Entries);
}
