// Whole files of the host for tests to stage and check: written with the
// directories they need, read back whole ("" when there is no such file);
// and contents for them.

#ifndef VARNO_TESTS_SUPPORT_HOST_FILES_H_
#define VARNO_TESTS_SUPPORT_HOST_FILES_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace varno::testing {

// Writes `bytes` to `path`, making its missing parent directories first.
inline void WriteHostFile(const std::filesystem::path& path, const std::string& bytes) {
  std::error_code ignored;  // a directory that cannot be made shows in the test's checks
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes that compress poorly and differ from file to file.
inline std::string Noise(std::size_t size, unsigned seed) {
  std::string s(size, '\0');
  unsigned x = seed * 2654435761u + 1;
  for (char& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

}  // namespace varno::testing

#endif  // VARNO_TESTS_SUPPORT_HOST_FILES_H_
