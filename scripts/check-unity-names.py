#!/usr/bin/env python3
"""Finds names that two sources of one library or test program define at file
scope. A batched build (KORVU_UNITY) compiles a target's sources in batches
of a dozen, each batch one translation unit, and which sources share a batch
moves as files come and go: two files that both define a type, a constant or
a helper of the same name (an unnamed namespace does not help, a batch has
one) break the build the day they meet. Sources listed in
cmake/unity-apart.txt are compiled on their own and are left out.
Looked at: classes, structs, unions and enums with a body, aliases,
variables, and functions with a body whose parameter types match (overloads
of other parameters live side by side); member definitions (qualified
names), macros and operators are not. Exits 1 and lists the clashes.
Usage: check-unity-names.py [project root]"""
import os, re, sys
from collections import defaultdict

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))

TOKEN = re.compile(r"""
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*"|(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<number>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<punct>::|->|.)
""", re.S | re.X)
BUILTIN = {"int", "char", "long", "short", "double", "float", "bool", "void", "unsigned", "signed", "auto",
           "wchar_t", "char8_t", "char16_t", "char32_t", "const", "volatile"}
SPECIFIERS = {"static", "inline", "constexpr", "constinit", "const", "volatile", "thread_local", "mutable",
              "consteval", "virtual", "explicit", "[[", "]]", "nodiscard", "maybe_unused"}
OPEN = {"(": ")", "[": "]", "{": "}"}


def strip_preprocessor(text):
    out = []
    cont = False
    for line in text.split("\n"):
        directive = cont or line.lstrip().startswith("#")
        cont = directive and line.rstrip().endswith("\\")
        out.append("" if directive else line)
    return "\n".join(out)


def tokens_of(text):
    toks = []
    for m in TOKEN.finditer(strip_preprocessor(text)):
        kind = m.lastgroup
        if kind in ("ws", "comment"):
            continue
        toks.append(("str" if kind in ("string", "delim") else kind, m.group(0)))
    return toks


def skip_balanced(toks, i):
    """i at an opening bracket; returns the index after its match."""
    stack = [OPEN[toks[i][1]]]
    i += 1
    while i < len(toks) and stack:
        t = toks[i][1]
        if toks[i][0] == "punct":
            if t in OPEN:
                stack.append(OPEN[t])
            elif t == stack[-1]:
                stack.pop()
        i += 1
    return i


def strip_template_header(decl):
    """Drops leading `template <...>` headers; None for a specialisation."""
    while decl and decl[0][1] == "template":
        if len(decl) > 1 and decl[1][1] == "<":
            depth, j = 0, 1
            while j < len(decl):
                t = decl[j][1]
                if t == "<":
                    depth += 1
                elif t == ">":
                    depth -= 1
                    if depth == 0:
                        break
                elif t in "({[":
                    j = skip_balanced(decl, j) - 1
                j += 1
            if j == 2:  # template <>: an explicit specialisation
                return None
            decl = decl[j + 1:]
        else:
            return None  # an explicit instantiation
    return decl


def top_level(decl, stops):
    """Index of the first token of stops outside brackets and template
    arguments, or len(decl)."""
    angle = 0
    i = 0
    while i < len(decl):
        kind, t = decl[i]
        if kind == "punct":
            if t in stops and angle == 0:
                return i
            if t == "<":
                angle += 1
            elif t == ">" and angle > 0:
                angle -= 1
            elif t in OPEN:
                i = skip_balanced(decl, i)
                continue
        i += 1
    return len(decl)


def is_macro(name):
    return name.isupper() and len(name) > 1


def parameter_types(params):
    """The parameter list's types, names and default values dropped."""
    out = []
    start = 0
    parts = []
    depth = 0
    for k, (kind, t) in enumerate(params + [("punct", ",")]):
        if t in "(<[{":
            depth += 1
        elif t in ")>]}":
            depth -= 1
        elif t == "," and depth == 0:
            parts.append(params[start:k])
            start = k + 1
    for p in parts:
        eq = next((k for k, (_, t) in enumerate(p) if t == "="), len(p))
        p = p[:eq]
        if len(p) > 1 and p[-1][0] == "ident" and p[-1][1] not in BUILTIN and p[-2][1] != "::":
            p = p[:-1]
        out.append(" ".join(t for _, t in p))
    return tuple(x for x in out if x and x != "void")


def scan(path):
    """{(namespace, kind, key[, alias target])} of the file's namespace-scope
    definitions."""
    with open(path, encoding="utf-8", errors="replace") as f:
        toks = tokens_of(f.read())
    found = set()
    ns = []  # names of the open namespace (and extern "C") blocks
    decl = []
    i = 0
    while i < len(toks):
        kind, t = toks[i]
        if t == "}" and kind == "punct":
            if ns:
                ns.pop()
            decl = []
            i += 1
            continue
        if t == ";" and kind == "punct":
            note_declaration(decl, ns, found)
            decl = []
            i += 1
            continue
        if t == "{" and kind == "punct":
            words = [w for _, w in decl]
            if words[:1] == ["namespace"] or words[:2] == ["inline", "namespace"]:
                names = [w for w in words if w not in ("namespace", "inline", "::")]
                ns.append("::".join(names) if names else "(file)")
                decl = []
                i += 1
                continue
            if words[:1] == ["extern"] and len(decl) == 2 and decl[1][0] == "str":
                ns.append("")
                decl = []
                i += 1
                continue
            end = skip_balanced(toks, i)
            body_ends = note_braced(decl, ns, found)
            i = end
            if body_ends:
                decl = []
            else:
                decl = decl + [("punct", "{}")]
            continue
        decl.append((kind, t))
        i += 1
    return found


