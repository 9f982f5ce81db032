"""A Python that cannot find the library says how to get it."""

from __future__ import annotations

import os
import subprocess
import sys
import unittest


class MissingLibraryTest(unittest.TestCase):
    def test_import_names_the_command_that_installs_the_library(self) -> None:
        env = {k: v for k, v in os.environ.items()
               if k not in ("QOR_LIBRARY", "PKG_CONFIG_PATH", "LD_LIBRARY_PATH")}
        done = subprocess.run([sys.executable, "-c", "import qor"], env=env, capture_output=True,
                              text=True, check=False)
        if done.returncode == 0:
            self.skipTest("qor is installed where the loader looks")
        last = done.stderr.strip().splitlines()[-1]
        self.assertTrue(last.startswith("ImportError: qor: cannot find libqor_capi: run "
                                        "scripts/binding python"), last)
