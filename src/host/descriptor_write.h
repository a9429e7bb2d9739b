// The one loop that writes all of a buffer to a plain descriptor, across
// interruptions and short writes: for what the host writes below its own
// interface (its files, the log, the standard streams) and for the kit's
// output files. Code that has a Host writes through it (host/host_io.h).

#ifndef VARNO_HOST_DESCRIPTOR_WRITE_H_
#define VARNO_HOST_DESCRIPTOR_WRITE_H_

#include <cstddef>
#include <string_view>

namespace varno {

// Writes all of `bytes` to `fd`. False with errno set when a write fails (EIO
// for one that writes nothing); *written, when given, is how many bytes were
// written either way.
bool WriteAllTo(int fd, std::string_view bytes, std::size_t* written = nullptr);

}  // namespace varno

#endif  // VARNO_HOST_DESCRIPTOR_WRITE_H_
