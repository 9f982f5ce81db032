package qor

// PackageVersion is the release of qor this package is made for. Go modules take their version
// from the repository's tags, so it is stated here; a test checks it against the linked library's
// Version, and the project's tests check it against the build's version.
const PackageVersion = "0.1.0"
