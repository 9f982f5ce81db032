package qor

// LiveHandles is the number of the library's handles this package holds and has not freed.
func LiveHandles() int64 { return liveHandles.Load() }

var (
	SliceLen   = sliceLen
	SentinelOf = sentinelOf
)
