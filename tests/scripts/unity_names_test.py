#!/usr/bin/env python3
"""Tests of the batched build's name check (scripts/check-unity-names.py) on
small source trees: every kind of file-scope name two sources of one target
define is found; overloads, aliases of one type, member definitions, names
of other targets and sources compiled apart are not."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "..", "..", "scripts", "check-unity-names.py")

# Names both sources of src/lib define, one per kind the check looks at.
CLASHING = {
    "type": ("namespace {\nstruct SKind {\n    int a;\n};\n}\n", "namespace {\nstruct SKind : Base {};\n}\n"),
    "variable": ("const SKind kKinds[2] = {{1}, {2}};\n", "constexpr int kKinds[] = {3};\n"),
    "function": ("static int Helper(int value, const char* name = \"x\")\n{\n    return value;\n}\n",
                 "namespace {\ninline int Helper(int other, const char*) { return other; }\n}\n"),
    "template": ("template <class W>\nBase* Make(Owner* owner)\n{\n    return new W(owner);\n}\n",
                 "template <class T>\nWindow* Make(Owner* owner) { return new T(owner); }\n"),
    "alias": ("using Menu = CMenuA;\n", "typedef CMenuB Menu;\n"),
    "return types": ("State& Current() { static State s; return s; }\n",
                     "Other& Current() { static Other o; return o; }\n"),
}

# Pairs that live side by side in one batch.
HARMLESS = {
    "overloads": ("int Helper(int value) { return value; }\n", "int Helper(float value) { return 1; }\n"),
    "one alias": ("using u32 = std::uint32_t;\n", "using u32 = std::uint32_t;\n"),
    "members": ("int CFoo::Helper(int value) { return value; }\nCFoo::~CFoo() {}\nCFoo::CFoo() : m(1) {}\n",
                "int CBar::Helper(int value) { return value; }\nCBar::~CBar() {}\nCBar::CBar() : m(1) {}\n"),
    "named namespaces": ("namespace a {\nint kValue = 1;\n}\n", "namespace b {\nint kValue = 2;\n}\n"),
    "declarations": ("class CFoo;\nint Helper(int value);\nextern int g_count;\n",
                     "class CFoo;\nint Helper(int value);\nextern int g_count;\n"),
    "macros": ("TEST(Suite, Case)\n{\n}\nIMPLEMENT_RECORD(CFoo, CBase);\n",
               "TEST(Suite, Case)\n{\n}\nIMPLEMENT_RECORD(CFoo, CBase);\n"),
    "locals and members": ("struct A {\n    int kValue;\n    void Run();\n};\nvoid F()\n{\n    int kLocal = 1;\n}\n",
                           "struct B {\n    int kValue;\n    void Run();\n};\nvoid G()\n{\n    int kLocal = 2;\n}\n"),
    "comments and strings": ("// struct SKind {};\nconst char* kTextA = \"struct SKind {};\";\n",
                             "/* int kTextB = 1; */\nconst char* kTextB2 = \"int kTextB = 1;\";\n"),
}


class UnityNamesTest(unittest.TestCase):
    def run_check(self, files, apart=()):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "cmake"))
            with open(os.path.join(root, "cmake", "unity-apart.txt"), "w") as f:
                f.write("# apart\n" + "".join(a + "\n" for a in apart))
            for rel, text in files.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w") as f:
                    f.write(text)
            os.makedirs(os.path.join(root, "tests"), exist_ok=True)
            return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True)

    def test_each_kind_of_clash_is_found(self):
        for kind, (a, b) in CLASHING.items():
            with self.subTest(kind):
                res = self.run_check({"src/lib/A.cpp": a, "src/lib/sub/B.cpp": b})
                self.assertEqual(res.returncode, 1, res.stdout + res.stderr)
                self.assertIn("src/lib/A.cpp, src/lib/sub/B.cpp", res.stdout)

    def test_harmless_pairs_pass(self):
        for kind, (a, b) in HARMLESS.items():
            with self.subTest(kind):
                res = self.run_check({"src/lib/A.cpp": a, "src/lib/B.cpp": b})
                self.assertEqual(res.returncode, 0, res.stdout + res.stderr)

    def test_other_targets_and_sources_apart_pass(self):
        a, b = CLASHING["type"]
        self.assertEqual(self.run_check({"src/lib/A.cpp": a, "src/other/B.cpp": b}).returncode, 0)
        self.assertEqual(self.run_check({"src/lib/A.cpp": a, "tests/lib/B.cpp": b}).returncode, 0)
        self.assertEqual(self.run_check({"src/lib/A.cpp": a, "src/lib/B.cpp": b}, apart=["src/lib/B.cpp"]).returncode, 0)


if __name__ == "__main__":
    unittest.main()