def scope(ns):
    return "::".join(n for n in ns if n and n != "(file)")


def note_braced(decl, ns, found):
    """A declaration reaching a brace: records a class or function defined
    there; True when the brace ends the declaration (a function body)."""
    d = strip_template_header(decl)
    if d is None or not d:
        return False
    words = [w for _, w in d]
    eq = top_level(d, {"="})
    if eq < len(d):
        return False  # an initialiser; the declaration goes on to its ';'
    for k, w in enumerate(words):
        if w in ("class", "struct", "union", "enum") and top_level(d[:k], {"("}) == k:
            j = k + 1
            while j < len(d) and (words[j] in ("class", "struct", "final", "alignas") or d[j][1] == "[["):
                j += 1 if d[j][1] != "alignas" else 1
            # The name is the last identifier before ':', '{' or the end.
            stop = top_level(d[k + 1:], {":", "{}"}) + k + 1
            names = [w2 for kind2, w2 in d[k + 1:stop] if kind2 == "ident" and w2 not in ("final", "class", "struct")]
            if names and "<" not in words[k + 1:stop] and "::" not in words[k + 1:stop]:
                found.add((scope(ns), "type", names[-1]))
            return False  # declarators may follow the body
    paren = top_level(d, {"("})
    if paren < len(d) and paren > 0:
        name_tok = d[paren - 1]
        qualified = paren > 1 and d[paren - 2][1] in ("::", "~")
        if (name_tok[0] == "ident" and not qualified and not is_macro(name_tok[1])
                and name_tok[1] != "operator" and paren > 1 and d[paren - 2][1] != "operator"):
            close = skip_balanced(d, paren)
            params = parameter_types(d[paren + 1:close - 1])
            found.add((scope(ns), "function", name_tok[1] + "(" + ", ".join(params) + ")"))
        return True
    # A variable with a braced initialiser (T name{...};).
    note_variable(d, ns, found)
    return False


def note_variable(d, ns, found):
    stop = top_level(d, {"=", "[", "{}", "{", ";", ","})
    head = d[:stop]
    if len(head) < 2 or head[-1][0] != "ident" or head[-2][1] == "::":
        return
    words = [w for _, w in head]
    if "extern" in words or "friend" in words or "(" in words:
        return
    if all(w in SPECIFIERS for w in words[:-1]):
        return
    if is_macro(head[-1][1]):
        return
    found.add((scope(ns), "variable", head[-1][1]))


def note_declaration(decl, ns, found):
    d = strip_template_header(decl)
    if not d:
        return
    words = [w for _, w in d]
    if words[0] == "using":
        # An alias may be declared again for the same type.
        if len(words) > 2 and d[1][0] == "ident" and words[2] == "=":
            found.add((scope(ns), "alias", words[1], " ".join(words[3:])))
        return
    if words[0] == "typedef":
        idents = [k for k, (kind, _) in enumerate(d) if kind == "ident"]
        if idents:
            k = idents[-1]
            found.add((scope(ns), "alias", words[k], " ".join(words[1:k] + words[k + 1:])))
        return
    if words[0] in ("class", "struct", "union", "enum", "friend", "static_assert", "extern", "namespace"):
        if "{}" not in words:
            return
    if "{}" in words and any(w in ("class", "struct", "union", "enum") for w in words[:words.index("{}")]):
        # struct X {...} x;: the declarator after the body.
        after = d[words.index("{}") + 1:]
        if after and after[0][0] == "ident":
            found.add((scope(ns), "variable", after[0][1]))
        return
    if top_level(d, {"("}) < top_level(d, {"="}):
        return  # a function declaration (or a macro)
    note_variable(d, ns, found)


def main():
    with open(os.path.join(root, "cmake", "unity-apart.txt")) as f:
        apart = {l.strip() for l in f if l.strip() and not l.startswith("#")}
    targets = defaultdict(list)
    for top in ("src", "tests"):
        base = os.path.join(root, top)
        for folder in sorted(os.listdir(base)):
            for dirpath, _, files in os.walk(os.path.join(base, folder)):
                for name in files:
                    if name.endswith(".cpp"):
                        rel = os.path.relpath(os.path.join(dirpath, name), root).replace(os.sep, "/")
                        if rel not in apart:
                            targets[f"{top}/{folder}"].append(rel)
    clashes = []
    for target, sources in sorted(targets.items()):
        owners = defaultdict(list)
        targets_of = defaultdict(set)
        for rel in sorted(sources):
            for entry in scan(os.path.join(root, rel)):
                owners[entry[:3]].append(rel)
                targets_of[entry[:3]].add(entry[3] if len(entry) > 3 else "")
        for (space, kind, key), files in sorted(owners.items()):
            # Aliases of one type are declared again without harm.
            if len(files) > 1 and (kind != "alias" or len(targets_of[(space, kind, key)]) > 1):
                where = f"{space}::" if space else ""
                clashes.append(f"{target}: {kind} {where}{key} in " + ", ".join(files))
    if clashes:
        print("Names defined at file scope by more than one source of a target (they clash when a batched\n"
              "build puts the two in one batch; name them after their file, or share one definition):")
        print("\n".join("  " + c for c in clashes))
        return 1
    print(f"no file-scope name is defined twice in a target ({sum(len(s) for s in targets.values())} sources)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
