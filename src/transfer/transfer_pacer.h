// How much a copy moves in one step. Large steps cost fewer system calls,
// but the window is served only between steps: on a fast disk a step may be
// megabytes, on a floppy or a slow network share it must stay small, or
// Cancel and repainting wait for seconds. The pacer sizes each step by the
// speed the steps before it showed, so that one step takes about
// kStepTarget, never less than one progress block and never more than
// kMaximumStep.
//
// Steps are whole multiples of the progress block, so that a file's blocks
// start at the same offsets whatever the speed.

#ifndef VARNO_TRANSFER_TRANSFER_PACER_H_
#define VARNO_TRANSFER_TRANSFER_PACER_H_

#include <chrono>
#include <cstddef>

namespace varno {

class TransferPacer {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::milliseconds kStepTarget{20};
  static constexpr std::size_t kMaximumStep = 8u << 20;

  // `block` is the progress block (and the smallest step); `maximum` caps
  // the steps of a caller whose buffer is smaller than kMaximumStep.
  explicit TransferPacer(std::size_t block, std::size_t maximum = kMaximumStep);

  // The size of the next step.
  std::size_t Next() const { return step_; }
  // A step of `bytes` took `took`; the next one is sized from it. A step
  // may grow at most fourfold, so that one fast step (from the page cache)
  // does not make the next one huge.
  void Took(std::size_t bytes, Clock::duration took);

 private:
  std::size_t block_;
  std::size_t maximum_;
  std::size_t step_;
};

}  // namespace varno

#endif  // VARNO_TRANSFER_TRANSFER_PACER_H_
