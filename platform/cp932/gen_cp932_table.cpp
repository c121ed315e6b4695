// Build-time generator: turns the code page 932 mapping list into the lookup
// tables of the converter. It refuses input that would make the tables
// ambiguous, so a damaged data file fails the build instead of the program.
//
// Input rows: "HEX<TAB>U+XXXX<TAB>RT" (decodes and encodes) or
// "HEX<TAB>U+XXXX<TAB>DEC<TAB>HEX" (a duplicate code: Windows writes the
// character as the code of the fourth column). Lines starting with '#' are
// comments. A line may end in CR LF, as a Windows checkout may write it.
//
// The double-byte table holds a character for each valid code, and a mark in
// the surrogate range, which no code decodes to, for the rest: kDoubleInvalid
// for an invalid code, kDuplicateMark + k for the duplicate code k of the
// duplicate tables. Those are sorted by character, then code, so that the k of
// a character's lower duplicate code comes first.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t kNone = 0xFFFF;
constexpr std::uint16_t kDuplicateMark = 0xD800;
constexpr std::uint16_t kDoubleInvalid = 0xDFFF;
// A character may have this many duplicate codes, told apart by the
// variation selectors U+FE00 and U+FE01.
constexpr int kMaxDuplicatesPerCharacter = 2;

struct Duplicate {
  std::uint16_t character;
  std::uint16_t code;
  bool operator<(const Duplicate& o) const {
    return character != o.character ? character < o.character : code < o.code;
  }
};

