// Word check and exact lookup.
#include "UDict/UDict.h"
#include "toolkit/Text.h"

bool TDic::IsValidWord(std::string word) {
  word = AnsiLowerCase(std::move(word));
  if (word.empty()) return false;
  if (static_cast<int64_t>(word.size()) > MaxWordLen) return false;
  for (const char c : word)
    if (c < 'a' || c > 'z') return false;
  return true;
}

bool TDic::FindWord(std::string word, bool& mark40, bool& mark20, bool& mark10) {
  const std::string target = AsciiLowerCase(std::move(word));
  if (target.empty()) return false;
  if (!SkipWordCheck && !IsValidWord(target)) return false;
  const auto first = static_cast<unsigned char>(target[0]);
  const auto length = static_cast<uint8_t>(target.size());  // the low 8 bits
  SaveRange();
  SetRange(first, length, first, length);
  // Walk while the words are below the target; the last word given decides.
  std::string last;
  bool gotAny = false;
  std::string next;
  while (GetNextWord(next, mark40, mark20, mark10)) {
    last = next;
    gotAny = true;
    if (!(next < target)) break;
  }
  RestoreRange();
  return gotAny && last == target;
}

bool TDic::IsWord(std::string word) {
  bool mark40 = false, mark20 = false, mark10 = false;
  return FindWord(std::move(word), mark40, mark20, mark10);
}
