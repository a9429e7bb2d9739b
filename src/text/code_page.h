// The code page a script's text is written in. Scripts, their disks and the
// profiles they name hold 8-bit text in the code page of the machine that
// wrote them; the host's names and every front end speak UTF-8. A CodePage
// converts between the two at those boundaries, and nowhere else: inside
// the installer text stays in the script's bytes.
//
// The tables come from iconv, read once when a code page is loaded. A byte
// that the code page leaves undefined (five in 1252, three in 857) stands
// for the C1 control character of the same value, as Windows reads it, or
// above 0x9F for a character of the Private Use Area (U+F700 plus the
// byte), so that every byte still has a character of its own and converts
// back to itself.

#ifndef VARNO_TEXT_CODE_PAGE_H_
#define VARNO_TEXT_CODE_PAGE_H_

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/problem.h"

namespace varno {

class CodePage {
 public:
  // The code pages scripts may be written in, and the one assumed when none
  // is named (it agrees with 437 on the letters most scripts use).
  static const std::vector<int>& Supported();
  static constexpr int kDefault = 850;

  // What a character that the code page lacks becomes on the way in: the
  // control character SUB, which no file name may hold.
  static constexpr char kSubstitute = 0x1A;

  // Loads the code page `number` into *page. When it cannot be, *page is
  // left as it was and the Problem says why: invalid input when it is not
  // one of Supported(), not found when iconv has no table for it.
  static Problem Load(int number, std::unique_ptr<CodePage>* page);

  // The default code page, loaded on first use.
  static const CodePage& Default();

  // The code page `number` as Load gives it, loaded once for the process
  // and kept (one of Supported(), so a few at most), or Default() when it
  // cannot be loaded: for readers of many texts in the same few code
  // pages, such as the installation records. Safe from any thread.
  static const CodePage& Shared(int number);

  // Text that is UTF-8 already (what varno itself composes from records):
  // it passes both ways unchanged. No script is read in it.
  static const CodePage& Utf8();

  int number() const { return number_; }

  // Whether the byte stands for a character of the code page (false for the
  // undefined bytes described above).
  bool Defines(unsigned char byte) const { return defined_[byte]; }

  // The UTF-8 form of code-page text. Every byte converts.
  std::string ToUtf8(std::string_view bytes) const;

  // The code-page form of UTF-8 text. A character the code page lacks, and
  // a byte that is no UTF-8, become kSubstitute; *complete (when given)
  // says whether none did.
  std::string FromUtf8(std::string_view utf8, bool* complete = nullptr) const;

 private:
  explicit CodePage(int number) : number_(number) {}

  int number_;
  bool identity_ = false;
  bool asciiSame_ = false;  // bytes below 0x80 stand for themselves
  std::array<char32_t, 256> toUnicode_{};
  std::array<bool, 256> defined_{};
  std::unordered_map<char32_t, char> fromUnicode_;
};

}  // namespace varno

#endif  // VARNO_TEXT_CODE_PAGE_H_