bool isLeadByte(unsigned b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

[[noreturn]] void fail(const std::string& why, int line) {
  std::cerr << "gen_cp932_table: line " << line << ": " << why << '\n';
  std::exit(1);
}

// Reads one line without its ending, LF or CR LF.
bool readLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void writeArray(std::ostream& out, const char* name, const std::vector<std::uint16_t>& values) {
  out << "extern const std::uint16_t " << name << "[" << values.size() << "] = {";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i % 12 == 0) out << "\n ";
    char buf[12];
    std::snprintf(buf, sizeof buf, " 0x%04X,", values[i]);
    out << buf;
  }
  out << "\n};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: gen_cp932_table MAPPINGS.tsv OUTPUT.cpp\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "gen_cp932_table: cannot read " << argv[1] << '\n';
    return 1;
  }

  // Lead bytes get a row number 1..60; row 0 means "not a lead byte".
  std::array<std::uint8_t, 256> leadRow{};
  int rows = 0;
  for (unsigned b = 0; b < 256; ++b)
    if (isLeadByte(b)) leadRow[b] = static_cast<std::uint8_t>(++rows);

  std::vector<std::uint16_t> single(256, kNone);
  std::vector<std::uint16_t> dbl(static_cast<std::size_t>(rows + 1) * 256, kNone);
  std::vector<std::uint16_t> encode(0x10000, kNone);
  std::vector<Duplicate> duplicates;
  int roundTrip = 0, decodeOnly = 0, lineNo = 0;

  std::string line;
  while (readLine(in, line)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string hex, uplus, kind, preferred;
    std::getline(fields, hex, '\t');
    std::getline(fields, uplus, '\t');
    std::getline(fields, kind, '\t');
    std::getline(fields, preferred, '\t');
    if (uplus.size() < 3 || uplus.compare(0, 2, "U+") != 0) fail("bad code point", lineNo);
    const unsigned long cp = std::stoul(uplus.substr(2), nullptr, 16);
    const unsigned long code = std::stoul(hex, nullptr, 16);
    if (cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF)) fail("code point outside the BMP", lineNo);
    if (cp == kNone) fail("U+FFFF cannot be mapped", lineNo);
    // The decoder marks a duplicate code with these behind its character.
    if (cp == 0xFE00 || cp == 0xFE01) fail("a variation selector cannot be mapped", lineNo);

    if (hex.size() == 2) {
      if (isLeadByte(code)) fail("single byte is a lead byte", lineNo);
      if (single[code] != kNone) fail("byte listed twice", lineNo);
      single[code] = static_cast<std::uint16_t>(cp);
    } else if (hex.size() == 4) {
      const unsigned lead = code >> 8, trail = code & 0xFF;
      if (!isLeadByte(lead)) fail("double byte without a lead byte", lineNo);
      auto& slot = dbl[leadRow[lead] * 256u + trail];
      if (slot != kNone) fail("code listed twice", lineNo);
      slot = static_cast<std::uint16_t>(cp);
    } else {
      fail("code must be 1 or 2 bytes", lineNo);
    }

    if (kind == "RT") {
      if (encode[cp] != kNone) fail("code point has two round-trip codes", lineNo);
      encode[cp] = static_cast<std::uint16_t>(code);
      ++roundTrip;
    } else if (kind == "DEC") {
      if (preferred.empty()) fail("decode-only row without its preferred code", lineNo);
      if (hex.size() != 4) fail("a duplicate code must be a double-byte code", lineNo);
      duplicates.push_back({static_cast<std::uint16_t>(cp), static_cast<std::uint16_t>(code)});
      ++decodeOnly;
    } else {
      fail("kind must be RT or DEC", lineNo);
    }
  }

  // Every decode-only code must point at a round-trip code of the same character.
  in.clear();
  in.seekg(0);
  lineNo = 0;
  while (readLine(in, line)) {
    ++lineNo;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string hex, uplus, kind, preferred;
    std::getline(fields, hex, '\t');
    std::getline(fields, uplus, '\t');
    std::getline(fields, kind, '\t');
    std::getline(fields, preferred, '\t');
    if (kind != "DEC") continue;
    const unsigned long cp = std::stoul(uplus.substr(2), nullptr, 16);
    if (encode[cp] != std::stoul(preferred, nullptr, 16))
      fail("decode-only row disagrees with the round-trip table", lineNo);
  }

  for (unsigned b = 0; b < 256; ++b)
    if (!isLeadByte(b) && single[b] == kNone) fail("single byte " + std::to_string(b) + " missing", 0);

  std::sort(duplicates.begin(), duplicates.end());
  if (duplicates.size() >= kDoubleInvalid - kDuplicateMark) fail("too many duplicate codes", 0);
  std::vector<std::uint16_t> duplicateCharacter, duplicateCode;
  for (std::size_t k = 0; k < duplicates.size(); ++k) {
    const Duplicate& d = duplicates[k];
    if (k >= kMaxDuplicatesPerCharacter && duplicates[k - kMaxDuplicatesPerCharacter].character == d.character)
      fail("a character has more duplicate codes than there are selectors for", 0);
    dbl[leadRow[d.code >> 8] * 256u + (d.code & 0xFF)] = static_cast<std::uint16_t>(kDuplicateMark + k);
    duplicateCharacter.push_back(d.character);
    duplicateCode.push_back(d.code);
  }
  for (std::uint16_t& slot : dbl)
    if (slot == kNone) slot = kDoubleInvalid;

  std::ofstream out(argv[2]);
  out << "// Generated by gen_cp932_table from cp932_mappings.tsv. Do not edit.\n"
      << "// " << roundTrip << " round-trip codes, " << decodeOnly << " decode-only codes.\n\n"
      << "#include <cstdint>\n\nnamespace carnea::cp932tables {\n\n";
  std::vector<std::uint16_t> leads(leadRow.begin(), leadRow.end());
  writeArray(out, "kLeadRow", leads);
  writeArray(out, "kSingle", single);
  writeArray(out, "kDouble", dbl);
  writeArray(out, "kEncode", encode);
  writeArray(out, "kDuplicateCharacter", duplicateCharacter);
  writeArray(out, "kDuplicateCode", duplicateCode);
  out << "extern const int kRoundTripCount = " << roundTrip << ";\n"
      << "extern const int kDecodeOnlyCount = " << decodeOnly << ";\n"
      << "extern const int kDuplicateCount = " << duplicates.size() << ";\n\n}  // namespace carnea::cp932tables\n";
  if (!out) {
    std::cerr << "gen_cp932_table: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
