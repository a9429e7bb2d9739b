// Where a recording of what the user does goes (the response file of
// varno --record). The window layer reaches no files: the program opens the
// file and hands it in behind this interface.

#ifndef VARNO_WINDOW_RECORD_SINK_H_
#define VARNO_WINDOW_RECORD_SINK_H_

#include <string_view>

namespace varno {

class RecordSink {
 public:
  virtual ~RecordSink() = default;

  // Writes `lines`, one or more whole lines, at once; false when the write
  // failed (what follows is still handed in).
  virtual bool Write(std::string_view lines) = 0;
};

}  // namespace varno

#endif  // VARNO_WINDOW_RECORD_SINK_H_
