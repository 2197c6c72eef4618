#!/usr/bin/env python3
"""The tree's own checks (scripts/check-deps, scripts/check-settings-keys) over small planted
trees: each catches what it claims, passes a sound tree, and fails where it finds nothing."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts")

ORDER = ("Between concerns. In `base/` the order is `foundation`; `shell`; `agents`, `usage`; `paste` "
         "(each may include those listed before it).\n")


def tree(files):
    top = tempfile.mkdtemp(prefix="zephle-check-")
    for rel, text in files.items():
        path = os.path.join(top, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return top


def run(script, top):
    out = subprocess.run([sys.executable, os.path.join(SCRIPTS, script), top], capture_output=True, text=True,
                         timeout=60)
    return out.returncode, out.stdout


SOUND_DEPS = {
    "docs/architecture.md": ORDER,
    "src/base/foundation/a.h": "#pragma once\n",
    "src/base/shell/b.h": '#include "base/foundation/a.h"\n',
    "src/base/agents/c.h": '#include "base/shell/b.h"\n',
    "src/base/usage/d.h": '#include "base/foundation/a.h"\n',
    "src/base/paste/e.h": '#include "base/agents/c.h"\n#include "base/usage/d.h"\n',
}

SETTINGS = {
    "src/base/guide/guide_settings.h": 'inline const Setting<bool> blink{QStringLiteral("guide.blink"), true};\n',
    "src/base/guide/guide.cpp": 'void f() { guide_settings::blink.get(); }\n',
}


class CheckDeps(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        rc, out = run("check-deps", tree(SOUND_DEPS))
        self.assertEqual(rc, 0, out)

    def test_each_break_of_the_stated_order_is_named(self):
        cases = [
            ("an include back up the order", {"src/base/shell/b.h": '#include "base/agents/c.h"\n'},
             "base/shell comes before base/agents"),
            ("an include between two concerns of one tier", {"src/base/usage/d.h": '#include "base/agents/c.h"\n'},
             "base/usage comes before base/agents"),
            ("a concern the order leaves out", {"src/base/guide/g.h": '#include "base/shell/b.h"\n'},
             "base/guide is not in the order"),
            ("a listed concern base/ does not hold",
             {"docs/architecture.md": ORDER.replace("`paste`", "`paste`; `gone`")}, "names gone"),
            ("no stated order", {"docs/architecture.md": "Nothing here.\n"}, "states no order"),
        ]
        for name, change, said in cases:
            with self.subTest(name):
                rc, out = run("check-deps", tree({**SOUND_DEPS, **change}))
                self.assertEqual(rc, 1, out)
                self.assertIn(said, out)

    def test_nothing_to_check_fails(self):
        rc, out = run("check-deps", tempfile.mkdtemp())
        self.assertEqual(rc, 1, out)
        self.assertIn("nothing was checked", out)


class CheckSettingsKeys(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        rc, out = run("check-settings-keys", tree(SETTINGS))
        self.assertEqual(rc, 0, out)

    def test_each_planted_key_is_found(self):
        cases = [
            ("a declared key spelled again", 'bool b = d.boolValue(QStringLiteral("guide.blink"));\n', "guide.blink"),
            ("a store held through auto&",
             'void g() { auto& s = platform::Desktop::current().standardDefaults();\n'
             '  s.set(QStringLiteral("guide.speed"), 2); }\n', "guide.speed"),
            ("a key kept in a local",
             'void h(platform::Defaults* defaults) { const QString key = QStringLiteral("guide.size");\n'
             '  defaults->set(key, 3); }\n', "guide.size"),
            ("a Setting built from a literal", 'const Setting<int> n{QStringLiteral("guide.n"), 1};\n', "guide.n"),
        ]
        for name, line, said in cases:
            with self.subTest(name):
                rc, out = run("check-settings-keys", tree({**SETTINGS, "src/base/guide/planted.cpp": line}))
                self.assertEqual(rc, 1, out)
                self.assertIn(said, out)

    def test_nothing_to_check_fails(self):
        for name, files in [("no sources", {}), ("no declared key", {"src/base/guide/guide.cpp": "int x;\n"})]:
            with self.subTest(name):
                rc, out = run("check-settings-keys", tree(files) if files else tempfile.mkdtemp())
                self.assertEqual(rc, 1, out)
                self.assertIn("nothing was checked", out)


if __name__ == "__main__":
    unittest.main()
