"""Ownership of a C handle: freed exactly once, never while a call is using it.

An object that owns a handle (a key table, a context) keeps a Handle. Each call holds the pointer
for its duration (`with handle as ptr:`, or acquire() and release()). close() frees the handle at
once when no call holds it, else when the last one lets it go, and does nothing the second time.
A handle whose owner is collected without close() is closed then, the same way. At interpreter
exit an unclosed handle is left to the process's end, not freed: atexit handlers and daemon
threads may still be using it, as they may still use an open file. Using a closed handle raises
ValueError, as a closed file does.
"""

from __future__ import annotations

import threading
import weakref
from typing import Any, Callable


class Handle:
    __slots__ = ("_ptr", "_what", "_lock", "_users", "_closed", "_free", "_finalizer")

    def __init__(self, owner: Any, ptr: int, free: Callable[[int], None], what: str) -> None:
        self._ptr = ptr
        self._what = what
        self._lock = threading.Lock()
        self._users = 0
        self._closed = False
        self._free = free
        # The finalizer holds this handle, never its owner, and closes it as close() does.
        self._finalizer = weakref.finalize(owner, self.close)
        self._finalizer.atexit = False

    @property
    def closed(self) -> bool:
        return self._closed

    def acquire(self) -> int:
        with self._lock:
            if self._closed:
                raise ValueError("qor: the %s is closed" % self._what)
            self._users += 1
            return self._ptr

    def release(self) -> None:
        with self._lock:
            self._users -= 1
            if self._closed and self._users == 0:
                self._free(self._ptr)

    def __enter__(self) -> int:
        return self.acquire()

    def __exit__(self, *exc: Any) -> None:
        self.release()

    def close(self) -> None:
        with self._lock:
            if self._closed:
                return
            self._closed = True
            self._finalizer.detach()
            if self._users == 0:
                self._free(self._ptr)


class _Absent:
    """Stands for an optional handle that was not given: the NULL pointer."""

    def __enter__(self) -> None:
        return None

    def __exit__(self, *exc: Any) -> None:
        return None


ABSENT = _Absent()
