"""scripts/internal/fuzz as CI runs it: every harness's corpus replayed (the reproducers of the faults it
has found among them) and each harness run for a few seconds, within its bounds, finding nothing."""
import re
import subprocess
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]


class Fuzz(unittest.TestCase):
    def test_each_harness_replays_its_corpus_and_runs_without_a_finding(self):
        # A seed of its own: what CI runs is the same from run to run; a campaign's seeds vary.
        result = subprocess.run([str(ROOT / "scripts" / "internal" / "fuzz"), "--seconds", "10", "--jobs", "2",
                                 "--seed", "1"],
                                capture_output=True, text=True, timeout=1200)
        self.assertEqual(0, result.returncode, result.stdout + result.stderr)
        table = {match[1]: (int(match[2]), int(match[3])) for match in
                 re.finditer(r"^  (\w+) +\d+ +(\d+) +(\d+)", result.stdout, re.M)}
        for name in ["text_encoding", "ini_rules", "config_values", "autorun_values", "app_version",
                     "program_resources", "compound_file", "drive", "pe_image", "drive_image"]:
            with self.subTest(name):
                inputs, findings = table[name]
                # More than its corpus: it ran on mutated inputs too.
                corpus = ROOT / "tests" / "fuzz" / "corpus" / name
                self.assertGreater(inputs, len(list(corpus.iterdir())), result.stdout)
                self.assertEqual(0, findings, result.stdout)


if __name__ == "__main__":
    unittest.main()
