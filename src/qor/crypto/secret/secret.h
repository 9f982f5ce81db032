// The secret scope: the one place through which secret-key bytes are decoded.
//
// Do runs `step` once, synchronously, before it returns, and does nothing else. It promises no
// more than that; it marks where secret material is handled.
#pragma once

#include <concepts>
#include <functional>
#include <utility>

namespace qor::secret {

template <std::invocable F>
void Do(F&& step) {
  std::invoke(std::forward<F>(step));
}

}  // namespace qor::secret
