/*
 * Turns the measured time of one step into the size of the next, kept in step_ as whole blocks.
 */
#include "transfer/transfer_pacer.h"

#include <algorithm>

namespace varno {

// Rounds the maximum down to whole blocks, but not below one; block must not be zero.
TransferPacer::TransferPacer(std::size_t block, std::size_t maximum)
    : block_(block), maximum_(std::max(block, maximum / block * block)), step_(block) {}

void TransferPacer::Took(std::size_t bytes, Clock::duration took) {
  if (bytes == 0) return;
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(took).count();
  const double target = std::chrono::duration_cast<std::chrono::nanoseconds>(kStepTarget).count();
  // Bytes the target time would move at the speed just seen.
  double fits = nanoseconds <= 0 ? static_cast<double>(maximum_)
                                 : static_cast<double>(bytes) * target / nanoseconds;
  // With 8096-byte blocks, a first step taking 1 ms would fit 161920 bytes, but is held to 32384.
  fits = std::min(fits, static_cast<double>(step_) * 4);
  fits = std::min(fits, static_cast<double>(maximum_));
  const std::size_t blocks = static_cast<std::size_t>(fits) / block_;
  step_ = std::max<std::size_t>(blocks, 1) * block_;
}

}  // namespace varno
