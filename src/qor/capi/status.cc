// Statuses, their names, and the error holder.
#include <string>

#include "qor/capi/boundary_internal.h"
#include "qor/capi/status_internal.h"
#include "qor/qor.h"

namespace qor::capi {

// Turns outcomes into a status and a stored message, and lets C callers read them back. A library
// error gets the status of the first table entry it matches, or QOR_ERR_PLAIN when none does, and
// its text goes to Store without a prefix. Store fills the caller's holder, if there is one, and
// the accessors below read it, preferring the fixed text over the built one.
qor_status Call::Refuse(const errors::Error& error) noexcept {
  const SentinelStatus* s = FindSentinel(error);
  return Store(s != nullptr ? s->status : QOR_ERR_PLAIN, "", error.Text());
}

qor_status Call::TooSmall(std::size_t needed, std::size_t capacity) noexcept {
  try {
    const errors::Error text =
        errors::Errorf("the result needs %d bytes, the buffer holds %d", needed, capacity);
    return Store(QOR_ERR_BUFFER_TOO_SMALL, function_, text.Text());
  } catch (const std::bad_alloc&) {
    return Store(QOR_ERR_BUFFER_TOO_SMALL, function_, "the buffer is too small");
  }
}

qor_status Call::Store(qor_status status, std::string_view prefix, std::string_view text) noexcept {
  if (err_ == nullptr) return status;
  // Clears an earlier out-of-memory text, which qor_error_text would otherwise keep returning
  // ahead of the new one.
  err_->fixed = nullptr;
  try {
    err_->text.clear();
    if (!prefix.empty()) err_->text.append(prefix).append(": ");
    err_->text.append(text);
    err_->status = status;
  } catch (const std::bad_alloc&) {
    err_->text.clear();
    // A literal needs no allocation, so it can still be reported. The status changes with it, and
    // the return below hands back this one, not the status passed in.
    err_->fixed = "out of memory (the error text could not be stored)";
    err_->status = QOR_ERR_OUT_OF_MEMORY;
  }
  return err_->status;
}

}  // namespace qor::capi

extern "C" {

const char* qor_status_name(qor_status status) {
  switch (status) {
    case QOR_OK:
    case QOR_ERR_BAD_ARGUMENT:
    case QOR_ERR_BUFFER_TOO_SMALL:
    case QOR_ERR_OUT_OF_MEMORY:
    case QOR_ERR_INTERNAL:
    case QOR_ERR_PLAIN:
      return "";
    default:
      break;
  }
  for (const qor::capi::SentinelStatus& s : qor::capi::kSentinelStatuses) {
    // Every name is a literal, so it ends in a NUL.
    if (s.status == status) return s.name.data();
  }
  return nullptr;
}

qor_error* qor_error_new(void) { return new (std::nothrow) qor_error; }

void qor_error_free(qor_error* err) { delete err; }

qor_status qor_error_status(const qor_error* err) { return err != nullptr ? err->status : QOR_OK; }

const char* qor_error_text(const qor_error* err, size_t* len) {
  const char* text = "";
  std::size_t n = 0;
  if (err != nullptr && err->fixed != nullptr) {
    text = err->fixed;
    n = std::char_traits<char>::length(text);
  } else if (err != nullptr) {
    text = err->text.c_str();
    n = err->text.size();
  }
  if (len != nullptr) *len = n;
  return text;
}

}  // extern "C"
