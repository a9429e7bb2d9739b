// StormLib's implementation of the imploded format, used as an independent
// oracle.  The library exports the classic `implode` and `explode` entry
// points without declaring them in its header, so they are declared here
// with their published signatures.

#ifndef VARNO_TESTS_SUPPORT_STORM_ORACLE_H_
#define VARNO_TESTS_SUPPORT_STORM_ORACLE_H_

#include <cstdint>
#include <vector>

namespace varno::storm {

using Bytes = std::vector<unsigned char>;

// Implodes `data` with literal coding 0 or 1 and a dictionary of 1024, 2048
// or 4096 bytes.
Bytes Implode(const Bytes& data, unsigned coding, unsigned dictionary_size);

// Explodes `stream` into `out`; returns the library's result code.
unsigned Explode(const Bytes& stream, Bytes* out);

}  // namespace varno::storm

#endif  // VARNO_TESTS_SUPPORT_STORM_ORACLE_H_
