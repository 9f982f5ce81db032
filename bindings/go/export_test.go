package qor

// LiveHandles is the number of the library's handles this package holds and has not freed.
func LiveHandles() int64 { return liveHandles.Load() }

var (
	SliceLen   = sliceLen
	SentinelOf = sentinelOf
)

// SentinelNamed is the Sentinel the engine names name ("ErrQCNil", "errShortNodeID"); nil for
// none.
func SentinelNamed(name string) *Sentinel {
	for _, s := range sentinels {
		if s.name == name && name != "" {
			return s
		}
	}
	return nil
}
