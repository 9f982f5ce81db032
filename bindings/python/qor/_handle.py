"""Ownership of a C handle: freed exactly once, never while a call is using it.

An object that owns a handle (a key table, a context) keeps a Handle. Each call holds the pointer
for its duration (`with handle as ptr:`, or acquire() and release()). close() frees the handle at
once when no call holds it, else when the last one lets it go, and does nothing the second time.
A handle whose owner is collected without close() is freed then (weakref.finalize). Using a
closed handle raises ValueError, as a closed file does.
"""

from __future__ import annotations

import threading
import weakref
from typing import Any, Callable


class Handle:
    __slots__ = ("_ptr", "_what", "_lock", "_users", "_closed", "_free", "__weakref__")

    def __init__(self, owner: Any, ptr: int, free: Callable[[int], None], what: str) -> None:
        self._ptr = ptr
        self._what = what
        self._lock = threading.Lock()
        self._users = 0
        self._closed = False
        self._free = weakref.finalize(owner, free, ptr)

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
                self._free()

    def __enter__(self) -> int:
        return self.acquire()

    def __exit__(self, *exc: Any) -> None:
        self.release()

    def close(self) -> None:
        with self._lock:
            if self._closed:
                return
            self._closed = True
            if self._users == 0:
                self._free()


class _Absent:
    """Stands for an optional handle that was not given: the NULL pointer."""

    def __enter__(self) -> None:
        return None

    def __exit__(self, *exc: Any) -> None:
        return None


ABSENT = _Absent()
