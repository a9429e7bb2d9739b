// The path helpers and file operations that every part of the installer
// uses. None shows a message or retries: each reports failure by its result
// (-1, or the host's nonzero error code) and the caller decides what to say.
//
// Paths are the system's path strings (host/host.h): backslashes, drive
// letters, 8-bit characters.

#ifndef VARNO_HOST_FILE_UTILS_H_
#define VARNO_HOST_FILE_UTILS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/file_status.h"
#include "host/host.h"

namespace varno {

// --- String helpers.

// Writes `c` over the terminating zero and a new zero behind it; returns a
// pointer to the new zero. The caller provides the room.
char* AppendChar(char* text, char c);

// Appends a backslash unless the text is empty or already ends with one.
// The char* form needs room for one more character.
void EnsureTrailingBackslash(char* text);
void EnsureTrailingBackslash(std::string& text);
// Removes one trailing backslash, if there is one (also from a drive root).
void DropTrailingBackslash(std::string& text);

// a-z become A-Z; every other byte stays.
char UpperChar(char c);
// Upper-cases in place; returns a pointer to the terminating zero.
char* UpperString(char* text);
void UpperString(std::string& text);

// The directory, a backslash where needed (none after an empty directory),
// and the name.
std::string JoinPath(std::string_view directory, std::string_view name);
// The same into a caller's buffer of `size` bytes. Returns false, leaving
// an empty string, when the result and its zero do not fit.
bool JoinPath(char* destination, std::size_t size, const char* directory, const char* name);

// --- Files.

// Open mode words. Without kOpenCreateOrReplace a file must exist; the
// low bits (0, 1, 2) make no difference. kOpenReadOnly opens an existing
// file for reading only, which read-only media need (the script, source
// files); every other open is for reading and writing.
inline constexpr std::uint16_t kOpenExisting = 0x0000;
inline constexpr std::uint16_t kOpenCreateOrReplace = 0x1000;
inline constexpr std::uint16_t kOpenReadOnly = 0x8000;

// A handle, or -1.
int FileOpen(Host& host, std::string_view path, std::uint16_t mode);
// 0, or -1.
int FileClose(Host& host, int handle);
// The bytes read (0 at the end of the file), or -1.
int FileRead(Host& host, int handle, void* buffer, int count);
// The bytes written (may be fewer than asked), or -1.
int FileWrite(Host& host, int handle, const void* buffer, int count);
// The new position from the start of the file, or -1. Origin: 0 start,
// 1 current position, 2 end.
std::int64_t FileSeek(Host& host, int handle, std::int32_t offset, int origin);
// 0, or the host's nonzero error code.
int FileQueryInfo(Host& host, int handle, FileStatus3* info);
int FileSetInfo(Host& host, int handle, const FileStatus3& info);
// Drive number 1 = A:, 2 = B:, 3 = C: ... Returns 0 or the error code.
int SetDefaultDrive(Host& host, int drive);

// Whether the path names an existing file (a directory is not one).
bool FileExists(Host& host, std::string_view path);

// --- Directories.

// Creates every missing directory along `path` (with or without one
// trailing backslash), level by level from the root, in one walk that stops
// at the first level that cannot be made; levels that exist are left alone.
// 1 when the directory exists afterwards (a drive root always counts), 0
// otherwise (also when a file stands where a directory should be).
int CreateDirectoryChain(Host& host, std::string_view path);

}  // namespace varno

#endif  // VARNO_HOST_FILE_UTILS_H_
