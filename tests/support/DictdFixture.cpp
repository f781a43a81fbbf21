/*
 * Builds dictd, dictzip and thesaurus bytes in memory and leaves writing them to the caller.
 * Dictzip numbers go out low byte first, thesaurus numbers high byte first.
 */
#include "support/DictdFixture.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

std::string DictdNumber(std::uint64_t value) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // The loop runs at least once, so 0 gives "A"; 64 gives "BA".
  do {
    out.insert(out.begin(), kDigits[value % 64]);
    value /= 64;
  } while (value);
  return out;
}

TDictdFixture MakeDictd(const std::vector<std::pair<std::string, std::string>>& entries) {
  TDictdFixture fixture;
  for (const auto& [headword, definition] : entries) {
    // The offset is the text's size before this definition is added: definitions of 5 and 3 bytes
    // get offsets 0 and 5.
    fixture.Index += headword + '\t' + DictdNumber(fixture.Text.size()) + '\t' + DictdNumber(definition.size()) + '\n';
    fixture.Text += definition;
  }
  return fixture;
}

namespace {

// Only the low 16 bits are kept, so a chunk length or count above 65535 would not survive.
void PutLittle16(std::string& out, std::size_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void PutLittle32(std::string& out, std::uint32_t value) {
  PutLittle16(out, value & 0xFFFF);
  PutLittle16(out, value >> 16);
}

}  // namespace

// The fixed header with its extra-field length takes 12 bytes, the subfield's name and length 4,
// and three numbers 6; the size of chunk 3 is therefore at 28.
std::size_t DictzipChunkSizeAt(std::size_t i) { return 12 + 4 + 6 + 2 * i; }

std::string MakeDictzip(std::string_view text, std::size_t chunkLength) {
  // Each chunk deflated on its own, ended by a full flush, so that it
  // inflates without those before it.
  std::vector<std::string> chunks;
  z_stream z{};
  // Negative window bits give raw deflate data, because the gzip header and trailer are written by
  // hand below.
  if (deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
  // Empty text still gets one chunk. With chunks of 100, 250 bytes make pieces of 100, 100 and 50,
  // and 200 bytes make two with no empty one after them. chunkLength must be above 0, or at would
  // never advance.
  for (std::size_t at = 0; at < text.size() || chunks.empty(); at += chunkLength) {
    const std::string_view piece = text.substr(std::min(at, text.size()), chunkLength);
    const bool last = at + chunkLength >= text.size();
    std::string out(deflateBound(&z, piece.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
    z.avail_in = static_cast<uInt>(piece.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
    out.resize(out.size() - z.avail_out);
    chunks.push_back(std::move(out));
    if (last) break;
  }
  deflateEnd(&z);
  // Flags 4 and 8 announce the extra field and the file name, which must follow in that order.
  std::string file = {'\x1f', '\x8b', 8, 4 | 8, 0, 0, 0, 0, 2, 3};
  PutLittle16(file, 4 + 6 + 2 * chunks.size());
  file += "RA";
  PutLittle16(file, 6 + 2 * chunks.size());
  PutLittle16(file, 1);
  PutLittle16(file, chunkLength);
  PutLittle16(file, chunks.size());
  for (const std::string& chunk : chunks) PutLittle16(file, chunk.size());
  file += std::string("fixture.dict") + '\0';
  for (const std::string& chunk : chunks) file += chunk;
  PutLittle32(file, static_cast<std::uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()))));
  PutLittle32(file, static_cast<std::uint32_t>(text.size()));
  return file;
}

TThesaurusFixture MakeThesaurus(const std::vector<std::string>& words,
                                const std::vector<std::vector<std::uint16_t>>& meanings) {
  auto put16 = [](std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value & 0xFF));
  };
  TThesaurusFixture fixture;
  for (std::size_t w = 0; w < words.size(); ++w) {
    std::string word = words[w];
    std::replace(word.begin(), word.end(), ' ', ':');
    fixture.Words += word + '\0';
    // The search skips the two titles, so a word gets a meaning's number only as a member: {5, 6,
    // 1, 2} is listed under words 1 and 2. Each meaning needs at least its two titles.
    for (std::size_t m = 0; m < meanings.size(); ++m)
      if (std::find(meanings[m].begin() + 2, meanings[m].end(), w) != meanings[m].end()) put16(fixture.Words, m);
    // 0xFFFF ends a list, so it cannot serve as a word or meaning number.
    put16(fixture.Words, 0xFFFF);
  }
  for (const std::vector<std::uint16_t>& meaning : meanings) {
    for (const std::uint16_t number : meaning) put16(fixture.Meanings, number);
    put16(fixture.Meanings, 0xFFFF);
  }
  return fixture;
}
