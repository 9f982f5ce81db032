package qor_test

import (
	"testing"

	"qor"
)

func TestPackageVersionIsTheLinkedLibrarys(t *testing.T) {
	if got := qor.Version(); got != qor.PackageVersion {
		t.Errorf("the linked library is version %q; this package is made for %q", got, qor.PackageVersion)
	}
}
