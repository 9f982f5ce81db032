"""The README's example, run as it stands there: its one ```python block is executed and its
judge() given a certificate of a real committee."""

from __future__ import annotations

import os
import re
import unittest
from typing import Any

from tests.committee import Committee

README = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "README.md")


class ReadmeExampleTest(unittest.TestCase):
    def test_example_judges_a_certificate_by_the_nodes_own_quorum(self) -> None:
        with open(README, encoding="utf-8") as f:
            blocks = re.findall(r"^```python\n(.*?)^```$", f.read(), re.M | re.S)
        self.assertEqual(len(blocks), 1, "the README has one Python example")
        scope: dict[str, Any] = {}
        exec(compile(blocks[0], README, "exec"), scope)
        judge = scope["judge"]

        committee = Committee.of(4)
        wire = committee.cert(3).marshal_binary()
        members = list(zip(committee.nodes, committee.public_keys))
        self.assertEqual(judge(wire, members, 0, 3), "final")
        self.assertEqual(judge(wire, members, 0, 4), "not yet")
        self.assertRegex(judge(wire[:-1], members, 0, 3), r"^refused \(ErrQCSignatureLength\): ")
