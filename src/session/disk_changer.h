// The disks waiting for a drive: `varno --drive A=disk1.img --drive
// A=disk2.img` puts the first in drive A: and keeps the others here, in
// order, and the disk prompt for a disk on drive A: takes the next one
// instead of asking, as a user would change the floppy. When none is left
// the prompt asks.

#ifndef VARNO_SESSION_DISK_CHANGER_H_
#define VARNO_SESSION_DISK_CHANGER_H_

#include <array>
#include <deque>
#include <string>

namespace varno {

class DiskChanger {
 public:
  // Puts `place` (an image or a directory, as the disk prompt takes a
  // typed place: in the script's code page) behind the others of `letter`.
  void Queue(char letter, std::string place) {
    if (const int d = Index(letter); d >= 0) waiting_[static_cast<std::size_t>(d)].push_back(std::move(place));
  }
  // The next place for the drive that `path` names (its letter, "A:\..."),
  // taken out of the queue; empty when there is none.
  std::string TakeNext(const std::string& path) {
    const int d = path.size() >= 2 && path[1] == ':' ? Index(path[0]) : -1;
    if (d < 0 || waiting_[static_cast<std::size_t>(d)].empty()) return {};
    std::string next = std::move(waiting_[static_cast<std::size_t>(d)].front());
    waiting_[static_cast<std::size_t>(d)].pop_front();
    return next;
  }

 private:
  static int Index(char letter) {
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return letter >= 'A' && letter <= 'Z' ? letter - 'A' : -1;
  }
  std::array<std::deque<std::string>, 26> waiting_;
};

}  // namespace varno

#endif  // VARNO_SESSION_DISK_CHANGER_H_
