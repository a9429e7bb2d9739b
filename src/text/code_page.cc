#include "text/code_page.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "text/utf8.h"

namespace varno {
namespace {

// The character that one byte stands for through `convert`, or false when
// iconv has none for it.
bool ConvertByte(iconv_t convert, unsigned char byte, char32_t* character) {
  iconv(convert, nullptr, nullptr, nullptr, nullptr);  // a fresh state for each byte
  char in = static_cast<char>(byte);
  char* inPointer = &in;
  std::size_t inLeft = 1;
  char out[8];
  char* outPointer = out;
  std::size_t outLeft = sizeof out;
  if (iconv(convert, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<std::size_t>(-1) ||
      inLeft != 0) {
    return false;
  }
  const std::string_view utf8(out, sizeof out - outLeft);
  std::size_t at = 0;
  return NextUtf8(utf8, &at, character) && at == utf8.size();
}

// A byte that the code page leaves undefined: from 0x80 to 0x9F the C1
// control of that value, as Windows reads such bytes; above that a
// character of the Private Use Area, which no code page here holds.
constexpr char32_t kPrivateUse = 0xF700;

char32_t UndefinedByteCharacter(unsigned char byte) {
  return byte >= 0x80 && byte <= 0x9F ? byte : kPrivateUse + byte;
}

}  // namespace

const std::vector<int>& CodePage::Supported() {
  static const std::vector<int> kSupported = {437, 850, 852, 857, 860, 861, 863, 865, 866, 1252};
  return kSupported;
}

Problem CodePage::Load(int number, std::unique_ptr<CodePage>* loaded) {
  const std::vector<int>& supported = Supported();
  if (std::find(supported.begin(), supported.end(), number) == supported.end()) {
    std::string list;
    for (int n : supported) list += (list.empty() ? "" : ", ") + std::to_string(n);
    return Problem::InvalidInput("code page " + std::to_string(number) +
                                 " is not supported (choose one of " + list + ")");
  }
  const std::string name = "CP" + std::to_string(number);
  iconv_t convert = iconv_open("UTF-8", name.c_str());
  if (convert == reinterpret_cast<iconv_t>(-1)) {
    return Problem::NotFound("iconv cannot convert " + name + ": " + std::strerror(errno));
  }
  std::unique_ptr<CodePage> page(new CodePage(number));
  for (int byte = 0; byte < 256; ++byte) {
    char32_t c = 0;
    const bool defined = ConvertByte(convert, static_cast<unsigned char>(byte), &c);
    page->defined_[byte] = defined;
    page->toUnicode_[byte] = defined ? c : UndefinedByteCharacter(static_cast<unsigned char>(byte));
  }
  iconv_close(convert);
  page->asciiSame_ = true;
  for (int byte = 0; byte < 0x80; ++byte) {
    page->asciiSame_ = page->asciiSame_ && page->toUnicode_[byte] == static_cast<char32_t>(byte);
  }
  for (int byte = 0; byte < 256; ++byte) {
    // A character that two bytes would give keeps the first; the other
    // byte counts as undefined, so that every byte still converts back.
    char32_t& c = page->toUnicode_[byte];
    if (!page->fromUnicode_.emplace(c, static_cast<char>(byte)).second) {
      page->defined_[byte] = false;
      c = kPrivateUse + static_cast<unsigned char>(byte);
      page->fromUnicode_.emplace(c, static_cast<char>(byte));
    }
  }
  *loaded = std::move(page);
  return Problem();
}

const CodePage& CodePage::Default() {
  static const std::unique_ptr<CodePage> page = [] {
    std::unique_ptr<CodePage> loaded;
    if (!Load(kDefault, &loaded).ok()) {
      // Without iconv's tables every byte stands for itself (Latin-1), so
      // that ASCII text still converts exactly.
      loaded.reset(new CodePage(kDefault));
      for (int byte = 0; byte < 256; ++byte) {
        loaded->toUnicode_[byte] = static_cast<char32_t>(byte);
        loaded->defined_[byte] = true;
        loaded->fromUnicode_[static_cast<char32_t>(byte)] = static_cast<char>(byte);
      }
    }
    return loaded;
  }();
  return *page;
}

const CodePage& CodePage::Shared(int number) {
  static std::mutex mutex;
  static std::map<int, std::unique_ptr<CodePage>> loaded;
  std::lock_guard lock(mutex);
  auto it = loaded.find(number);
  if (it == loaded.end()) {
    // A number that is not supported is kept as none: the map holds at
    // most those of Supported() and the ones asked for in vain.
    if (loaded.size() >= 2 * Supported().size()) return Default();
    std::unique_ptr<CodePage> page;
    Load(number, &page);
    it = loaded.emplace(number, std::move(page)).first;
  }
  return it->second ? *it->second : Default();
}

const CodePage& CodePage::Utf8() {
  static const CodePage page = [] {
    CodePage utf8(65001);
    utf8.identity_ = true;
    return utf8;
  }();
  return page;
}

std::string CodePage::ToUtf8(std::string_view bytes) const {
  if (identity_) return std::string(bytes);
  // Most names are ASCII, which every code page here keeps as it is.
  bool ascii = true;
  for (char b : bytes) ascii = ascii && static_cast<unsigned char>(b) < 0x80;
  if (ascii && asciiSame_) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) {
    const auto byte = static_cast<unsigned char>(b);
    if (byte < 0x80 && toUnicode_[byte] == byte) {
      out += b;
    } else {
      AppendUtf8(out, toUnicode_[byte]);
    }
  }
  return out;
}

std::string CodePage::FromUtf8(std::string_view utf8, bool* complete) const {
  if (identity_) {
    if (complete) *complete = true;
    return std::string(utf8);
  }
  // ASCII, which most names are, stands for itself in every code page
  // here: only what follows the first other byte is looked up.
  std::size_t at = 0;
  if (asciiSame_) {
    while (at < utf8.size() && static_cast<unsigned char>(utf8[at]) < 0x80) ++at;
    if (at == utf8.size()) {
      if (complete) *complete = true;
      return std::string(utf8);
    }
  }
  std::string out(utf8.substr(0, at));
  out.reserve(utf8.size());
  bool all = true;
  while (at < utf8.size()) {
    char32_t c;
    if (!NextUtf8(utf8, &at, &c)) {
      out += kSubstitute;
      all = false;
      continue;
    }
    auto found = fromUnicode_.find(c);
    if (found == fromUnicode_.end()) {
      out += kSubstitute;
      all = false;
    } else {
      out += found->second;
    }
  }
  if (complete) *complete = all;
  return out;
}

}  // namespace varno
