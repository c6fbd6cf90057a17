#!/usr/bin/python3
"""tools/outside_check.py's judgement on figures given to it: what passes,
what fails and what it declines to judge."""
import os
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import outside_check  # noqa: E402


def figure(median, lower, upper, stalled=False):
    return outside_check.Figure("test", median, lower, upper, "", stalled)


class Verdicts(unittest.TestCase):
    def test_table(self):
        cases = [
            # (ours, theirs, verdict)
            ((1.95, 1.85, 2.05), (1.90, 1.80, 2.00), "agree"),
            # Apart by less than the 5% each side is widened by.
            ((1.70, 1.65, 1.75), (1.90, 1.83, 1.97), "agree"),
            ((1.60, 1.55, 1.65), (1.90, 1.83, 1.97), "disagree"),
            # A study that ran one thread where the tool saw a team gain.
            ((0.98, 0.95, 1.01), (1.83, 1.74, 1.92), "disagree"),
            # Wrong by 2x and as noisy as may be judged: still apart.
            ((0.95, 0.72, 1.18), (1.90, 1.43, 2.37), "disagree"),
            ((1.90, 1.30, 2.50), (1.90, 1.80, 2.00), "too noisy"),
            ((1.90, 1.80, 2.00), (1.90, 1.80, 2.60), "too noisy"),
            # A run that waited for a processor: the two statistics part.
            ((1.95, 1.85, 2.05, True), (1.45, 1.40, 1.50), "stalled"),
            # Nothing to tell one thread from two by.
            ((0.90, 0.85, 0.95), (0.92, 0.85, 0.99), "no gain"),
        ]
        for ours, theirs, expected in cases:
            with self.subTest(ours=ours, theirs=theirs):
                self.assertEqual(outside_check.verdict(figure(*ours), figure(*theirs)), expected)


class MedianIntervals(unittest.TestCase):
    def test_ranks_as_the_report_takes_them(self):
        # Five runs: the lowest and the highest; nine: the 2nd and the 8th.
        self.assertEqual(outside_check.median_interval([5, 1, 4, 2, 3]), (1, 3, 5))
        self.assertEqual(outside_check.median_interval(list(range(1, 10))), (2, 5, 8))
        self.assertEqual(outside_check.median_interval([4, 1, 3, 2]), (1, 2.5, 4))

    def test_a_run_at_twice_the_median_is_a_stall(self):
        self.assertFalse(outside_check.speedup_figure("test", [2.0] * 5, [1.0, 1.0, 1.0, 1.0, 1.9]).stalled)
        self.assertTrue(outside_check.speedup_figure("test", [2.0] * 5, [1.0, 1.0, 1.0, 1.0, 2.0]).stalled)
        self.assertTrue(outside_check.speedup_figure("test", [2.0, 2.0, 2.0, 4.1, 2.0], [1.0] * 5).stalled)

    def test_speedup_interval_takes_the_far_ends(self):
        result = outside_check.speedup_figure("test", [2.0, 2.2, 2.4], [1.0, 1.1, 1.2])
        self.assertAlmostEqual(result.median, 2.0)
        self.assertAlmostEqual(result.lower, 2.0 / 1.2)
        self.assertAlmostEqual(result.upper, 2.4 / 1.0)


if __name__ == "__main__":
    unittest.main()
